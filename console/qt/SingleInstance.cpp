#include "console/qt/SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/FileDescriptor.h"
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
            // Deletion is left to the event loop because this code runs inside a signal handler of
            // the server that handed out the socket.
            socket->deleteLater();
        }
        emit activationRequested();
    });
}

QString SingleInstance::RuntimeDirectory() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        return runtime;
    }
    return QDir::tempPath() + QStringLiteral("/lumochron-") + QString::number(geteuid());
}

QString SingleInstance::SocketPathIn(const QString& directory) {
    return directory + '/' +
           QString::fromUtf8(kDesktopId.data(), static_cast<qsizetype>(kDesktopId.size())) +
           QStringLiteral(".socket");
}

QString ClaimPrivateDirectory(const QString& directory) {
    const QByteArray path = QFile::encodeName(directory);
    const auto failed = [&directory](const char* call) {
        return QStringLiteral("%1: %2: %3")
            .arg(directory, QLatin1String(call), QString::fromLocal8Bit(std::strerror(errno)));
    };
    // An existing directory is no failure here; the checks below decide whether it may be used.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        return failed("mkdir");
    }
    struct stat status {};
    // Unlike stat, lstat describes a link itself and not its target, so a link to a good directory
    // fails the directory test below.
    if (lstat(path.constData(), &status) != 0) {
        return failed("lstat");
    }
    if (!S_ISDIR(status.st_mode)) {
        return directory + QStringLiteral(" is not a directory");
    }
    if (status.st_uid != geteuid()) {
        return directory + QStringLiteral(" belongs to user %1").arg(status.st_uid);
    }
    // Any permission bit of group or others is enough to refuse: mode 0750 leaves 050 after the
    // mask and is reported as 0750.
    if ((status.st_mode & 077) != 0) {
        return directory + QStringLiteral(" is open to others (mode %1)")
                               .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    }
    return {};
}

bool SingleInstance::Claim() {
    // A lock whose holder died is taken over.
    m_turn.tryLock(kTurnMs);

    // A plain socket: there is no application object yet.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(m_path);
    // Equality is refused too, which leaves room for the terminating zero that the zeroed address
    // supplies. A longer path cannot be probed, so the copy goes on as if alone.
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
    // The access option takes effect when the socket is created, so it must be set before listen.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_path);
    // Unlocking before the socket listens would let a waiting copy find nobody there and start as
    // well.
    m_turn.unlock();
}

void SingleInstance::Release() {
    m_server.close();
}

#include "moc_SingleInstance.cpp"
