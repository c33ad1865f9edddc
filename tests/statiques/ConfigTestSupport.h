#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Deployment.h"
#include "statiques/Config.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

// The settings store's tests share the program's log; each case reads what it
// appended.
inline const std::filesystem::path& CONFIG_LOG = logToTempFolder();

// Each case starts the store afresh on a save root of its own.
class ConfigTestBase : public ::testing::Test {
  protected:
    void SetUp() override {
        DeploymentSettings settings = Deployment::current();
        settings.save_root = root().string();
        adjust(settings);
        Deployment::set(settings);
        Config::resetForTests();
        caseLog = LogSince();
    }
    void TearDown() override { Config::resetForTests(); }
    virtual void adjust(DeploymentSettings&) {}

    std::filesystem::path root() const { return dir / "Scanned"; }
    static void put(const std::filesystem::path& file, const std::string& content) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    std::string newLog() const { return caseLog.text(); }
    bool logged(const std::string& text) const { return newLog().find(text) != std::string::npos; }

    TempDir dir;
    LogSince caseLog;
};
