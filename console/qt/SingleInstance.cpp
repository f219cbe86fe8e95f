#include "console/qt/SingleInstance.h"

#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <utility>

#include "res/DesktopEntry.h"

namespace {

constexpr int kConnectMs = 1000;
constexpr int kTurnMs = 3000;

}  // namespace

SingleInstance::SingleInstance(QString socketPath) : m_path(std::move(socketPath)) {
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
    // Copies started at the same moment take turns; a lock whose holder died is
    // taken over.
    QLockFile turn(m_path + QStringLiteral(".lock"));
    turn.tryLock(kTurnMs);

    QLocalSocket other;
    other.connectToServer(m_path);
    if (other.waitForConnected(kConnectMs)) {
        other.disconnectFromServer();
        return false;
    }
    // No socket, or one nobody listens on any more: that copy is gone.
    if (other.error() == QLocalSocket::ServerNotFoundError ||
        other.error() == QLocalSocket::ConnectionRefusedError) {
        QLocalServer::removeServer(m_path);
    }
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_path);
    return true;
}

void SingleInstance::Release() {
    m_server.close();
}
