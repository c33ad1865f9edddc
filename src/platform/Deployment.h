#pragma once

#include <filesystem>
#include <string>

// Values that change from one deployment to the next, each with its default.
struct DeploymentSettings {
    std::string trace_file;      // the debug log, in the app's data folder
    std::string racine_desktop;  // the file browser's root on a desktop system
    std::string pdf_producer;
    std::string pdf_creator;
    std::string tessdata_url;  // base address ending in "/"
    std::string tracking_id;
    std::string collect_url;  // path "/collect"
    std::string help_paypal_url;
    std::string help_twitter_url;
    std::string help_facebook_url;
    std::string help_feedback_url;
    std::string help_google_plus_url;
    std::string save_root;     // the save root on a desktop system
    std::string camera_image;  // the still picture served where no camera exists
    std::string camera_still;  // "true": the still picture even where a camera exists
    std::string window_size;   // the desktop window, "WIDTHxHEIGHT" logical pixels
    // What the desktop's permission service answers, as the phone's would: a
    // state of 2 or 3 is "not granted", a request answer of 1 is "granted".
    std::string permission_storage_state;
    std::string permission_camera_state;
    std::string permission_storage_request;
    std::string permission_camera_request;
};

// Process-wide settings: the defaults, overridden by an optional JSON file
// "orlavine.json" (an object with the field names above) in the folder the
// app gives at start. Read by both execution contexts, so every read is a copy.
class Deployment {
  public:
    static DeploymentSettings defaults();
    static DeploymentSettings current();
    static void set(const DeploymentSettings& settings);
    // Reads folder/orlavine.json when it exists; unknown keys are ignored and a
    // file that is not valid JSON, not a JSON object or not a regular file (a
    // link to one is followed) leaves the defaults (and is reported on
    // standard error). A save_root that is not an absolute path leaves the
    // default (also reported). racine_desktop, when the file does not set it,
    // follows save_root. Returns the settings now in force.
    static DeploymentSettings load(const std::filesystem::path& folder);
};
