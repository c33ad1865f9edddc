#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <iostream>

namespace {

const QByteArray RAISE = "raise\n";
const QByteArray RAISED = "raised\n";

// A local socket's path must fit the system's address field (108 bytes on
// Linux); a deep config folder falls back to the runtime folder, under a name
// still derived from the config folder.
constexpr int MAX_SOCKET_PATH = 100;

QString socketPathFor(const QString& folder) {
    const QString beside = QDir(folder).filePath("orlavine.socket");
    if (QFile::encodeName(beside).size() <= MAX_SOCKET_PATH) return beside;
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha1).toHex();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath("orlavine-" + QString::fromLatin1(hash.left(16)) + ".socket");
}

}  // namespace

SingleInstance::SingleInstance(const QString& configFolder)
    : folder_(QDir(configFolder).absolutePath()),
      socketPath_(socketPathFor(folder_)),
      lock_(QDir(folder_).filePath("orlavine.lock")) {
    // The holder is alive as long as its process is; a running copy may be
    // days old, so the lock's age never makes it stale.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    // The socket goes before the lock: a copy starting meanwhile must not see
    // its fresh socket removed by ours.
    delete server_;
}

SingleInstance::Claim SingleInstance::claim(int timeoutMs) {
    QDir().mkpath(folder_);
    if (lock_.tryLock(0)) {
        listen();
        return Claim::First;
    }
    if (lock_.error() != QLockFile::LockFailedError) {
        // A folder that cannot hold the lock cannot hold the settings either;
        // the app still runs on it rather than refuse to start.
        std::cerr << "Orlavine: cannot make the lock " << lock_.fileName().toStdString()
                  << "; starting without it\n";
        return Claim::First;
    }
    return askToRaise(timeoutMs) ? Claim::Raised : Claim::Unreachable;
}

void SingleInstance::listen() {
    // We hold the lock, so a socket file there is a killed copy's leftover.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        std::cerr << "Orlavine: cannot listen on " << socketPath_.toStdString() << ": "
                  << server_->errorString().toStdString() << "\n";
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine()) return;
                if (peer->readLine() == RAISE) {
                    emit raiseRequested();
                    peer->write(RAISED);
                }
                peer->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::askToRaise(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(RAISE);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.readLine() == RAISED;
}
