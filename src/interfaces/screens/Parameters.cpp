#include "interfaces/screens/Parameters.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <algorithm>

#include "Main.h"
#include "interfaces/ScreenRoot.h"
#include "interfaces/screens/Help.h"
#include "interfaces/widgets/Button.h"
#include "statiques/Config.h"
#include "statiques/MaterialDesignIcons.h"
#include "statiques/Traductions.h"

// A reference bound to a static object is constant-initialised, so it is
// valid whatever order the two tables' files are initialised in.
const std::vector<LanguageOption>& Parameters::languages_options = Help::languages_options;

namespace {

using Codes = std::vector<std::string>;

// The rows are this far apart, in percent of the usable height.
constexpr double ROW_STEP = 7;

bool contains(const Codes& list, const std::string& code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

// Every code of `list` that `other` lacks, in the order of `list`.
Codes missingFrom(const Codes& list, const Codes& other) {
    Codes out;
    for (const std::string& code : list)
        if (!contains(other, code)) out.push_back(code);
    return out;
}

QString count(const Codes& list, const char* key) {
    if (list.empty()) return {};
    return QString::number(list.size()) + " " + QString::fromStdString(Traductions::texte(key));
}

// Shrinks the label's font until its one line fits its box, so that the
// longer names (and the title in other languages) are never cut off.
void fitToWidth(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    const double room = label->width();
    const double needed = QFontMetricsF(font).horizontalAdvance(label->text());
    if (needed <= room || needed <= 0) return;
    font.setPixelSize(std::max(1, int(font.pixelSize() * room / needed)));
    label->setFont(font);
}

}  // namespace

Parameters::Parameters() {
    // A code that stands twice (the queue can leave it so until the next
    // start) is one language.
    for (const std::string& code : Config::ocr_languages())
        if (!contains(installed_languages, code)) installed_languages.push_back(code);
    future_languages = installed_languages;

    QLabel* title = add(Main::label(
        QString::fromStdString(Traductions::texte("selectOcrLanguages")), 0.6, 3, 1, 94, 5));
    fitToWidth(title);

    auto* list = new QScrollArea;
    list->setObjectName("languageList");
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The app's theme is a style sheet, which palettes do not override.
    list->setStyleSheet(QString("#languageList, #languageRows { background: %1; }")
                            .arg(QColor(QRgb(Config::COLOR_BACKGROUND_2)).name()));
    Main::setCoords(list, 3, 8, 94, 65);

    auto* rows = new QWidget;
    rows->setObjectName("languageRows");
    for (std::size_t i = 0; i < languages_options.size(); ++i) {
        const LanguageOption& row = languages_options[i];
        const double y = ROW_STEP * double(i);
        QCheckBox* box = Main::checker(
            contains(installed_languages, row.code),
            [this, code = row.code](bool selected) { change(code, selected); }, 1, 4, y + 1, 6, 6);
        box->setObjectName(QString::fromStdString(row.code));
        box->setParent(rows);
        QLabel* name = Main::label(QString::fromStdString(row.name), 1, 14, y - 1, 70, 9);
        name->setParent(rows);
        // Right-to-left names start beside their box too.
        name->setAlignment(name->alignment() | Qt::AlignAbsolute);
        fitToWidth(name);
        // The name is part of its row: a tap on it changes the box too.
        name->setBuddy(box);
        name->installEventFilter(this);
    }
    // Tall enough for the last row's box, with a little room beneath it.
    const QRectF rowsArea =
        Main::getRectangle(0, 0, 94, ROW_STEP * double(languages_options.size()) + 1);
    rows->resize(int(Main::realGeometry(list).width()), int(rowsArea.height()));
    list->setWidget(rows);
    add(list);

    // Between the list and the buttons, where no button hides their text.
    info_zone_ins = add(Main::label({}, 0.6, 20, 73.5, 70, 5));
    info_zone_ins->setObjectName("info_zone_ins");
    info_zone_del = add(Main::label({}, 0.6, 20, 78.5, 70, 5));
    info_zone_del->setObjectName("info_zone_del");

    add(Main::button_nav(MaterialDesignIcons::keyboard_return.texture(), "Accueil", 15, 20, 88));
    add(Main::button_action(
        MaterialDesignIcons::download.texture(), [this](QWidget* target) { download(target); }, 15,
        80, 88));
}

void Parameters::change(const std::string& code, bool selected) {
    if (selected && !contains(future_languages, code)) future_languages.push_back(code);
    if (!selected) std::erase(future_languages, code);
    to_dl = missingFrom(future_languages, installed_languages);
    to_delete = missingFrom(installed_languages, future_languages);
    info_zone_del->setText(count(to_delete, "packagesDeleted"));
    info_zone_ins->setText(count(to_dl, "packagesDwonloaded"));
}

void Parameters::download(QWidget* target) {
    Config::remove_packages(to_delete);
    Config::download_packages(Codes(future_languages));
    ScreenRoot::gotoScreenEvent("Accueil")(target);
}

bool Parameters::eventFilter(QObject* watched, QEvent* event) {
    auto* name = qobject_cast<QLabel*>(watched);
    if (name && event->type() == QEvent::MouseButtonRelease) {
        auto* release = static_cast<QMouseEvent*>(event);
        auto* box = qobject_cast<QCheckBox*>(name->buddy());
        if (box && release->button() == Qt::LeftButton && name->rect().contains(release->pos())) {
            box->toggle();
            return true;
        }
    }
    return BaseScreen::eventFilter(watched, event);
}
