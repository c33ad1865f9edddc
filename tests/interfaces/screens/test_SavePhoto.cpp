/*
 * Drives the save screen through its widgets and checks where the scanned page ends up, which
 * screen follows and what is logged. A typical test calls open(), writes the page as temp.pdf
 * under the save root, chooses category, date and name, and calls pressSave(), which runs sixty
 * frames and taps the save button. An accepted save moves temp.pdf to the path shown, sends one
 * event and returns to "Accueil"; a refused one leaves the page and the screen as they were.
 * TraitePhoto::working_file is static state that outlives a test, so the fixture resets it before
 * and after.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <filesystem>
#include <fstream>
#include <optional>

#include "interfaces/screens/MalformedCategories.h"
#include "interfaces/screens/SavePhoto.h"
#include "interfaces/screens/TraitePhoto.h"
#include "interfaces/widgets/Button.h"
#include "interfaces/widgets/CategoryTree.h"
#include "interfaces/widgets/DateSpinner.h"
#include "interfaces/widgets/Quad.h"
#include "platform/FrameClock.h"
#include "support/ShellFixture.h"

namespace fs = std::filesystem;

namespace {

const std::string PAGE = "%PDF-1.4 the page of this run\n%%EOF\n";

// The save screen on a fresh shell, driven through its widgets.
class SaveScreen : public ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        TraitePhoto::working_file = TraitePhoto::WorkingFile::None;
    }
    void TearDown() override {
        TraitePhoto::working_file = TraitePhoto::WorkingFile::None;
        ShellFixture::TearDown();
    }

    SavePhoto* open() {
        // Starts the shell only if the test has not, so stored settings can be changed between
        // start() and open().
        if (!ScreenRoot::instance()) start();
        root()->showScreen("Save");
        return current<SavePhoto>();
    }
    SavePhoto* screen() const { return current<SavePhoto>(); }

    void writeFile(const fs::path& file, const std::string& content) const {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    void writeWorkingFile() const { writeFile(temp(), PAGE); }
    fs::path temp() const { return saveRoot() / "temp.pdf"; }
    // Joined as text: the relative part may begin with a slash, which is kept as a second one,
    // whereas operator/ of fs::path would discard the save root before an absolute part.
    std::string savePath(const std::string& relative) const {
        return saveRoot().string() + "/" + relative;
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i)
            FrameClock::instance().tick();
    }

    CategoryTree* tree() const { return screen()->findChild<CategoryTree*>(); }
    QLineEdit* name() const { return screen()->findChild<QLineEdit*>("file_name"); }
    QCheckBox* dateBox() const { return screen()->findChild<QCheckBox*>(); }
    DateSpinner* spinner() const { return screen()->findChild<DateSpinner*>(); }
    // Null both when there is no save screen and when the button has not been offered yet.
    Button* saveButton() const { return screen() ? screen()->findChild<Button*>("save") : nullptr; }
    Quad* loading() const { return screen()->findChild<Quad*>("loading"); }
    // The full path is read from a tooltip: the first label that has one is taken, and an empty
    // string means that none does.
    QString shownPath() const {
        for (auto* label : screen()->findChildren<QLabel*>())
            if (!label->toolTip().isEmpty()) return label->toolTip();
        return {};
    }

    // Taps each item on the way down, as a finger opens the tree.
    void pick(const QList<int>& location) const {
        // For {0, 1} this taps item 0 and then its child 1; mid(0, depth) gives the location cut
        // to the present depth. Scrolling first brings the row into the viewport, where the click
        // is aimed.
        for (int depth = 1; depth <= location.size(); ++depth) {
            QTreeWidgetItem* item = tree()->itemAt(location.mid(0, depth));
            ASSERT_NE(item, nullptr);
            tree()->scrollToItem(item);
            QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {},
                              tree()->visualItemRect(item).center());
        }
    }
    void tapRow(DateSpinner::Wheel which, int index) const {
        QListWidget* wheel = spinner()->wheel(which);
        QListWidgetItem* item = spinner()->entry(which, index);
        wheel->scrollToItem(item);
        QTest::mouseClick(wheel->viewport(), Qt::LeftButton, {},
                          wheel->visualItemRect(item).center());
    }
    void pickDate(QDate day) const {
        // Year and month go first because changing them can shorten the day, as 31 December turns
        // into 28 February; the day set last stands. 2050-12-31 is rows 80, 11 and 30.
        tapRow(DateSpinner::Year, day.year() - 1970);
        tapRow(DateSpinner::Month, day.month() - 1);
        tapRow(DateSpinner::Day, day.day() - 1);
    }
    void setIncludeDate(bool on) const {
        // A tap flips the box, so it is tapped just when its state differs from the wanted one.
        if (dateBox()->isChecked() != on) tap(dateBox());
    }
    void typeName(const std::string& text) const {
        name()->selectAll();
        QTest::keyClick(name(), Qt::Key_Backspace);
        QTest::keyClicks(name(), QString::fromStdString(text));
    }
    // Keys cannot type a control character; a paste brings one in.
    void pasteName(const std::string& text) const {
        QApplication::clipboard()->setText(QString::fromStdString(text));
        name()->selectAll();
        QTest::keyClick(name(), Qt::Key_V, Qt::ControlModifier);
        // Confirms that a NUL has come through the clipboard, since the cases built on it would
        // prove nothing otherwise.
        ASSERT_EQ(name()->text().toStdString(), text);
    }

    // Offers the working file and presses the save button.
    void pressSave() {
        // The button appears as frames pass, not on opening, so frames must run before it can be
        // found.
        frames(60 - 1);
        frames(1);
        ASSERT_NE(saveButton(), nullptr);
        tap(saveButton());
    }
    bool eventSent() const { return !events(newLog()).empty(); }
};

// An absent name and an empty one differ: the first leaves the field as it opened, with
// "new_document" by default, the second clears it and gives "/2050_12_31 .pdf".
struct PathCase {
    std::string what;
    QList<int> category;  // none chosen when empty
    bool includeDate;
    QDate date;
    std::optional<std::string> name;         // the default name when absent
    std::string relative;                    // the target under the save root and "/"
    std::string label;                       // the analytics label
    bool pasted = false;                     // the name pasted rather than typed
    std::optional<std::string> preset = {};  // the stored name the screen opens with
};
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.what;
}

class SavePaths : public SaveScreen, public testing::WithParamInterface<PathCase> {};

TEST_P(SavePaths, TheFileLandsAtThePathShownAndTheEventCarriesTheCategory) {
    const PathCase& c = GetParam();
    if (c.preset) {
        start();
        // Stored between start and opening, because the screen fills its field from the setting as
        // it opens.
        Config::file_save_name(*c.preset);
    }
    open();
    writeWorkingFile();
    if (!c.category.isEmpty()) pick(c.category);
    setIncludeDate(c.includeDate);
    // Picked even when the date is left out, so that such cases show it has no effect on the path.
    pickDate(c.date);
    if (c.name) c.pasted ? pasteName(*c.name) : typeName(*c.name);
    ASSERT_EQ(shownPath().toStdString(), savePath(c.relative));

    pressSave();

    EXPECT_EQ(readText(savePath(c.relative)), PAGE);
    EXPECT_FALSE(fs::exists(temp()));
    EXPECT_EQ(root()->shownId(), "Accueil");
    EXPECT_EQ(events(newLog()), std::vector<std::string>{"save/category/" + c.label}) << newLog();
    EXPECT_EQ(TraitePhoto::working_file, TraitePhoto::WorkingFile::None);
}

// Category folders, date, a space, the name and ".pdf" make up the path: {0, 0} gives
// "Bill/Taxes/", then "1970_02_01 new_document.pdf". With no category ever chosen the category
// part is "/" itself, hence two slashes after the save root. The strings with a NUL inside carry
// an explicit length, 10 and 11, because a plain literal would end at the NUL; the file name keeps
// what stands on both sides of it.
INSTANTIATE_TEST_SUITE_P(
    Table, SavePaths,
    testing::Values(
        PathCase{"Taxes under Bill",
                 {0, 0},
                 true,
                 {1970, 2, 1},
                 {},
                 "Bill/Taxes/1970_02_01 new_document.pdf",
                 "Bill/Taxes/"},
        PathCase{"no category", {}, true, {2050, 12, 31}, {}, "/2050_12_31 new_document.pdf", "/"},
        PathCase{"name emptied with date", {}, true, {2050, 12, 31}, "", "/2050_12_31 .pdf", "/"},
        PathCase{"name emptied without date", {}, false, {2050, 12, 31}, "", "/.pdf", "/"},
        PathCase{"first day of the spinner",
                 {},
                 true,
                 {1970, 1, 1},
                 {},
                 "/1970_01_01 new_document.pdf",
                 "/"},
        PathCase{"category with children chosen itself",
                 {0},
                 false,
                 {2000, 6, 15},
                 "bills",
                 "Bill/bills.pdf",
                 "Bill/"},
        PathCase{"name holding a slash",
                 {4, 1},
                 true,
                 {2024, 11, 9},
                 "grandma/portrait",
                 "Photos/Old/2024_11_09 grandma/portrait.pdf",
                 "Photos/Old/"},
        // Filed in the save root's sub-folder "abs".
        PathCase{"name beginning with a slash",
                 {},
                 false,
                 {2024, 11, 9},
                 "/abs/escape",
                 "//abs/escape.pdf",
                 "/"},
        // A NUL would end the path where the system reads it, ".pdf" and all.
        PathCase{"pasted name holding a NUL",
                 {},
                 false,
                 {2027, 1, 2},
                 std::string("paste\0evil", 10),
                 "/pasteevil.pdf",
                 "/",
                 true},
        PathCase{"pasted lone NUL",
                 {},
                 true,
                 {2027, 1, 2},
                 std::string(1, '\0'),
                 "/2027_01_02 .pdf",
                 "/",
                 true},
        PathCase{"stored name holding a NUL",
                 {3, 1},
                 false,
                 {2027, 1, 2},
                 {},
                 "Buyings/Receipt/presetevil.pdf",
                 "Buyings/Receipt/",
                 false,
                 std::string("preset\0evil", 11)}),
    PrintedName());

class SaveMalformedTree : public SaveScreen, public testing::WithParamInterface<MalformedTree> {};

TEST_P(SaveMalformedTree, OffersOnlyTheNamedCategoriesAndFilesUnderTheOneTapped) {
    const MalformedTree& c = GetParam();
    // The file has to exist before open() starts the shell, which takes the categories from it.
    writeCategories(saveRoot(), c.stored);
    open();
    EXPECT_EQ(shownLines(*tree()), c.shown);
    setIncludeDate(false);
    std::string folder;
    for (const QList<int>& location : itemLocations(*tree())) {
        pick(location);
        // After the loop this still holds the last location's path, so the save below is expected
        // under the category tapped last.
        folder.clear();
        for (int depth = 1; depth <= location.size(); ++depth)
            folder += tree()->itemAt(location.mid(0, depth))->text(0).toStdString() + "/";
        EXPECT_EQ(shownPath().toStdString(), savePath(folder + "doc.pdf"));
    }

    writeWorkingFile();
    pressSave();
    EXPECT_EQ(readText(savePath(folder + "doc.pdf")), PAGE);
    EXPECT_EQ(events(newLog()), std::vector<std::string>{"save/category/" + folder});
    // The store keeps the tree as the file held it.
    EXPECT_EQ(Config::categories(), nlohmann::json::parse(c.stored));
}

INSTANTIATE_TEST_SUITE_P(Trees, SaveMalformedTree, testing::ValuesIn(MALFORMED_TREES),
                         PrintedName());

class SaveRefused : public SaveScreen, public testing::WithParamInterface<std::string> {};

TEST_P(SaveRefused, ANameLeadingOutOfTheSaveRootMovesNothing) {
    open();
    writeWorkingFile();
    setIncludeDate(false);
    typeName(GetParam());
    pressSave();

    EXPECT_EQ(readText(temp()), PAGE);
    EXPECT_EQ(root()->shownId(), "Save");
    EXPECT_NE(saveButton(), nullptr);
    EXPECT_FALSE(eventSent());
    EXPECT_FALSE(fs::exists(dir / "escape.pdf"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.pdf"));
}

// The second name enters a, returns to the save root and then goes one level higher, so a check
// for a leading ".." would not catch it.
INSTANTIATE_TEST_SUITE_P(Names, SaveRefused, testing::Values("../escape", "a/../../escape"),
                         PrintedName());

struct RefusedCategory {
    std::string what;
    std::string text;
    std::string reason;  // as the log gives it
};
void PrintTo(const RefusedCategory& c, std::ostream* os) {
    *os << c.what;
}

class SaveRefusedCategory : public SaveScreen,
                            public testing::WithParamInterface<RefusedCategory> {};

TEST_P(SaveRefusedCategory, MovesNothingAndLogsWhy) {
    const RefusedCategory& c = GetParam();
    start();
    Config::categories(nlohmann::json::array({{{"text", c.text}, {"children", nullptr}}}));
    open();
    writeWorkingFile();
    pick({0});
    pressSave();
    EXPECT_EQ(readText(temp()), PAGE);
    EXPECT_EQ(root()->shownId(), "Save");
    EXPECT_FALSE(eventSent());
    EXPECT_NE(newLog().find("refused, " + c.reason), std::string::npos) << newLog();
}

// Three hundred bytes exceed the 255 that common file systems allow for one name; ".." would file
// the page one folder above the save root.
INSTANTIATE_TEST_SUITE_P(
    Categories, SaveRefusedCategory,
    testing::Values(RefusedCategory{"named after the parent folder", "..", "outside the save root"},
                    RefusedCategory{"name too long for the file system", std::string(300, 'c'),
                                    "the name is too long for the file system"}),
    PrintedName());

TEST_F(SaveScreen, AFolderLinkLeadingOutOfTheSaveRootIsRefused) {
    start();
    fs::create_directories(dir / "outside");
    // The name "link/escape" stays inside the save root as text; it leads out only once the link
    // is followed.
    fs::create_directory_symlink(dir / "outside", saveRoot() / "link");
    open();
    writeWorkingFile();
    setIncludeDate(false);
    typeName("link/escape");
    pressSave();
    EXPECT_FALSE(fs::exists(dir / "outside" / "escape.pdf"));
    EXPECT_EQ(readText(temp()), PAGE);
    EXPECT_FALSE(eventSent());
}

TEST_F(SaveScreen, AnExistingTargetStaysAndAChangedNameThenSaves) {
    open();
    writeWorkingFile();
    setIncludeDate(false);
    // Occupies the default name's target, so the first press has to be refused rather than
    // overwrite it.
    writeFile(savePath("/new_document.pdf"), "an earlier document");
    pressSave();

    EXPECT_EQ(readText(savePath("/new_document.pdf")), "an earlier document");
    EXPECT_EQ(readText(temp()), PAGE);
    EXPECT_EQ(root()->shownId(), "Save");
    EXPECT_FALSE(eventSent());

    typeName("second");
    // The refused press left the button in place, so it can be tapped again without running more
    // frames.
    tap(saveButton());
    EXPECT_EQ(readText(savePath("/second.pdf")), PAGE);
    EXPECT_EQ(readText(savePath("/new_document.pdf")), "an earlier document");
    EXPECT_EQ(root()->shownId(), "Accueil");
}

TEST_F(SaveScreen, AWorkingFileGoneBeforeThePressLeavesTheScreenAsItWas) {
    open();
    writeWorkingFile();
    pick({1, 0});
    frames(1);
    ASSERT_NE(saveButton(), nullptr);
    // Removed after the button was offered, so the press itself is what finds it gone.
    fs::remove(temp());
    tap(saveButton());
    EXPECT_EQ(root()->shownId(), "Save");
    EXPECT_NE(saveButton(), nullptr);
    EXPECT_FALSE(eventSent());
    // The folders made for the move do not stay behind.
    EXPECT_FALSE(fs::exists(saveRoot() / "Documents"));
}

TEST_F(SaveScreen, AnOlderWorkingFileWaitsForThisPagesAnswer) {
    TraitePhoto::working_file = TraitePhoto::WorkingFile::Pending;
    open();
    writeWorkingFile();  // left by a cancelled run
    // While the page is pending, a file of the right name is not enough: 121 frames pass without
    // the button, and the loading image turns by 0.04 on the next one.
    frames(121);
    EXPECT_EQ(saveButton(), nullptr);
    ASSERT_NE(loading(), nullptr);
    const double before = loading()->rotation();
    frames(1);
    EXPECT_NEAR(loading()->rotation() - before, 0.04, 1e-12);

    TraitePhoto::working_file = TraitePhoto::WorkingFile::Written;
    frames(60);
    ASSERT_NE(saveButton(), nullptr);
    EXPECT_EQ(loading(), nullptr);
}

TEST_F(SaveScreen, WithNoPageInProgressTheFileIsOfferedOnTheFirstFrame) {
    start();
    writeWorkingFile();
    open();
    EXPECT_EQ(saveButton(), nullptr);
    frames(1);
    EXPECT_NE(saveButton(), nullptr);
}

TEST_F(SaveScreen, ASelectionTakenAwayLeavesNoCategoryPathAtAll) {
    open();
    setIncludeDate(false);
    // Three forms of the path follow: with nothing chosen yet the category part is "/", with
    // Buyings it is "Buyings/", and after the choice is withdrawn it is empty. The first and the
    // last name the same file.
    EXPECT_EQ(shownPath().toStdString(), savePath("/new_document.pdf"));
    pick({3});
    EXPECT_EQ(shownPath().toStdString(), savePath("Buyings/new_document.pdf"));
    // A plain click would keep the item selected; with Control held, a click on the selected item
    // clears it.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      tree()->visualItemRect(tree()->itemAt({3})).center());
    ASSERT_TRUE(tree()->selectedItems().isEmpty());
    EXPECT_EQ(shownPath().toStdString(), savePath("new_document.pdf"));
}

TEST_F(SaveScreen, TheWholeNameIsSelectedSoonAfterTheFieldTakesTheFocus) {
    open();
    window->activateWindow();
    QTest::mouseClick(name(), Qt::LeftButton, {}, name()->rect().center());
    // Polled, because the selection is made some time after the click has been handled rather than
    // during it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return name()->selectedText() == "new_document"; }, 2000));
}

TEST_F(SaveScreen, TheDateSpinnerRunsFrom1970To2050AndStartsToday) {
    open();
    EXPECT_EQ(spinner()->minimum(), QDate(1970, 1, 1));
    EXPECT_EQ(spinner()->maximum(), QDate(2050, 12, 31));
    EXPECT_EQ(spinner()->value(), QDate::currentDate());
    pickDate({2050, 12, 31});
    EXPECT_EQ(shownPath().toStdString(), savePath("/2050_12_31 new_document.pdf"));
    // A day the new month lacks becomes its last one.
    tapRow(DateSpinner::Month, 1);
    EXPECT_EQ(spinner()->value(), QDate(2050, 2, 28));
}

TEST_F(SaveScreen, RoadThroughTheWidgetsFilesTheScanAndSendsTheEvent) {
    start();
    // Set to false first, so that the tap on the box below has to turn it on and store the change.
    Config::include_date(false);
    open();
    writeWorkingFile();
    typeName("march rent");
    pick({0, 1});
    tap(dateBox());
    EXPECT_TRUE(Config::include_date());
    const std::string day = QDate::currentDate().toString("yyyy_MM_dd").toStdString();
    const std::string relative = "Bill/Habitation rent/" + day + " march rent.pdf";
    pressSave();

    EXPECT_EQ(readText(savePath(relative)), PAGE);
    EXPECT_EQ(root()->shownId(), "Accueil");
    EXPECT_EQ(events(newLog()), std::vector<std::string>{"save/category/Bill/Habitation rent/"});
    // The file is read as well, since Config alone would show just the values held in memory.
    const std::string params = readText(saveRoot() / "params.json");
    EXPECT_NE(params.find("\"file_save_name\":\"march rent\""), std::string::npos) << params;
    EXPECT_NE(params.find("\"include_date\":true"), std::string::npos) << params;
}

TEST_F(SaveScreen, ThePencilLeadsToTheCategoryEditor) {
    open();
    for (Button* button : screen()->findChildren<Button*>()) {
        QRectF r = Main::realGeometry(button);
        // The button is found by its centre, (499.5, 139.2) in the 540 by 960 window, to within a
        // pixel. The loop ends after the tap, because the tap changes the screen whose buttons it
        // walks through. If none matches, nothing is tapped and the last check fails with "Save"
        // still shown.
        if (std::abs(r.center().x() - 0.925 * 540) < 1 &&
            std::abs(r.center().y() - 0.145 * 960) < 1) {
            tap(button);
            break;
        }
    }
    EXPECT_EQ(root()->shownId(), "Edit categories");
}

}  // namespace
