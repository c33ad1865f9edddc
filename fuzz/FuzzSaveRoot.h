#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Deployment.h"

// The save root and the debug log of a fuzz run in a folder of their own,
// gone with the run, and the Qt application object (App) the app's code needs.
template <class App>
struct FuzzSaveRoot {
    std::filesystem::path folder;
    int argc = 1;
    char name[16] = "orlavine-fuzz";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<App> app;

    explicit FuzzSaveRoot(const std::string& what)
        : folder(std::filesystem::temp_directory_path() /
                 ("orlavine-fuzz-" + what + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(root());
        DeploymentSettings settings = Deployment::current();
        settings.save_root = root().string();
        settings.trace_file = (folder / "trace.log").string();
        Deployment::set(settings);
        if (!App::instance()) app = std::make_unique<App>(argc, argv);
    }
    ~FuzzSaveRoot() {
        app.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path root() const { return folder / "Scanned"; }
};
