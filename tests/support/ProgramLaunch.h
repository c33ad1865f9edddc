#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <filesystem>

// Starts the built program as a user starts it, from workingFolder, with every
// folder it uses (config, data, runtime) under `account`, so that copies of
// tests running side by side never share a config folder. Include it only
// from a test that starts the program (ORLAVINE_APP).
inline bool launchProgram(QProcess& process, const std::filesystem::path& account,
                          const std::filesystem::path& workingFolder,
                          const std::filesystem::path& configHome = "config") {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(account.string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((account / configHome).string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((account / "data").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(account.string()));
    env.remove("XDG_DOCUMENTS_DIR");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    std::filesystem::create_directories(workingFolder);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(workingFolder.string()));
    process.start(ORLAVINE_APP, {});
    return process.waitForStarted(5000);
}

// The debug log of the program started in `account`.
inline std::filesystem::path programTraceLog(const std::filesystem::path& account) {
    return account / "data" / "Orlavine" / "trace.log";
}
