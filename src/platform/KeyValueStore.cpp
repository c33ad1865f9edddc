#include "platform/KeyValueStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>

namespace {

QString& folderOverride() {
    static QString folder;
    return folder;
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

void KeyValueStore::setFolder(const QString& folder) {
    folderOverride() = folder;
}

std::unique_ptr<KeyValueStore> KeyValueStore::open(const QString& name) {
    return std::make_unique<KeyValueStore>(name, QDir(folder()).filePath(name + ".ini"));
}

KeyValueStore::KeyValueStore(QString name, QString file)
    : name_(std::move(name)), file_(std::move(file)) {
    if (file_.isEmpty() || !QFileInfo::exists(file_)) return;
    const QSettings settings(file_, QSettings::IniFormat);
    for (const QString& key : settings.allKeys())
        values_[key] = settings.value(key).toString();
}

KeyValueStore::FlushResult KeyValueStore::flush(qint64 minDiskSpace) {
    const QString dir = QFileInfo(file_).absolutePath();
    if (!QDir().mkpath(dir)) return {Flush::Failed, "the folder " + dir + " could not be made"};
    const QStorageInfo storage(dir);
    if (storage.isValid() && storage.bytesAvailable() < minDiskSpace)
        return {Flush::Failed,
                "less than " + QString::number(minDiskSpace) + " bytes free in " + dir};
    QSettings settings(file_, QSettings::IniFormat);
    for (auto it = values_.cbegin(); it != values_.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return {Flush::Failed, settingsError(settings.status())};
    return {Flush::Done, {}};
}
