/*
 * Checks the category editor, which shows the category tree as text with one line per category and
 * one dash per level, and turns the text back into a tree. Confirm stores the tree in Config,
 * writes it to params.json and returns to the Save screen; back returns there and changes neither.
 * The tests follow that round trip with typed text, malformed settings, the default tree and a
 * very deep one, comparing the editor's text, the tree in memory and the file on disk.
 */
#include <QPlainTextEdit>
#include <filesystem>

#include "interfaces/screens/EditCategories.h"
#include "interfaces/screens/MalformedCategories.h"
#include "interfaces/screens/SavePhoto.h"
#include "interfaces/widgets/Button.h"
#include "interfaces/widgets/CategoryTree.h"
#include "support/ShellFixture.h"

using nlohmann::json;

namespace {

// The category editor on a fresh shell, with the settings file just written
// so that a later write shows as a change.
class CategoryEditor : public ShellFixture {
  protected:
    // The screen is shown last, so the editor fills its text box from the settings as they stand
    // after the save.
    void open() {
        start();
        Config::save_params(true);
        root()->showScreen("Edit categories");
    }
    // Looked up afresh on each call, since screens come and go. The text box and the buttons are
    // reached through it, so use those helpers only while the editor is the shown screen.
    static EditCategories* screen() { return current<EditCategories>(); }
    static QPlainTextEdit* textBox() { return screen()->findChild<QPlainTextEdit*>("text_box"); }
    static void press(const char* button) { tap(screen()->findChild<Button*>(button)); }
    // Reads the file itself, so it tells what was written and not merely what Config holds in
    // memory.
    std::string paramsFile() const { return readText(saveRoot() / "params.json"); }
};

// A leaf as the editor stores it.
json leaf(const std::string& text) {
    // The null matters: JSON equality tells a null list from an empty one and from a missing key,
    // so expected trees must use this form for leaves.
    return {{"text", text}, {"children", nullptr}};
}
json node(const std::string& text, json children) {
    return {{"text", text}, {"children", std::move(children)}};
}

struct ParseCase {
    std::string what;
    std::string text;
    json tree;
};
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.what;
}

class CategoryText : public CategoryEditor, public testing::WithParamInterface<ParseCase> {};

// One confirm is checked in three places: the tree in memory, the file parsed anew, and the tree
// widget on the Save screen.
TEST_P(CategoryText, ConfirmStoresTheTreeTheTextDescribesAndWritesIt) {
    open();
    textBox()->setPlainText(QString::fromStdString(GetParam().text));
    press("confirm");
    EXPECT_EQ(Config::categories(), GetParam().tree);
    EXPECT_EQ(root()->shownId(), "Save");
    EXPECT_EQ(json::parse(paramsFile())["categories"], GetParam().tree);
    // The save screen it returns to offers the new tree.
    auto* offered = current<SavePhoto>()->findChild<CategoryTree*>();
    EXPECT_EQ(size_t(offered->topLevelItemCount()), GetParam().tree.size());
}

const json ABCD =
    json::array({node("A", json::array({node("B", json::array({leaf("C")})), leaf("D")}))});

// The expected trees fit one rule: a line goes under the nearest earlier line with fewer dashes,
// or to the top level if there is none. In "--A, ---B, -C, D" only B has such a line, A. A line's
// name is whatever follows its leading dashes, spaces included, so " -A" has no dash at all and
// keeps its whole text as the name.
INSTANTIATE_TEST_SUITE_P(
    Table, CategoryText,
    testing::Values(
        ParseCase{"four lines", "A\n-B\n--C\n-D\n", ABCD},
        ParseCase{
            "five lines", "A\n-B\n-B2\n--C\n-D\n",
            json::array({node("A", json::array({leaf("B"), node("B2", json::array({leaf("C")})),
                                                leaf("D")}))})},
        ParseCase{"last line dashed", "Photos\n-Portrait\n-Old\n",
                  json::array({node("Photos", json::array({leaf("Portrait"), leaf("Old")}))})},
        ParseCase{"CR LF", "A\r\n-B\r\n--C\r\n-D\r\n", ABCD},
        ParseCase{"lone CR", "A\r-B\r--C\r-D", ABCD},
        ParseCase{"empty lines", "\n\nA\n\n-B\n--C\n\n\n-D", ABCD},
        ParseCase{"three dashes under no dash", "A\n---B\n-C\n",
                  json::array({node("A", json::array({leaf("B"), leaf("C")}))})},
        ParseCase{"only line feeds", "\n\n\n", json::array()},
        ParseCase{"empty", "", json::array()},
        ParseCase{"leading space", " -A\n-B\n",
                  json::array({node(" -A", json::array({leaf("B")}))})},
        ParseCase{"dashes only", "A\n--\n", json::array({node("A", json::array({leaf("")}))})},
        ParseCase{"spaces kept", "A \n- B\n", json::array({node("A ", json::array({leaf(" B")}))})},
        // Nothing lies above them, so they stand at the top level.
        ParseCase{"leading dashed lines", "--A\n---B\n-C\nD\n",
                  json::array({node("A", json::array({leaf("B")})), leaf("C"), leaf("D")})},
        ParseCase{"a leading line of dashes only names nothing", "--\nA\n-B\n",
                  json::array({node("A", json::array({leaf("B")}))})}),
    PrintedName());

class EditMalformedTree : public CategoryEditor,
                          public testing::WithParamInterface<MalformedTree> {};

TEST_P(EditMalformedTree, ShowsOnlyTheNamedCategoriesAndConfirmKeepsThemAll) {
    // Has to come before open(), which starts the shell and saves the settings: the malformed tree
    // must be in the file by then.
    writeCategories(saveRoot(), GetParam().stored);
    open();
    EXPECT_EQ(textBox()->toPlainText().toStdString(), GetParam().shown);
    press("confirm");
    ASSERT_EQ(root()->shownId(), "Save");
    EXPECT_EQ(shownLines(*current<SavePhoto>()->findChild<CategoryTree*>()), GetParam().shown);
    // Opening the editor again rebuilds the text from the stored tree, which shows that confirm
    // lost none of the named categories.
    root()->showScreen("Edit categories");
    EXPECT_EQ(textBox()->toPlainText().toStdString(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Trees, EditMalformedTree, testing::ValuesIn(MALFORMED_TREES),
                         PrintedName());

// The default tree as the editor gives it back: every leaf with a null list.
json withNullLeaves(json tree) {
    // Works on its own copy, so the caller's tree stays as it was. A missing or non-list
    // "children" becomes null, while an empty list stays an empty list.
    for (json& n : tree) {
        if (n.contains("children") && n["children"].is_array())
            n["children"] = withNullLeaves(n["children"]);
        else
            n["children"] = nullptr;
    }
    return tree;
}

TEST_F(CategoryEditor, TheDefaultTreeComesBackUnchangedWithNullLeaves) {
    open();
    const json before = Config::categories();
    const std::string text = textBox()->toPlainText().toStdString();
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("Bill\n-Taxes\n-Habitation rent\n", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with("-Old\nOther\n")) << text;
    // Default leaves have no "children" key at all, which is why the tree read after confirm is
    // compared with withNullLeaves(before) and not with before itself.
    EXPECT_FALSE(before[0]["children"][0].contains("children"));

    press("confirm");
    EXPECT_EQ(Config::categories(), withNullLeaves(before));
    EXPECT_TRUE(Config::categories()[0]["children"][0]["children"].is_null());
}

TEST_F(CategoryEditor, TextLinesFollowTheTreeInPreOrder) {
    start();
    // Three kinds of childless node side by side: B has an empty list, C a null one and D no key.
    // Each gives just its own line.
    Config::categories(json::array(
        {node("A", json::array({node("B", json::array()), leaf("C")})), {{"text", "D"}}}));
    root()->showScreen("Edit categories");
    EXPECT_EQ(textBox()->toPlainText().toStdString(), "A\n-B\n-C\nD\n");

    // With null in place of a list the editor opens with an empty text.
    Config::categories(nullptr);
    root()->showScreen("Edit categories");
    EXPECT_EQ(textBox()->toPlainText().toStdString(), "");
}

TEST_F(CategoryEditor, BackDropsTheEditAndWritesNothing) {
    open();
    const json before = Config::categories();
    const std::string file = paramsFile();
    // The write time is compared too, because a rewrite with identical content would leave the
    // text check satisfied.
    const auto written = std::filesystem::last_write_time(saveRoot() / "params.json");
    textBox()->setPlainText("Only\n-this\n");
    press("back");
    EXPECT_EQ(root()->shownId(), "Save");
    EXPECT_EQ(Config::categories(), before);
    EXPECT_EQ(paramsFile(), file);
    EXPECT_EQ(std::filesystem::last_write_time(saveRoot() / "params.json"), written);
}

}  // namespace

namespace {

// Counts nested non-empty lists: for ABCD the list holding C gives 1, the one holding B and D
// gives 2, and the top one 3. Each node must have a "children" key, as trees stored by confirm do,
// because reading a missing key of a const json is undefined.
std::size_t treeDepth(const json& nodes) {
    std::size_t deepest = 0;
    for (const json& n : nodes)
        if (n["children"].is_array()) deepest = std::max(deepest, treeDepth(n["children"]));
    return nodes.empty() ? 0 : deepest + 1;
}

TEST_F(CategoryEditor, ATreeTooDeepForTheSettingsFileIsKeptAtTheDepthItCanReadBack) {
    open();
    std::string text;
    // Line i has i dashes, so each category lies under the one before it and the text describes
    // 400 levels.
    for (int i = 0; i < 400; ++i)
        text += std::string(i, '-') + "level" + std::to_string(i) + "\n";
    textBox()->setPlainText(QString::fromStdString(text));
    press("confirm");
    EXPECT_EQ(treeDepth(Config::categories()), EditCategories::MAX_TREE_DEPTH);
    // Copied before the reset, so that the tree read back from the file can be compared with the
    // one confirm stored.
    const json saved = Config::categories();
    Config::resetForTests();  // the next start reads the file again
    EXPECT_EQ(Config::categories(), saved);
}

}  // namespace
