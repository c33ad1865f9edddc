#include "interfaces/screens/SavePhoto.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Main.h"
#include "file/Explorateur.h"
#include "file/Trace.h"
#include "interfaces/ScreenRoot.h"
#include "interfaces/screens/TraitePhoto.h"
#include "interfaces/widgets/Button.h"
#include "interfaces/widgets/CategoryTree.h"
#include "interfaces/widgets/DateSpinner.h"
#include "interfaces/widgets/Quad.h"
#include "platform/FrameClock.h"
#include "routeur/Ultracker.h"
#include "statiques/Config.h"
#include "statiques/MaterialDesignIcons.h"
#include "statiques/Traductions.h"

namespace fs = std::filesystem;

namespace {

QString tr_(const char* key) {
    return QString::fromStdString(Traductions::texte(key));
}

// Renames without ever replacing the target: the kernel refuses an existing
// target in the same step, so no file can appear between a test and the move.
bool renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that flag: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

// Moves `from` to `to`, making the folders on the way; on failure the folders
// made for it are taken away again and both files stay as they were.
bool moveWithoutReplacing(const fs::path& from, const fs::path& to) {
    std::vector<fs::path> made;
    std::error_code error;
    for (fs::path folder = to.parent_path(); !folder.empty() && !fs::exists(folder, error);
         folder = folder.parent_path()) {
        made.push_back(folder);
        if (folder == folder.parent_path()) break;
    }
    fs::create_directories(to.parent_path(), error);
    const bool moved = !error && renameNoReplace(from, to);
    if (!moved) {
        const std::string why = error ? error.message() : std::string(std::strerror(errno));
        Trace::out("move_pdf: " + from.string() + " not moved to " + to.string() + ": " + why);
        for (const fs::path& folder : made)
            fs::remove(folder, error);  // deepest first
    }
    return moved;
}

}  // namespace

SavePhoto::SavePhoto() : date(QDate::currentDate()) {
    init_loader();
    init_categories();
    init_date();
    init_file_name();
    text_name = add(Main::label("", 0.35, 3, 77, 94, 5));
    text_name->setAlignment(Qt::AlignCenter);
    temp_file = (Main::explorer ? Main::explorer->reset() : Config::SAVE_PATH()) + "/temp.pdf";
    refresh_path();
    add(Main::button_nav(MaterialDesignIcons::cancel.texture(), "Accueil", 15, 20, 88));
    frame_connection =
        connect(&FrameClock::instance(), &FrameClock::frame, this, check_file_saved());
}

void SavePhoto::dispose() {
    disconnect(frame_connection);
}

void SavePhoto::init_loader() {
    loading = add(
        Main::image(MaterialDesignIcons::loading.texture(int(Config::COLOR_ICONE)), 15, 80, 88));
    loading->setObjectName("loading");
}

void SavePhoto::init_categories() {
    add(Main::label(tr_("labelDocumentType"), 0.5, 3, 12, 100, 5));
    add(Main::button_nav(MaterialDesignIcons::pencil.texture(), "Edit categories", 7, 92.5, 14.5));
    const double contentScale = Main::getRectangle(0, 0, 7).width() / 25;
    TextStyle style = Main::police_foncee;
    style.size *= 0.45;
    tree = add(new CategoryTree(style, Main::getRectangle(0, 0, 0, 4).height(), contentScale));
    Main::setCoords(tree, 3, 17, 94, 35);
    tree->setTree(Config::categories());
    connect(tree, &CategoryTree::locationChanged, this, &SavePhoto::chooseCategory);
}

void SavePhoto::init_date() {
    add(Main::label(tr_("include_date"), 0.5, 3, 52, 94, 5));
    date_check = add(Main::checker(
        Config::include_date(),
        [this](bool ticked) {
            Config::include_date(ticked);
            refresh_path();
        },
        1, 91.5, 53));
    TextStyle itemStyle = Main::police_foncee;
    itemStyle.size /= 2;
    date_spinner = add(new DateSpinner(QDate(1970, 1, 1), QDate(2050, 12, 31), date, itemStyle));
    Main::setCoords(date_spinner, 3, 57, 94, 20);
    // The box reaches a few pixels into the spinner's top: keep it whole.
    date_check->raise();
    connect(date_spinner, &DateSpinner::valueChanged, this, [this](QDate value) {
        date = value;
        refresh_path();
    });
}

void SavePhoto::init_file_name() {
    add(Main::label(tr_("labelFileName"), 0.5, 3, 0, 100, 5));
    name_input = add(new QLineEdit(QString::fromStdString(Config::file_save_name())));
    name_input->setObjectName("file_name");
    TextStyle style = Main::police_foncee;
    style.size /= 1.5;
    style.applyTo(*name_input);
    Main::setCoords(name_input, 3, 5, 94, 7);
    name_input->installEventFilter(this);
    connect(name_input, &QLineEdit::textChanged, this, [this](const QString& text) {
        Config::file_save_name(text.toStdString());
        refresh_path();
    });
}

bool SavePhoto::eventFilter(QObject* watched, QEvent* event) {
    if (watched == name_input && event->type() == QEvent::FocusIn) {
        // Later than the tap's own cursor placement, which would undo it.
        QTimer::singleShot(450, name_input,
                           [e = name_input] { e->setSelection(0, int(e->text().size())); });
    }
    return BaseScreen::eventFilter(watched, event);
}

void SavePhoto::chooseCategory(const QList<int>& location) {
    tree_path.clear();
    // The tree's locations count the categories alone, as it shows them.
    std::vector<const nlohmann::json*> nodes = Config::category_nodes(Config::categories());
    for (int index : location) {
        if (index < 0 || index >= int(nodes.size())) break;
        const nlohmann::json& node = *nodes[size_t(index)];
        const std::string& text = node["text"].get_ref<const std::string&>();
        tree_path += text + "/";
        nodes = Config::sub_categories(node);
    }
    refresh_path();
}

void SavePhoto::refresh_path() {
    std::string prefix =
        Config::include_date() ? date.toString("yyyy_MM_dd").toStdString() + " " : std::string();
    calc_save_name =
        Config::SAVE_PATH() + "/" + tree_path + prefix + Config::file_save_name() + ".pdf";
    // The system reads a path only up to a NUL, which would file the page under
    // a cut name without ".pdf": the path shown and filed goes without it.
    std::erase(calc_save_name, '\0');
    const QString full = QString::fromStdString(calc_save_name);
    // A long save root gives way to the end of the path, which the user chose.
    text_name->setText(QFontMetrics(text_name->font())
                           .elidedText(full, Qt::ElideLeft, std::max(1, text_name->width())));
    text_name->setToolTip(full);
}

bool SavePhoto::workingFileReady() const {
    // While this page's file is still being written, or when its write
    // failed, an older one may stand there.
    if (TraitePhoto::working_file == TraitePhoto::WorkingFile::Pending ||
        TraitePhoto::working_file == TraitePhoto::WorkingFile::Failed)
        return false;
    std::error_code error;
    return fs::is_regular_file(temp_file, error);
}

std::function<void()> SavePhoto::check_file_saved() {
    return [this] {
        if (last_frame_check % 60 == 0) {
            temp_file =
                (Main::explorer ? Main::explorer->reset() : Config::SAVE_PATH()) + "/temp.pdf";
            if (workingFileReady()) {
                disconnect(frame_connection);
                save_button = add(Main::button_action(MaterialDesignIcons::content_save.texture(),
                                                      move_pdf(), 15, 80, 88));
                save_button->setObjectName("save");
                delete loading;
                loading = nullptr;
                return;
            }
        }
        loading->setRotation(loading->rotation() + 0.04);
        ++last_frame_check;
    };
}

std::string SavePhoto::refusal() const {
    const std::string OUTSIDE = "outside the save root";
    // A piece that begins with "/" only doubles a separator after the root,
    // so it stays inside; ".." and links are what lead out.
    const std::string root = Config::SAVE_PATH();
    for (const fs::path& part : fs::path(calc_save_name.substr(root.size())))
        if (part == "..") return OUTSIDE;
    // A folder link under the root may still lead elsewhere.
    std::error_code error;
    fs::path realRoot = fs::weakly_canonical(root, error);
    fs::path realFolder = fs::weakly_canonical(fs::path(calc_save_name).parent_path(), error);
    if (error == std::errc::filename_too_long) return "the name is too long for the file system";
    if (error) return OUTSIDE;
    fs::path inside = realFolder.lexically_relative(realRoot);
    return !inside.empty() && *inside.begin() != ".." ? std::string() : OUTSIDE;
}

std::function<void(QWidget*)> SavePhoto::move_pdf() {
    return [this](QWidget* target) {
        if (const std::string why = refusal(); !why.empty()) {
            Trace::out("move_pdf: refused, " + why + ": " + calc_save_name);
            return;
        }
        if (!moveWithoutReplacing(temp_file, calc_save_name)) return;
        TraitePhoto::working_file = TraitePhoto::WorkingFile::None;
        ScreenRoot::tracker()->trackEvent("save", "category", tree_path);
        ScreenRoot::gotoScreenEvent("Accueil")(target);
    };
}
