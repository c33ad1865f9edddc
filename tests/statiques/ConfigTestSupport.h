#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Deployment.h"
#include "statiques/Config.h"
#include "support/TestSupport.h"

// The settings store's tests: one Qt application for the program, and one
// log file, since the debug log binds its file at its first use in a thread;
// each case reads what it appended.
class ConfigTestEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "orlavine-config-test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        DeploymentSettings settings = Deployment::current();
        settings.trace_file = logFile().string();
        Deployment::set(settings);
    }
    void TearDown() override { app.reset(); }
    static std::filesystem::path logFile() { return logDir / "trace.log"; }

  private:
    static inline TempDir logDir;
    std::unique_ptr<QCoreApplication> app;
};

inline const auto* const configTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new ConfigTestEnvironment);

// Each case starts the store afresh on a save root of its own.
class ConfigTestBase : public ::testing::Test {
  protected:
    void SetUp() override {
        DeploymentSettings settings = Deployment::current();
        settings.save_root = root().string();
        adjust(settings);
        Deployment::set(settings);
        Config::resetForTests();
        logStart = readText(ConfigTestEnvironment::logFile()).size();
    }
    void TearDown() override { Config::resetForTests(); }
    virtual void adjust(DeploymentSettings&) {}

    std::filesystem::path root() const { return dir / "Scanned"; }
    static void put(const std::filesystem::path& file, const std::string& content) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    std::string newLog() const {
        return readText(ConfigTestEnvironment::logFile()).substr(logStart);
    }
    bool logged(const std::string& text) const { return newLog().find(text) != std::string::npos; }

    TempDir dir;
    std::size_t logStart = 0;
};
