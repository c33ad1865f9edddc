#include "platform/Deployment.h"

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "file/Manager.h"

namespace {

std::mutex settingsMutex;

std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
}

// XDG folders, falling back on their documented defaults.
std::filesystem::path xdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value && *value ? std::filesystem::path(value) : homeFolder() / fallback;
}

std::filesystem::path documentsFolder() {
    const char* value = std::getenv("XDG_DOCUMENTS_DIR");
    if (value && *value) return value;
    return homeFolder() / "Documents";
}

DeploymentSettings& stored() {
    static DeploymentSettings settings = Deployment::defaults();
    return settings;
}

// clang-format off
#define ORLAVINE_DEPLOYMENT_FIELDS(X) \
    X(trace_file) \
    X(racine_desktop) \
    X(pdf_producer) \
    X(pdf_creator) \
    X(tessdata_url) \
    X(tracking_id) \
    X(collect_url) \
    X(help_paypal_url) \
    X(help_twitter_url) \
    X(help_facebook_url) \
    X(help_feedback_url) \
    X(help_google_plus_url) \
    X(save_root) \
    X(camera_image) \
    X(camera_still) \
    X(window_size) \
    X(permission_storage_state) \
    X(permission_camera_state) \
    X(permission_storage_request) \
    X(permission_camera_request) \
    /* one field per line */
// clang-format on

}  // namespace

DeploymentSettings Deployment::defaults() {
    // The store page as another link's query value: only the scheme's colon is encoded.
    const std::string storeInQuery = "https%3A//play.google.com/store/apps/details?id=air.Orlavine";
    DeploymentSettings s;
    s.trace_file = (xdgFolder("XDG_DATA_HOME", ".local/share") / "Orlavine" / "trace.log").string();
    s.save_root = (documentsFolder() / "Scanned").string();
    s.racine_desktop = s.save_root;
    s.pdf_producer = "Orlavine PDF writer 0.4.1";
    s.pdf_creator = "https://orlavine.app";
    s.tessdata_url = "https://raw.githubusercontent.com/tesseract-ocr/tessdata/master/";
    s.tracking_id = "UA-00000000-1";
    s.collect_url = "https://www.google-analytics.com/collect";
    s.help_paypal_url = "https://www.paypal.com/donate/?hosted_button_id=ORLAVINE";
    s.help_twitter_url =
        "https://twitter.com/home/?status=Orlavine turns a photo of a page into a clean PDF: " +
        storeInQuery + ". @orlavine";
    s.help_facebook_url = "https://www.facebook.com/sharer/sharer.php?u=" + storeInQuery;
    s.help_feedback_url = "https://forms.gle/orlavine-feedback";
    s.help_google_plus_url = "https://plus.google.com/share?url=" + storeInQuery;
    s.camera_image = ":/assets/sample_page.jpg";
    s.camera_still = "false";
    s.window_size = "540x960";
    // A desktop has no runtime permissions: both are granted.
    s.permission_storage_state = "0";
    s.permission_camera_state = "0";
    s.permission_storage_request = "1";
    s.permission_camera_request = "1";
    return s;
}

DeploymentSettings Deployment::current() {
    std::lock_guard lock(settingsMutex);
    return stored();
}

void Deployment::set(const DeploymentSettings& settings) {
    std::lock_guard lock(settingsMutex);
    stored() = settings;
}

namespace {

// The settings object in file, or nothing, with the reason on standard error.
// A missing file is no fault; anything that is not a regular file is not
// read, so that a named pipe cannot hold up the start nor a folder end it.
std::optional<nlohmann::json> readObject(const std::filesystem::path& file) {
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) return std::nullopt;
    try {
        const Manager::Bytes bytes = Manager::readFile(file.string());
        nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end());
        if (json.is_object()) return json;
        std::cerr << file.string() << " is not a JSON object; using the defaults\n";
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's text after its "[json.exception...] " tag: position and reason.
        const std::string what = e.what();
        const std::size_t tag = what.find("] ");
        std::cerr << file.string() << " is not valid JSON ("
                  << (tag == std::string::npos ? what : what.substr(tag + 2))
                  << "); using the defaults\n";
    } catch (const std::exception& e) {
        std::cerr << e.what() << "; using the defaults\n";
    }
    return std::nullopt;
}

}  // namespace

DeploymentSettings Deployment::load(const std::filesystem::path& folder) {
    DeploymentSettings settings = defaults();
    if (const std::optional<nlohmann::json> json = readObject(folder / "orlavine.json")) {
#define ORLAVINE_READ_FIELD(name)                                          \
    if (auto it = json->find(#name); it != json->end() && it->is_string()) \
        settings.name = it->get<std::string>();
        ORLAVINE_DEPLOYMENT_FIELDS(ORLAVINE_READ_FIELD)
#undef ORLAVINE_READ_FIELD
        // A relative root would put settings and documents wherever the
        // program happens to start, and no save would land inside it.
        if (!std::filesystem::path(settings.save_root).is_absolute()) {
            std::cerr << "orlavine.json: save_root \"" << settings.save_root
                      << "\" is not an absolute path; using " << defaults().save_root << "\n";
            settings.save_root = defaults().save_root;
        }
        // The browsing root follows the save root unless it is set itself,
        // so settings, documents and browser stay in one tree.
        if (auto it = json->find("racine_desktop"); it == json->end() || !it->is_string())
            settings.racine_desktop = settings.save_root;
    }
    set(settings);
    return settings;
}
