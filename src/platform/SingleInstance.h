#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

// One running copy of the app per config folder: the copies would otherwise
// share the save root, the settings and the working files, and overwrite each
// other's pages. The first start takes a lock in the folder and listens on a
// local socket beside it; a later start finds the lock held and asks the
// running copy, through that socket, to bring its window forward. A lock left
// by a copy that was killed is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    enum class Claim {
        First,        // this copy runs; the lock is ours, or could not be made at all
        Raised,       // another copy runs and brought its window forward
        Unreachable,  // another copy holds the lock but did not answer
    };

    explicit SingleInstance(const QString& configFolder);
    ~SingleInstance() override;

    // Takes the folder's lock or reaches the copy holding it, waiting at most
    // timeoutMs for its answer. Errors go to standard error.
    Claim claim(int timeoutMs);

  signals:
    // A later start asked for the window; it is answered once this returns.
    void raiseRequested();

  private:
    void listen();
    bool askToRaise(int timeoutMs) const;

    QString folder_;
    QString socketPath_;
    QLockFile lock_;
    QLocalServer* server_ = nullptr;
};
