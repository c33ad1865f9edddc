#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

// The device's small persistent key-value store, opened by name. Values are
// kept in memory until an explicit write, which answers at once: done,
// failed, or waiting for the user's consent, whose outcome flushStatus()
// tells later. On the desktop each store is an INI file read and written
// through QSettings in the app's config folder, and a write is done or failed.
// Only a regular file, or a link to one, is read or written: anything else
// in its place is logged, left alone, and the store starts empty.
class KeyValueStore : public QObject {
    Q_OBJECT

  public:
    enum class Flush { Done, Pending, Failed };
    struct FlushResult {
        Flush status;
        QString error;  // why a write failed
    };

    // Opens the store `name` in folder(), reading what an earlier run wrote.
    static std::unique_ptr<KeyValueStore> open(const QString& name);
    // The folder of the stores: the app's config folder unless one is set
    // (tests point it at a temporary folder; an empty text restores it).
    static QString folder();
    static void setFolder(const QString& folder);

    KeyValueStore(QString name, QString file);

    const QString& name() const { return name_; }
    QString value(const QString& field) const { return values_.value(field); }
    void setValue(const QString& field, const QString& value) { values_[field] = value; }

    // Writes every field out now; fails when fewer than minDiskSpace bytes
    // are free where the store lives.
    virtual FlushResult flush(qint64 minDiskSpace);

  signals:
    // After a write that waits for consent: whether the user let it go ahead.
    void flushStatus(bool granted);

  private:
    QString name_;
    QString file_;
    QMap<QString, QString> values_;
};
