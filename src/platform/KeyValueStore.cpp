/*
 * Keeps named sets of text values in memory and writes them to INI files on request. Opening a
 * store turns its name into a path under the current folder and loads that file once; reads and
 * changes then touch only the map. Nothing reaches the disk until flush, which tests the folder,
 * the free space and the file in turn and stops at the first failure.
 */
#include "platform/KeyValueStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>

#include "file/Manager.h"
#include "file/Trace.h"

namespace {

QString& folderOverride() {
    static QString folder;
    return folder;
}

// Why the store's file is not one to read or write: a named pipe would hold
// up the start and a device would be replaced by a plain file.
std::optional<std::string> notAFile(const QString& file) {
    return Manager::whyNotARegularFile(QFile::encodeName(file).toStdString());
}

QString settingsError(QSettings::Status status) {
    return status == QSettings::AccessError ? "the file could not be written"
                                            : "the file is not a valid settings file";
}

}  // namespace

QString KeyValueStore::folder() {
    if (!folderOverride().isEmpty()) return folderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

// Affects stores opened afterwards; one already open keeps the path it was given.
void KeyValueStore::setFolder(const QString& folder) {
    folderOverride() = folder;
}

std::unique_ptr<KeyValueStore> KeyValueStore::open(const QString& name) {
    return std::make_unique<KeyValueStore>(name, QDir(folder()).filePath(name + ".ini"));
}

KeyValueStore::KeyValueStore(QString name, QString file)
    : name_(std::move(name)), file_(std::move(file)) {
    // A first run has no file yet, which is normal and gives an empty store without a log line.
    if (file_.isEmpty() || !QFileInfo::exists(file_)) return;
    if (const auto why = notAFile(file_)) {
        Trace::out("the store " + name_.toStdString() + " is not read: " + *why);
        return;
    }
    const QSettings settings(file_, QSettings::IniFormat);
    for (const QString& key : settings.allKeys())
        values_[key] = settings.value(key).toString();
}

KeyValueStore::FlushResult KeyValueStore::flush(qint64 minDiskSpace) {
    const QString dir = QFileInfo(file_).absolutePath();
    if (!QDir().mkpath(dir)) return {Flush::Failed, "the folder " + dir + " could not be made"};
    // The folder is made first because the free space is asked of an existing path.
    const QStorageInfo storage(dir);
    // If the volume cannot be queried, the space check is skipped rather than failing the write.
    // Exactly minDiskSpace bytes free is enough.
    if (storage.isValid() && storage.bytesAvailable() < minDiskSpace)
        return {Flush::Failed,
                "less than " + QString::number(minDiskSpace) + " bytes free in " + dir};
    if (const auto why = notAFile(file_)) return {Flush::Failed, QString::fromStdString(*why)};
    QSettings settings(file_, QSettings::IniFormat);
    // Values are laid over what the file already holds, so a key found only in the file survives
    // the write.
    for (auto it = values_.cbegin(); it != values_.cend(); ++it)
        settings.setValue(it.key(), it.value());
    // setValue only queues changes; sync writes them, so the status means something only after it.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return {Flush::Failed, settingsError(settings.status())};
    return {Flush::Done, {}};
}
