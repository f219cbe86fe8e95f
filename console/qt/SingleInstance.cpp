#include "console/qt/SingleInstance.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <utility>

#include "link/FileDescriptor.h"
#include "res/DesktopEntry.h"

namespace {

constexpr int kTurnMs = 3000;

}  // namespace

SingleInstance::SingleInstance(QString socketPath)
    : m_path(std::move(socketPath)), m_turn(m_path + QStringLiteral(".lock")) {
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // The connection is the whole request.
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            socket->disconnectFromServer();
            socket->deleteLater();
        }
        emit activationRequested();
    });
}

QString SingleInstance::DefaultSocketPath() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + '/' +
           QString::fromUtf8(kDesktopId.data(), static_cast<qsizetype>(kDesktopId.size())) +
           QStringLiteral(".socket");
}

bool SingleInstance::Claim() {
    // A lock whose holder died is taken over.
    m_turn.tryLock(kTurnMs);

    // A plain socket: there is no application object yet.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(m_path);
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        return true;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const FileDescriptor other(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // A copy that is stuck with a full queue still counts as running.
    const timeval timeout{1, 0};
    setsockopt(other.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(other.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
        errno == EAGAIN) {
        return false;
    }
    // A socket nobody listens on any more: its copy is gone.
    if (errno == ECONNREFUSED) {
        QLocalServer::removeServer(m_path);
    }
    return true;
}

void SingleInstance::Listen() {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_path);
    m_turn.unlock();
}

void SingleInstance::Release() {
    m_server.close();
}
