#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// The settings store: the app's constants, the user settings kept in
// "params.json" directly under the save root, the category tree, and the
// queue that downloads and removes the OCR language data in "tessdata".
//
// Interface thread only. The store initialises itself once, at the first use
// of SAVE_PATH or of any other function here: it loads "params.json" (or
// writes the defaults when it is missing) and rebuilds the list of installed
// OCR languages from the files present. A setter only marks the store
// modified; save_params, called at every screen change, writes the file.
class Config {
  public:
    // The save root: "/sdcard/Scanned" on a phone, the deployment's save_root
    // on a desktop system.
    static std::string SAVE_PATH();
    // Base address of the language data, ending in "/".
    static std::string TESSDATA_URL();

    static inline const std::string params_file_name = "params.json";
    static inline const std::string VERSION = "0.4.1";
    static constexpr bool PRO_VERSION = false;
    static inline const std::vector<std::string> platforms = {"Play.Google", "Opera",   "Yandex",
                                                              "Amazon",      "GetJar",  "Wandouija",
                                                              "1Mobile",     "AptOide", "SlideMe"};
    static constexpr int platform_idx = 0;
    static inline const std::string PLATFORM = platforms[platform_idx];
    // Appended to the OCR character whitelist (UTF-8; the raised two is two bytes).
    static inline const std::string PONCTUATION = ".+-*/\\\"(){}=`'#~\u00B2!?;,@";

    // Palette, 0xRRGGBB.
    static constexpr uint32_t COLOR_BACKGROUND = 0x9EC5E0;
    static constexpr uint32_t COLOR_TXT_DARK = 0x0C2936;
    static constexpr uint32_t COLOR_TXT_LIGHT = 0xE2F2FC;
    static constexpr uint32_t COLOR_ICONE = 0x06AAA6;
    static constexpr uint32_t COLOR_BACKGROUND_2 = 0xF5F9FC;

    // The six settings. Every setter marks the store modified, even when the
    // value does not change. The getters of categories and ocr_languages hand
    // out the live objects: changes made in place reach the file at the next
    // write, without marking the store modified.

    // An array of nodes {"text": name, "children": array, null or absent};
    // null when the settings file held no tree.
    static nlohmann::json& categories();
    static void categories(nlohmann::json tree);
    // The categories among a list of nodes, in order, as every screen offers
    // them: a node that is not an object with a text "text" names no category
    // and is passed over with the nodes beneath it, so that a hand-edited
    // file cannot break the tree. Anything but a list holds none.
    static std::vector<const nlohmann::json*> category_nodes(const nlohmann::json& nodes);
    // The categories among a category node's children.
    static std::vector<const nlohmann::json*> sub_categories(const nlohmann::json& node);
    static bool include_date();
    static void include_date(bool value);
    // Empty when the settings file held no name.
    static std::string file_save_name();
    static void file_save_name(const std::string& value);
    // Codes of the installed OCR languages, and of the one being downloaded.
    static std::vector<std::string>& ocr_languages();
    static void ocr_languages(const std::vector<std::string>& codes);
    static bool share_after_save();
    static void share_after_save(bool value);
    // A copy: changing it does not change the store.
    static nlohmann::json last_category();
    static void last_category(nlohmann::json list);

    // Writes "params.json" when a setting changed since the last write, or
    // when forced. A failed write is logged and leaves the store modified, so
    // the next call tries again.
    static void save_params(bool force = false);

    // Queues language codes for download, last queued first, one download at
    // a time; a code joins ocr_languages when its download starts. A download
    // that fails, or whose file is not language data, is deleted and its code
    // taken out again. Codes that are not in the language table are ignored.
    static void download_packages(const std::vector<std::string>& codes);
    // Deletes the installed data file of each code that has one and takes
    // the code out of ocr_languages. Codes not in the table are ignored.
    static void remove_packages(const std::vector<std::string>& codes);

    // For tests: forgets every setting and the queue, so that the next use
    // initialises the store again from the current deployment settings.
    // Notices of a download or a timer started before are ignored from now on.
    static void resetForTests();

  private:
    struct Store {
        bool initialised = false;
        // The settings record, written whole by save_params. The shared
        // entries below are put back into it just before each write.
        nlohmann::json params = nlohmann::json::object();
        nlohmann::json _categories;  // null: no tree
        bool categories_in_record = false;
        bool _include_date = true;
        bool _share_after_save = false;
        std::optional<std::string> _file_save_name = "new_document";
        std::vector<std::string> _ocr_languages;
        // False while the file's entry was missing or null: the list is then
        // the store's own and the entry is written back as it was.
        bool ocr_languages_in_record = false;
        nlohmann::json _last_category = nlohmann::json::array();
        bool is_modified = false;

        std::vector<std::string> languages_downloading;
        bool is_downloading = false;
        // Notices count only for the current download and the current store
        // life; both are numbers taken from `serial`, which survives resets.
        uint64_t active_download = 0;
        uint64_t life = 0;
        uint64_t serial = 0;
    };
    static Store& store();
    static void ensureInit();

    static void initConfig();
    static void read_params();
    static void copy_from_record();
    static void new_params();
    static void sync_record();

    static void check_tesseract();
    static void find_leftovers();
    static void resume_leftover(const std::string& code, std::uintmax_t size);
    static void download_next_package();
    static void download_tesseract_package(const std::string& code);
    static void finish_download(const std::string& code);
    static void fail_download(const std::string& code, const std::string& message);
};
