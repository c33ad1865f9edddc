#include "statiques/Config.h"

#include <QtGlobal>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "file/Manager.h"
#include "file/Trace.h"
#include "platform/Deployment.h"

namespace {

using nlohmann::json;

// The tree offered until the user edits it. Leaves carry no "children" key,
// except "Other", whose children are null.
json defaultTree() {
    auto leaves = [](std::initializer_list<const char*> names) {
        json list = json::array();
        for (const char* name : names)
            list.push_back({{"text", name}});
        return list;
    };
    return json::array({
        {{"text", "Bill"},
         {"children", leaves({"Taxes", "Habitation rent", "Electricity", "Gas", "Water", "Phone",
                              "Internet"})}},
        {{"text", "Documents"},
         {"children", leaves({"Identity", "Driving license", "Social security", "RIB"})}},
        {{"text", "Work"},
         {"children",
          leaves({"Work contract", "Pay sheets", "Meetings", "Drafts", "Visit Cards", "Mail"})}},
        {{"text", "Buyings"}, {"children", leaves({"Warranty", "Receipt", "Contract", "Coupon"})}},
        {{"text", "Photos"}, {"children", leaves({"Portrait", "Old"})}},
        {{"text", "Other"}, {"children", nullptr}},
    });
}

// A value read as a condition: null, false, 0 and the empty text are false,
// every list and object is true.
bool truthy(const json& value) {
    switch (value.type()) {
        case json::value_t::boolean:
            return value.get<bool>();
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return value.get<double>() != 0.0;
        case json::value_t::string:
            return !value.get_ref<const std::string&>().empty();
        case json::value_t::array:
        case json::value_t::object:
        case json::value_t::binary:
            return true;
        default:
            return false;
    }
}

json entry(const json& record, const char* key) {
    auto it = record.find(key);
    return it == record.end() ? json() : *it;
}

// A list setting read from the record: the list itself, or nothing (the
// store keeps a list of its own) for a value that reads as false.
std::optional<json> listEntry(const json& record, const char* key) {
    json value = entry(record, key);
    if (value.is_array()) return value;
    if (!truthy(value)) return std::nullopt;
    throw std::runtime_error(std::string("\"") + key + "\" in " + Config::params_file_name +
                             " is not a list");
}

// Far deeper than any category tree, and far from where reading, copying or
// writing the settings back, each a recursion, would run out of stack.
constexpr int MAX_PARAMS_DEPTH = 512;

// Refuses a text that nests deeper than the limit, in one pass over its
// bytes, so that the parser's own recursion is bounded: nothing but a closing
// bracket may stand inside more than MAX_PARAMS_DEPTH open containers.
// Brackets inside strings do not count. Malformed text is left to the parser.
void boundDepth(const Manager::Bytes& bytes) {
    int depth = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t c = bytes[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':') continue;
        if (c == ']' || c == '}') {
            depth = std::max(depth - 1, 0);
            continue;
        }
        if (depth > MAX_PARAMS_DEPTH)
            throw std::runtime_error(Config::params_file_name + " is nested deeper than " +
                                     std::to_string(MAX_PARAMS_DEPTH) + " levels");
        if (c == '[' || c == '{') {
            ++depth;
        } else if (c == '"') {
            for (++i; i < bytes.size() && bytes[i] != '"'; ++i)
                if (bytes[i] == '\\') ++i;
        }
    }
}

json parseBounded(const Manager::Bytes& bytes) {
    boundDepth(bytes);
    return json::parse(bytes.begin(), bytes.end());
}

std::filesystem::path paramsFile() {
    return std::filesystem::path(Config::SAVE_PATH()) / Config::params_file_name;
}

// Written here, so that a settings file kept as a link is written through it.
std::filesystem::path paramsPath() {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(paramsFile(), ec);
    return ec ? paramsFile() : canonical;
}

}  // namespace

Config::Store& Config::store() {
    static Store s;
    return s;
}

void Config::ensureInit() {
    Store& s = store();
    if (s.initialised) return;
    // Set first: initialisation itself uses the public members.
    s.initialised = true;
    initConfig();
}

void Config::resetForTests() {
    Store& s = store();
    const uint64_t next = s.serial + 1;
    s = Store{};
    s.serial = next;
    s.life = next;
}

std::string Config::SAVE_PATH() {
    ensureInit();
#ifdef Q_OS_ANDROID
    return "/sdcard/Scanned";
#else
    return Deployment::current().save_root;
#endif
}

std::string Config::TESSDATA_URL() {
    ensureInit();
    return Deployment::current().tessdata_url;
}

void Config::initConfig() {
    // Saves cut short by a crash left their temporaries; nothing saves yet.
    Manager::removeLeftoverTemporaries(SAVE_PATH());
    std::error_code ec;
    if (std::filesystem::exists(paramsPath(), ec)) {
        read_params();
    } else {
        new_params();
        save_params(true);
    }
    check_tesseract();
}

void Config::read_params() {
    Store& s = store();
    try {
        // Read by its own name, which a failure then names.
        Manager::Bytes bytes = Manager::readFile(paramsFile().string());
        s.params = parseBounded(bytes);
        if (!s.params.is_object())
            throw std::runtime_error(params_file_name + " does not hold a JSON object");
        copy_from_record();
    } catch (const std::exception& e) {
        // The file stays as it is until a setting changes and is written.
        Trace::out(e.what());
        new_params();
    }
}

// In the record's order of settings: on a failure half-way the values copied
// so far go into the fresh record.
void Config::copy_from_record() {
    Store& s = store();
    const json& record = s.params;
    // Moved rather than copied, as a tree can be large: sync_record puts it
    // back before every write.
    const auto tree = s.params.find("categories");
    s.categories_in_record = tree != s.params.end();
    s._categories = s.categories_in_record ? std::move(*tree) : json();
    s._include_date = truthy(entry(record, "include_date"));
    s._share_after_save = truthy(entry(record, "share_after_save"));
    const json name = entry(record, "file_save_name");
    if (name.is_null())
        s._file_save_name.reset();
    else
        s._file_save_name = name.is_string() ? name.get<std::string>() : Trace::text(name);

    std::optional<json> languages = listEntry(record, "ocr_languages");
    s.ocr_languages_in_record = languages.has_value();
    s._ocr_languages.clear();
    // The start-up scan rebuilds this list from the files present; only
    // the codes are worth carrying until then.
    if (languages)
        for (const json& code : *languages)
            if (code.is_string()) s._ocr_languages.push_back(code.get<std::string>());

    std::optional<json> last = listEntry(record, "last_category");
    s._last_category = last ? *last : json::array();
}

void Config::new_params() {
    Store& s = store();
    s.params = json::object();
    s._categories = defaultTree();
    s.categories_in_record = true;
    s.params["include_date"] = s._include_date;
    s.params["share_after_save"] = s._share_after_save;
    if (s._file_save_name) s.params["file_save_name"] = *s._file_save_name;
    s.ocr_languages_in_record = true;
    s.params["last_category"] = s._last_category;
    sync_record();
}

// Puts the live objects that the record shares back under their keys.
void Config::sync_record() {
    Store& s = store();
    if (s.categories_in_record) s.params["categories"] = s._categories;
    if (s.ocr_languages_in_record) s.params["ocr_languages"] = s._ocr_languages;
}

void Config::save_params(bool force) {
    ensureInit();
    Store& s = store();
    if (!s.is_modified && !force) return;
    try {
        sync_record();
        const std::string text = s.params.dump(-1, ' ', false, json::error_handler_t::replace);
        Manager::saveFile(Manager::Bytes(text.begin(), text.end()), paramsPath().string(), true);
        s.is_modified = false;
    } catch (const std::exception& e) {
        Trace::out(e.what());
        Trace::out("Can't save config file");
        s.is_modified = true;
    }
}

nlohmann::json& Config::categories() {
    ensureInit();
    return store()._categories;
}

void Config::categories(nlohmann::json tree) {
    ensureInit();
    Store& s = store();
    s.is_modified = true;
    s._categories = std::move(tree);
    s.categories_in_record = true;
}

std::vector<const nlohmann::json*> Config::category_nodes(const nlohmann::json& nodes) {
    std::vector<const json*> named;
    if (!nodes.is_array()) return named;
    for (const json& node : nodes) {
        if (!node.is_object()) continue;
        auto text = node.find("text");
        if (text != node.end() && text->is_string()) named.push_back(&node);
    }
    return named;
}

std::vector<const nlohmann::json*> Config::sub_categories(const nlohmann::json& node) {
    auto children = node.find("children");  // end() too for a node that is not an object
    return children != node.end() ? category_nodes(*children) : std::vector<const json*>();
}

bool Config::include_date() {
    ensureInit();
    return store()._include_date;
}

void Config::include_date(bool value) {
    ensureInit();
    Store& s = store();
    s.is_modified = true;
    s._include_date = value;
    s.params["include_date"] = value;
}

std::string Config::file_save_name() {
    ensureInit();
    return store()._file_save_name.value_or("");
}

void Config::file_save_name(const std::string& value) {
    ensureInit();
    Store& s = store();
    s.is_modified = true;
    s._file_save_name = value;
    s.params["file_save_name"] = value;
}

std::vector<std::string>& Config::ocr_languages() {
    ensureInit();
    return store()._ocr_languages;
}

void Config::ocr_languages(const std::vector<std::string>& codes) {
    ensureInit();
    Store& s = store();
    s.is_modified = true;
    // Assigned, not replaced: the list handed out by the getter stays live.
    s._ocr_languages = codes;
    s.ocr_languages_in_record = true;
}

bool Config::share_after_save() {
    ensureInit();
    return store()._share_after_save;
}

void Config::share_after_save(bool value) {
    ensureInit();
    Store& s = store();
    s.is_modified = true;
    s._share_after_save = value;
    s.params["share_after_save"] = value;
}

nlohmann::json Config::last_category() {
    ensureInit();
    return store()._last_category;
}

void Config::last_category(nlohmann::json list) {
    ensureInit();
    Store& s = store();
    s.is_modified = true;
    s._last_category = std::move(list);
    s.params["last_category"] = s._last_category;
}
