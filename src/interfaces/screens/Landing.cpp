/*
 * Lists the entries of Main::explorer under a row of tabs, with buttons to view, delete or share
 * the selected one. redraw_list fills the rows and listed_elements side by side, and
 * selectedElement turns a row back into its path. Changes of row and of tab both go through
 * select_list, which after a short wait runs selectionSettled to switch tab, open a folder and
 * show or hide the buttons. Permission flags decide whether the camera button leads on or asks
 * first. Without an explorer the list is empty.
 */
#include "interfaces/screens/Landing.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QListWidget>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <memory>

#include "file/Explorateur.h"
#include "file/Trace.h"
#include "interfaces/ScreenRoot.h"
#include "interfaces/widgets/Alert.h"
#include "interfaces/widgets/Button.h"
#include "interfaces/widgets/Panel.h"
#include "platform/Permissions.h"
#include "platform/SystemViewer.h"
#include "routeur/Ultracker.h"
#include "statiques/Config.h"
#include "statiques/MaterialDesignIcons.h"
#include "statiques/Traductions.h"

namespace fs = std::filesystem;

namespace {

constexpr int SELECTION_WAIT_MS = 180;
// Not a whole number, so part of a ninth row shows below eight full ones and hints that the list
// scrolls.
constexpr double ROWS_PER_LIST = 8.3;

QString texte(const std::string& key) {
    return QString::fromStdString(Traductions::texte(key));
}

QString hex(uint32_t rgb) {
    return QColor(QRgb(rgb)).name();
}

bool isFolder(const fs::path& entry) {
    std::error_code error;
    // The error_code overload does not throw: an entry that has vanished or cannot be read counts
    // as no folder.
    return fs::is_directory(entry, error);
}

// A name too wide for its row is drawn smaller, down to 60 % of the list's
// size, so that a dated file name shows whole; only a longer one is cut.
QFont fittedFont(const QFont& base, const QString& text, int room) {
    QFont font = base;
    const double wide = QFontMetricsF(base).horizontalAdvance(text);
    if (room > 0 && wide > room) {
        // The base font must be sized in pixels, as pixelSize() gives -1 for one sized in points.
        const int size = base.pixelSize();
        // With a 20 px font and 200 px of room, a name 250 px wide is drawn at 16 px; one 400 px
        // wide would need 10 px, but stops at 12 and is elided.
        font.setPixelSize(std::max(int(size * 0.6), int(size * room / wide)));
    }
    return font;
}

void setOpacity(QWidget* widget, double opacity) {
    // A widget without an opacity effect is left as it is.
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect()))
        effect->setOpacity(opacity);
}

}  // namespace

Landing::Landing() {
    // Comes first because the permission checks below can already show an alert.
    installAlertLook();
    checkPermissions(Permissions::STORAGE);
    checkPermissions(Permissions::CAMERA);

    liste = new QListWidget;
    Main::setCoords(liste, 3, 10, 94, 60);
    liste->setObjectName("liste");
    liste->setSelectionMode(QAbstractItemView::SingleSelection);
    liste->setFocusPolicy(Qt::NoFocus);
    // Holds because showRows gives every row the same height; rows of differing heights would be
    // laid out wrongly.
    liste->setUniformItemSizes(true);
    // Long names keep their extension in view.
    liste->setTextElideMode(Qt::ElideMiddle);
    liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Main::police_foncee.applyTo(*liste);
    const int side = int(Main::police_base.size);
    // redraw_list draws its glyphs at this same side, so the two must change together.
    liste->setIconSize(QSize(side, side));
    // The selected row keeps the dark text, on a highlight of the palette.
    liste->setStyleSheet(QString("QListWidget { background: %1; border: none; color: %2; }"
                                 "QListWidget::item:selected { background: #BFDCEF; color: %2; }")
                             .arg(hex(Config::COLOR_BACKGROUND_2), hex(Config::COLOR_TXT_DARK)));

    tabs = new QTabBar;
    Main::setCoords(tabs, 3, 0, 94, 10);
    tabs->setObjectName("tabs");
    tabs->setDrawBase(false);
    tabs->setExpanding(true);
    tabs->setFocusPolicy(Qt::NoFocus);
    // The order of listed_tabs matters: redraw_list takes index 1 as the browsing tab and any
    // other as the recent files.
    for (const QString& key : listed_tabs)
        tabs->addTab(texte(key.toStdString()));
    tabs->setFont(Main::police_base.qfont());
    // A style sheet's height leaves out the border, so for a bar 60 px high each tab gets 56 px
    // plus the 4 px underline.
    const QRectF bar = Main::realGeometry(tabs);
    // Every tab carries the underline's room, so the bar's height holds it.
    const int underline = 4;
    // The light grey of an unselected tab only reads on a dark skin; the
    // selected one, in dark text, sits on the list's own light colour.
    tabs->setStyleSheet(QString("QTabBar::tab { width: %1px; height: %2px; color: %3;"
                                " background: #2E5A78; border: none;"
                                " border-bottom: %6px solid transparent; }"
                                "QTabBar::tab:selected { color: %4; border-bottom-color: %5;"
                                " background: #F5F9FC; }")
                            .arg(int(bar.width() / listed_tabs.size()))
                            .arg(int(bar.height()) - underline)
                            .arg(Main::police_base.color.name(), Main::police_foncee.color.name(),
                                 hex(Config::COLOR_ICONE))
                            .arg(underline));

    redraw_list();
    add(liste);
    add(tabs);
    // Connected only now, since adding the first tab already makes it current and would start a
    // needless select_list.
    connect(liste, &QListWidget::itemSelectionChanged, this, &Landing::select_list);
    connect(tabs, &QTabBar::currentChanged, this, &Landing::select_list);

    struct FileButton {
        const Icone& glyph;
        int color;
        double x;
        Main::Handler action;
        const char* name;
    };
    for (const FileButton& b :
         {FileButton{MaterialDesignIcons::eye, -1, 30, view_file(), "view"},
          FileButton{MaterialDesignIcons::delete_, 0xFF0000, 50, delete_file(), "delete"},
          FileButton{MaterialDesignIcons::share_variant, -1, 70, share(), "share"}}) {
        Button* button = Main::button_action(b.glyph.texture(b.color), b.action, 10, b.x, 77);
        button->setObjectName(b.name);
        auto* effect = new QGraphicsOpacityEffect(button);
        // At opacity 0 a button is unseen but still takes clicks, so each handler has to check for
        // a selected element itself.
        effect->setOpacity(0);
        button->setGraphicsEffect(effect);
        boutons_files.push_back(add(button));
    }

    add(Main::button_nav(MaterialDesignIcons::cogs.texture(), "OCR Parameters", 15, 15, 88))
        ->setObjectName("parameters");
    add(Main::button_nav(MaterialDesignIcons::help_circle_outline.texture(), "Help", 15, 50, 88))
        ->setObjectName("help");
    add(Main::button_action(MaterialDesignIcons::camera.texture(), goto_camera(), 15, 85, 88))
        ->setObjectName("camera");
}

void Landing::installAlertLook() const {
    AlertLook look;
    // Nearly all sizes below follow from this box: at 300 by 400 px the header is 80 px high, the
    // title 40 px and a button 75 by 40 px. Only the margin is fixed.
    const QRectF box = Main::getRectangle(10, 30, 80, 40);
    const double w = box.width(), h = box.height();
    const QColor dark = QColor(QRgb(Config::COLOR_TXT_DARK));
    look.box = box.size();
    look.background = QColor(QRgb(Config::COLOR_BACKGROUND_2));
    look.margin = 15;
    look.header_height = h / 5;
    look.title = TextStyle{"Verdana", h / 10, dark};
    look.message = TextStyle{"Verdana", h / 17, dark, Qt::AlignCenter};
    look.button_row_height = h / 5;
    look.button_gap = w / 10;
    look.button = QSizeF(w / 4, h / 10);
    look.button_text = TextStyle{"Verdana", h / 25, dark, Qt::AlignCenter};
    look.overlay = Qt::black;
    look.overlay_opacity = 0.75;
    Alert::setLook(look);
}

void Landing::checkPermissions(const std::string& source) {
    try {
        const int state = Permissions().permissionState(source);
        // Any state but these two counts as allowed here, whereas the answer to a request must be
        // exactly GRANTED. If the check throws, the flag keeps its value and no alert is shown.
        if (state == Permissions::NOT_DETERMINED || state == Permissions::DENIED) {
            Trace::out("permission refusée: " + source);
            if (source == Permissions::CAMERA) {
                ask_camera();
            } else {
                ask_storage();
            }
        } else {
            Trace::out("permission accordée :" + source);
            (source == Permissions::CAMERA ? is_camera_allowed : is_storage_allowed) = true;
        }
    } catch (const std::exception& error) {
        Trace::out(error.what());
    }
}

void Landing::ask_storage() {
    askPermission(Permissions::STORAGE, "permission_storage", "ask storage permission",
                  &Landing::on_request_storage);
}

void Landing::ask_camera() {
    askPermission(Permissions::CAMERA, "permission_camera", "ask camera permission",
                  &Landing::on_request_camera);
}

// Serves both permissions: on_request is a pointer to the member that takes the answer. The button
// number follows the order of the labels, so 0 is "ok". A request that throws is only logged, and
// the flags stay as they were.
void Landing::askPermission(const std::string& source, const std::string& message_key,
                            const std::string& log_line, void (Landing::*on_request)(int)) {
    Alert::show(this, "/!\\", texte(message_key), {texte("ok"), texte("cancel")},
                [this, source, log_line, on_request](int button) {
                    if (button != 0) return;  // Cancel only closes the alert
                    Trace::out(log_line);
                    try {
                        Permissions().requestPermission(
                            source, this,
                            [this, on_request](int state) { (this->*on_request)(state); });
                    } catch (const std::exception& error) {
                        Trace::out(error.what());
                    }
                });
}

void Landing::on_request_storage(int state) {
    if (state != Permissions::GRANTED) {
        is_storage_allowed = false;
        Trace::out("Storage denied");
        return;
    }
    Trace::out("Storage granted");
    is_storage_allowed = true;
    // Main::explorer may be empty before this point, which the list and the button handlers allow
    // for. The shown types must be set before the refresh, and the refresh done before redraw_list
    // reads the entries.
    Main::explorer = std::make_unique<Explorateur>();
    Main::explorer->files_types_to_display({"pdf", "txt"});
    // The new browser listed its root before it knew the shown types.
    Main::explorer->refresh();
    redraw_list();
}

void Landing::on_request_camera(int state) {
    if (state == Permissions::GRANTED) {
        Trace::out("Camera granted");
        // Only the flag changes; the camera screen opens at the next press of its button.
        is_camera_allowed = true;
    } else {
        Trace::out("Camera denied");
        is_camera_allowed = false;
    }
}

void Landing::redraw_list() {
    // Read before showRows clears the list, after which it would always be false.
    const bool had_selection = liste->selectionModel()->hasSelection();
    std::vector<Row> rows;
    // Filled again in step with rows, so row i shows listed_elements[i]. In the browsing tab, a
    // parent, two folders and three files give ".." at row 0, the folders at 1 and 2 and the files
    // at 3 to 5.
    listed_elements.clear();

    const int side = int(Main::police_base.size);
    const QImage folder = MaterialDesignIcons::folder.texture(int(Config::COLOR_ICONE), side, side);
    const QImage file = MaterialDesignIcons::file.texture(int(Config::COLOR_ICONE), side, side);
    // The desktop gives no system icon for an entry, so the app's glyphs show.
    auto addEntry = [&](const fs::path& entry, bool is_folder, bool is_parent) {
        rows.push_back({is_parent ? QString("..") : QString::fromStdString(entry.filename()),
                        is_folder ? folder : file});
        listed_elements.push_back(entry);
    };

    if (Main::explorer) {
        Explorateur& browser = *Main::explorer;
        if (tab_index == 1) {
            if (browser.parentFile) addEntry(*browser.parentFile, true, true);
            for (const fs::path& entry : browser.list_folders)
                addEntry(entry, true, false);
            for (const fs::path& entry : browser.list_files)
                addEntry(entry, false, false);
            // The panel's title names the folder being browsed; the other branch clears it, so no
            // old path stays over the recent files.
            panel->setTitle(QString::fromStdString(browser.current_folder.string()));
        } else {
            for (const fs::path& entry : browser.get_recents())
                addEntry(entry, false, false);
            panel->setTitle("");
        }
    }
    showRows(rows);
    // Replacing the rows drops the selection without a notice of its own.
    if (had_selection) select_list();
}

void Landing::showRows(const std::vector<Row>& rows) {
    liste->clear();
    // For a list of 600 by 500 px with 40 px icons, a row is 60 px high and a name has 600 - 40 -
    // 30 = 530 px.
    const int height = int(Main::realGeometry(liste).height() / ROWS_PER_LIST);
    // The row's text follows its icon and the item's paddings.
    const int room =
        int(Main::realGeometry(liste).width()) - liste->iconSize().width() - height / 2;
    for (const Row& row : rows) {
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(row.thumbnail)), row.text);
        // Only the height matters: in a single column the view stretches each row to its own
        // width.
        item->setSizeHint(QSize(0, height));
        item->setFont(fittedFont(liste->font(), row.text, room));
        liste->addItem(item);
    }
}

// Besides the two signals, redraw_list calls this when it drops a selection. With this as the
// timer's context, a screen deleted during the wait gets no call.
void Landing::select_list() {
    // Every change waits on its own; none is merged with another.
    QTimer::singleShot(SELECTION_WAIT_MS, this, [this] { selectionSettled(); });
}

// Opening a folder takes two passes: the first lists it and redraws, which drops the selection and
// queues the second, and that one finds nothing selected and changes nothing more.
void Landing::selectionSettled() {
    const fs::path* element = selectedElement();
    // tab_index is the tab last drawn, so a difference means a switch is due. It is handled before
    // the selection, which still belongs to the old tab's rows and is dropped by the redraw.
    if (tabs->currentIndex() != tab_index) {
        tab_index = tabs->currentIndex();
        // The browse tab shows its folder as it is now, listed with the shown types.
        if (tab_index == 1 && Main::explorer) Main::explorer->refresh();
        redraw_list();
        // A list shown anew starts at its top: the scroll position of the tab
        // or folder left would hide its first rows, ".." among them.
        liste->scrollToTop();
    } else if (element && isFolder(*element) && Main::explorer) {
        // Copied because element points into listed_elements, which redraw_list clears. The ".."
        // row holds the parent's path, so it goes up by this same branch.
        const fs::path folder = *element;
        Main::explorer->refresh(folder.string());
        redraw_list();
        liste->scrollToTop();
    }
    // Asked again after any redraw, so the buttons hide when a tab or folder has just been opened
    // and show when a file is selected.
    const double opacity = liste->selectionModel()->hasSelection() ? 1 : 0;
    for (Button* button : boutons_files)
        setOpacity(button, opacity);
}

// The pointer is good only until the next redraw_list, so callers copy the path before they act on
// it. Null means that nothing is selected or that the row has no element.
const fs::path* Landing::selectedElement() const {
    const QList<QListWidgetItem*> selected = liste->selectedItems();
    if (selected.isEmpty()) return nullptr;
    const int row = liste->row(selected.front());
    if (row < 0 || std::size_t(row) >= listed_elements.size()) return nullptr;
    return &listed_elements[std::size_t(row)];
}

Main::Handler Landing::view_file() {
    return [this](QWidget*) {
        const fs::path* element = selectedElement();
        if (!element || !Main::explorer) return;
        const fs::path target = *element;
        if (isFolder(target)) {
            // A folder picked before it opened: the system's file manager shows it.
            SystemViewer::openUrl(SystemViewer::fileUrl(target));
        } else {
            Main::explorer->open_file(target);
        }
        // The explorer's lists are read again but not redrawn, so the rows on show and their
        // selection stay.
        Main::explorer->refresh();
    };
}

Main::Handler Landing::delete_file() {
    return [this](QWidget*) {
        const fs::path* element = selectedElement();
        if (!element || !Main::explorer) return;
        const fs::path target = *element;
        try {
            Main::explorer->deleteFiles({target});
        } catch (const std::exception& error) {
            // A folder, or a file the system keeps: nothing is deleted.
            Trace::out(error.what());
        }
        // Done after a failure too, so the list matches the disk either way. The refresh has to
        // precede the redraw, which reads the explorer's lists; the redraw then drops the
        // selection, and the buttons hide after the usual wait.
        Main::explorer->refresh();
        redraw_list();
    };
}

Main::Handler Landing::share() {
    return [this](QWidget*) {
        const fs::path* element = selectedElement();
        if (!element || !Main::explorer) return;
        const fs::path target = *element;
        ScreenRoot::tracker()->trackEvent("action", "share");
        std::vector<fs::path> files;
        // For a folder the list stays empty, and share() is still called with it.
        if (!isFolder(target)) files.push_back(target);
        Main::explorer->share(files);
    };
}

Main::Handler Landing::goto_camera() {
    return [this](QWidget* target) {
        // One step for each press: storage is asked for first, then the camera, and only with both
        // flags set does a press navigate. Granting a permission does not carry the press on by
        // itself.
        if (!is_storage_allowed) {
            ask_storage();
        } else if (!is_camera_allowed) {
            ask_camera();
        } else {
            ScreenRoot::gotoScreenEvent("Camera")(target);
        }
    };
}
