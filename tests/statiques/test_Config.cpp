/*
 * Checks how the settings store reads, keeps and writes params.json, comparing the file on disk
 * with what the getters return. A case puts a file in its own save root, or leaves the root
 * absent, then makes a first call to Config, which reads the file; the file therefore has to be in
 * place before that call. Setters mark the store as changed, and save_params writes only when such
 * a mark is pending, so many cases delete the file or compare its raw text to tell whether a write
 * took place.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "statiques/ConfigTestSupport.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The top-level "Other" has a null "children" while the second-level entries have no such key.
// JSON equality tells null from missing, so comparing with this tree also checks that difference.
const json DEFAULT_TREE = json::parse(R"([
  {"text":"Bill","children":[{"text":"Taxes"},{"text":"Habitation rent"},{"text":"Electricity"},
    {"text":"Gas"},{"text":"Water"},{"text":"Phone"},{"text":"Internet"}]},
  {"text":"Documents","children":[{"text":"Identity"},{"text":"Driving license"},
    {"text":"Social security"},{"text":"RIB"}]},
  {"text":"Work","children":[{"text":"Work contract"},{"text":"Pay sheets"},{"text":"Meetings"},
    {"text":"Drafts"},{"text":"Visit Cards"},{"text":"Mail"}]},
  {"text":"Buyings","children":[{"text":"Warranty"},{"text":"Receipt"},{"text":"Contract"},
    {"text":"Coupon"}]},
  {"text":"Photos","children":[{"text":"Portrait"},{"text":"Old"}]},
  {"text":"Other","children":null}
])");

class ConfigTest : public ConfigTestBase {
  protected:
    fs::path paramsFile() const { return root() / "params.json"; }
    void writeParams(const std::string& text) const { put(paramsFile(), text); }
    std::string fileText() const { return readText(paramsFile()); }
    json fileJson() const { return json::parse(fileText()); }
    // The first use of the store, as the file browser makes it at start-up.
    static void start() { Config::SAVE_PATH(); }
};

TEST_F(ConfigTest, FirstStartWritesTheDefaultsCompactAndMakesTheFolder) {
    // SetUp only names the save root, so the folder has to be created by the store itself.
    ASSERT_FALSE(fs::exists(root()));
    EXPECT_EQ(Config::SAVE_PATH(), root().string());

    ASSERT_TRUE(fs::exists(paramsFile()));
    const json expected = {{"categories", DEFAULT_TREE},     {"include_date", true},
                           {"share_after_save", false},      {"file_save_name", "new_document"},
                           {"ocr_languages", json::array()}, {"last_category", json::array()}};
    EXPECT_EQ(fileJson(), expected);
    // Parsing and dumping again gives sorted keys and no spaces, so equal text proves that the
    // file has both.
    EXPECT_EQ(fileText(), fileJson().dump()) << "written with no white space";
    EXPECT_EQ(Config::categories(), DEFAULT_TREE);
    EXPECT_TRUE(Config::categories()[5].contains("children")) << "Other's children are null";
    EXPECT_FALSE(Config::categories()[0]["children"][0].contains("children"));

    // The forced write left the store clean.
    fs::remove(paramsFile());
    Config::save_params();
    EXPECT_FALSE(fs::exists(paramsFile()));
}

// One params.json text with the settings the store must report after reading it.
struct ReadCase {
    const char* name;
    std::string file;
    bool include_date;
    std::string file_save_name;
    json categories;     // null: no tree
    const char* logged;  // a failure's message, or nullptr
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class ConfigReadTest : public ConfigTest, public ::testing::WithParamInterface<ReadCase> {};

// Reads a file through the first use of the store, checks three settings, then saves. Even where
// the defaults replaced bad content, reading marks nothing as changed, so a faulty file stays on
// disk for the user to mend.
TEST_P(ConfigReadTest, ReadsTheFileAndLeavesItUntouched) {
    const ReadCase& c = GetParam();
    writeParams(c.file);
    start();

    EXPECT_EQ(Config::include_date(), c.include_date);
    EXPECT_EQ(Config::file_save_name(), c.file_save_name);
    EXPECT_EQ(Config::categories(), c.categories);
    // A null message only skips this check; it does not assert that the log stayed empty.
    if (c.logged) {
        EXPECT_TRUE(logged(c.logged)) << newLog();
    }
    // Nothing changed, so a screen change writes nothing either.
    Config::save_params();
    // Raw text is compared, not parsed JSON, because a rewrite could change key order, spacing or
    // escapes and still parse as equal.
    EXPECT_EQ(fileText(), c.file);
}

// A missing key and a failed read give different results. With valid JSON, a missing include_date
// reads as false and a missing name as empty, whereas unreadable content gives true and
// "new_document". A list of the wrong type fails midway: the date and name already copied stay,
// but the tree becomes the default one, even where the file held an empty list. In the bracket
// case the text also holds an escaped quote, so a depth count that ended the text there would
// wrongly count the 1000 brackets after it.
INSTANTIATE_TEST_SUITE_P(
    StartUp, ConfigReadTest,
    ::testing::Values(
        ReadCase{"NoIncludeDateMeansNoDate",
                 R"({"categories":[{"text":"A"}],"file_save_name":"n"})", false, "n",
                 json::parse(R"([{"text":"A"}])"), nullptr},
        ReadCase{"NoFileSaveNameLeavesNoName", R"({"include_date":true,"categories":[]})", true, "",
                 json::array(), nullptr},
        ReadCase{"NoCategoriesLeavesNoTree", R"({"include_date":true,"file_save_name":"n"})", true,
                 "n", nullptr, nullptr},
        ReadCase{
            "AnyKeyOrderEscapedOrRawText",
            R"({"file_save_name":"Fran\u00e7ais","categories":[{"children":[{"text":"été"}],"text":"Été"}],"include_date":1})",
            true, "Français",
            json::parse(R"([{"text":"\u00c9t\u00e9","children":[{"text":"été"}]}])"), nullptr},
        ReadCase{"NotJsonGivesTheDefaults", "{\"include_date\":false,", true, "new_document",
                 DEFAULT_TREE, "parse error"},
        ReadCase{"NotAnObjectGivesTheDefaults", "42", true, "new_document", DEFAULT_TREE,
                 "does not hold a JSON object"},
        ReadCase{"NotUtf8GivesTheDefaults", "{\"file_save_name\":\"\xff\"}", true, "new_document",
                 DEFAULT_TREE, "parse error"},
        // The settings copied before the failure are kept; the tree is new.
        ReadCase{
            "LanguagesNotAListKeepTheSettingsReadBefore",
            R"({"include_date":false,"file_save_name":"kept","categories":[],"ocr_languages":"eng"})",
            false, "kept", DEFAULT_TREE, "\\\"ocr_languages\\\" in params.json is not a list"},
        // Read, copied or written back, so deep a tree would overflow the stack.
        ReadCase{"NestedTooDeepGivesTheDefaults",
                 R"({"include_date":false,"categories":)" + std::string(100000, '[') +
                     std::string(100000, ']') + "}",
                 true, "new_document", DEFAULT_TREE, "nested deeper than"},
        // The depth is that of the containers, not of brackets in a text.
        ReadCase{"BracketsInsideATextDoNotCount",
                 R"({"include_date":false,"file_save_name":"[\"[)" + std::string(1000, '[') +
                     R"(","categories":[]})",
                 false, "[\"[" + std::string(1000, '['), json::array(), nullptr},
        ReadCase{"LastCategoryNotAList", R"({"file_save_name":"kept","last_category":{"a":1}})",
                 false, "kept", DEFAULT_TREE,
                 "\\\"last_category\\\" in params.json is not a list"}),
    PrintedName());

// The first use of the store is the start of the app: nothing saves yet, so
// temporaries of ended processes are what crashed saves left behind.
TEST_F(ConfigTest, StartUpRemovesTheTemporariesOfSavesCutShort) {
    const std::string leftover = ".orlavine-2147483647-0badcafe.tmp";
    // One leftover lies in the root and one in a category folder, so the sweep has to go into
    // subfolders, while the real PDF beside it must stay.
    put(root() / leftover, "half a pdf");
    put(root() / "Bill" / leftover, "half a pdf");
    put(root() / "Bill" / "bill.pdf", "a pdf");
    start();
    EXPECT_FALSE(fs::exists(root() / leftover));
    EXPECT_FALSE(fs::exists(root() / "Bill" / leftover));
    EXPECT_TRUE(fs::exists(root() / "Bill" / "bill.pdf"));
    EXPECT_TRUE(logged("removed the leftover")) << newLog();
}

// After a failed parse the defaults live in memory only. The first save finds no mark and leaves
// the bad text; the setter then adds one, and the next save writes the full set of settings over
// it.
TEST_F(ConfigTest, AFileThatIsNotJsonIsReplacedOnlyOnceASettingChanges) {
    writeParams("not json");
    start();
    Config::save_params();
    EXPECT_EQ(fileText(), "not json");

    Config::file_save_name("scan");
    Config::save_params();
    json expected = {{"categories", DEFAULT_TREE},     {"include_date", true},
                     {"share_after_save", false},      {"file_save_name", "scan"},
                     {"ocr_languages", json::array()}, {"last_category", json::array()}};
    EXPECT_EQ(fileJson(), expected);
}

// The list handed out for a null or missing key can be used, but it is not part of what gets
// written: "eng" is pushed and seen by the next getter, yet the file keeps its null or its missing
// key. A last_category of 0 likewise reads as an empty list and is written back as 0.
TEST_F(ConfigTest, LanguagesNullOrMissingUseAListOfTheStoresOwn) {
    for (const char* file : {R"({"ocr_languages":null,"last_category":0})", R"({})"}) {
        SCOPED_TRACE(file);
        // Without this reset the second round would still hold the settings read from the first
        // file.
        Config::resetForTests();
        writeParams(file);
        const json before = json::parse(file);

        Config::ocr_languages().push_back("eng");
        EXPECT_EQ(Config::ocr_languages(), std::vector<std::string>{"eng"});
        EXPECT_EQ(Config::last_category(), json::array());
        // The push marks nothing, so a setter is needed to make the save write at all.
        Config::include_date(true);
        Config::save_params();

        const json after = fileJson();
        // The value() calls below give null for a missing key as well as for a stored null, so
        // presence is compared separately.
        EXPECT_EQ(after.contains("ocr_languages"), before.contains("ocr_languages"));
        EXPECT_EQ(after.value("ocr_languages", json()), before.value("ocr_languages", json()));
        EXPECT_EQ(after.value("last_category", json()), before.value("last_category", json()));
    }
}

TEST_F(ConfigTest, UnknownKeysSurviveAWrite) {
    writeParams(R"({"theme":{"dark":[1,2.5,null]},"note":"déjà","include_date":false})");
    // A setter is the first use here, so it has to load the file before changing the name, or the
    // unknown keys would be lost at the write.
    Config::file_save_name("n");
    Config::save_params();

    const json file = fileJson();
    EXPECT_EQ(file["theme"], json::parse(R"({"dark":[1,2.5,null]})"));
    EXPECT_EQ(file["note"], "déjà");
    EXPECT_EQ(file["include_date"], false);
    EXPECT_EQ(file["file_save_name"], "n");
}

// Setters do not compare old and new values: each call marks the store, even with the value it
// already holds.
TEST_F(ConfigTest, ASetterGivenTheValueHeldStillWritesAtTheNextScreenChange) {
    const std::pair<const char*, std::function<void()>> setters[] = {
        {"categories", [] { Config::categories(Config::categories()); }},
        {"include_date", [] { Config::include_date(Config::include_date()); }},
        {"file_save_name", [] { Config::file_save_name(Config::file_save_name()); }},
        {"ocr_languages", [] { Config::ocr_languages(Config::ocr_languages()); }},
        {"share_after_save", [] { Config::share_after_save(Config::share_after_save()); }},
        {"last_category", [] { Config::last_category(Config::last_category()); }},
    };
    // The first use writes the defaults by itself, which has to be over before the loop starts
    // deleting the file and watching for writes.
    start();
    for (const auto& [name, setter] : setters) {
        SCOPED_TRACE(name);
        fs::remove(paramsFile());
        // This save must write nothing, which shows that the previous setter's mark was cleared by
        // its own save.
        Config::save_params();
        EXPECT_FALSE(fs::exists(paramsFile()));
        setter();
        Config::save_params();
        EXPECT_TRUE(fs::exists(paramsFile()));
    }
}

TEST_F(ConfigTest, TheLiveTreeAndLanguageListReachTheFileTheLastCategoryCopyDoesNot) {
    // This first call also writes the default file, before the push. That is why the file can be
    // read below and still holds the default tree.
    Config::categories().push_back({{"text", "Taxis"}});
    Config::ocr_languages().push_back("fra");
    // This is a value of the test's own, so the push below cannot reach the store.
    json last = Config::last_category();
    last.push_back("Bill");

    Config::save_params();
    EXPECT_EQ(fileJson()["categories"], DEFAULT_TREE) << "changes in place mark nothing";

    // One mark is enough for the whole store: the write it allows also carries the earlier changes
    // made in place to the tree and the languages.
    Config::share_after_save(true);
    Config::save_params();
    const json file = fileJson();
    EXPECT_EQ(file["categories"].back(), json({{"text", "Taxis"}}));
    EXPECT_EQ(file["ocr_languages"], json({"fra"}));
    EXPECT_EQ(file["last_category"], json::array());
    EXPECT_EQ(file["share_after_save"], true);
}

// Null children given to the setter are kept as they are, neither dropped nor turned into an empty
// list.
TEST_F(ConfigTest, AnEditedTreeIsWrittenWithNullChildrenOnItsLeaves) {
    start();
    Config::categories(json::parse(R"([{"text":"A","children":[{"text":"B","children":null}]}])"));
    Config::save_params();
    EXPECT_EQ(fileJson()["categories"],
              json::parse(R"([{"text":"A","children":[{"text":"B","children":null}]}])"));
}

TEST_F(ConfigTest, AFailedWriteIsLoggedAndRetriedAtTheNextScreenChange) {
    // A file where the save root should be: the folder cannot be made.
    fs::create_directories(dir.path());
    std::ofstream(root()) << "in the way";
    start();

    std::vector<std::string> lines;
    std::istringstream log(newLog());
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    const auto failure = std::find(lines.begin(), lines.end(), "\"Can't save config file\"");
    ASSERT_NE(failure, lines.end()) << newLog();
    // The check also protects the next line, which reads the element before the match and would be
    // out of bounds at the first line.
    ASSERT_NE(failure, lines.begin()) << "the failure's own message comes first";
    EXPECT_NE(failure[-1].find("Scanned"), std::string::npos) << failure[-1];

    // With the obstacle gone and no setter called, the save writes only because the failed write
    // left its mark pending.
    fs::remove(root());
    Config::save_params();
    ASSERT_TRUE(fs::exists(paramsFile()));
    EXPECT_EQ(fileJson()["categories"], DEFAULT_TREE);
}

}  // namespace
