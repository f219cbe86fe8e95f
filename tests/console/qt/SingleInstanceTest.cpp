// The one-copy rule within one process: the socket, a stale socket file, a release,
// the directory that holds the socket. Two real programs under Xvfb:
// check-one-instance.
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "console/qt/SingleInstance.h"

class SingleInstanceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString Path() const { return m_dir.filePath(QStringLiteral("lumochron.socket")); }

private slots:
    void laterCopyAsksTheFirstToComeToTheFront() {
        SingleInstance first(Path());
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        QVERIFY(first.Claim());
        first.Listen();
        SingleInstance second(Path());
        QVERIFY(!second.Claim());
        QVERIFY(activations.wait(5000));
    }

    void socketLeftByAKilledCopyDoesNotBlock() {
        // Bound and never listened on, as after the owner died: connecting is refused.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = Path().toLocal8Bit();
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        QCOMPARE(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(fd);
        QVERIFY(QFileInfo(Path()).exists());

        SingleInstance next(Path());
        QVERIFY(next.Claim());
        next.Listen();
        SingleInstance later(Path());
        QVERIFY(!later.Claim());  // and the new copy is the one that answers
    }

    // The socket's directory is this user's alone, or the program does not start:
    // another user who made it, or may enter it, could take the socket's place.
    void socketDirectoryIsOursAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("taken");
        QTest::newRow("missing: made 0700") << "missing" << true;
        QTest::newRow("ours, 0700") << "0700" << true;
        QTest::newRow("ours, 0755") << "0755" << false;
        QTest::newRow("ours, 0770") << "0770" << false;
        QTest::newRow("ours, 1777") << "1777" << false;
        QTest::newRow("another user's, 0700") << "other" << false;
        QTest::newRow("a link to ours") << "link" << false;
        QTest::newRow("a file") << "file" << false;
    }
    void socketDirectoryIsOursAlone() {
        QFETCH(QString, kind);
        QFETCH(bool, taken);
        const QTemporaryDir scratch;
        const QString directory = scratch.filePath(QStringLiteral("runtime"));
        const QByteArray path = QFile::encodeName(directory);
        if (kind == QLatin1String("file")) {
            QFile file(directory);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("link")) {
            const QString target = scratch.filePath(QStringLiteral("target"));
            QVERIFY(QDir().mkdir(target));
            QCOMPARE(chmod(QFile::encodeName(target).constData(), 0700), 0);
            QVERIFY(QFile::link(target, directory));
        } else if (kind != QLatin1String("missing")) {
            QVERIFY(QDir().mkdir(directory));
            const bool other = kind == QLatin1String("other");
            QCOMPARE(chmod(path.constData(), other ? 0700 : kind.toUInt(nullptr, 8)), 0);
            if (other) {
                const passwd* nobody = getpwnam("nobody");
                QVERIFY(nobody != nullptr);
                if (geteuid() != 0) {
                    QSKIP("only root can give a directory to another user");
                }
                QCOMPARE(chown(path.constData(), nobody->pw_uid, nobody->pw_gid), 0);
            }
        }
        const QString problem = ClaimPrivateDirectory(directory);
        QCOMPARE(problem.isEmpty(), taken);
        if (taken) {
            struct stat status {};
            QCOMPARE(lstat(path.constData(), &status), 0);
            QCOMPARE(status.st_mode & 07777, 0700u);
        } else {
            QVERIFY2(problem.startsWith(directory), qPrintable(problem));
        }
    }

    // Without XDG_RUNTIME_DIR the socket's directory is one of this program's in the
    // temporary directory, not the one Qt falls back to, which another user may make.
    void runtimeDirectoryWithoutXdgRuntimeDir() {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray temp = qgetenv("TMPDIR");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
        const QString directory = SingleInstance::RuntimeDirectory();
        qputenv("TMPDIR", temp);
        if (!runtime.isEmpty()) {
            qputenv("XDG_RUNTIME_DIR", runtime);
        }
        QCOMPARE(directory, m_dir.filePath(QStringLiteral("lumochron-%1").arg(geteuid())));
        const QString socket = SingleInstance::SocketPathIn(QStringLiteral("/run/user/7"));
        QVERIFY2(socket.startsWith(QStringLiteral("/run/user/7/")) &&
                     socket.endsWith(QStringLiteral(".socket")),
                 qPrintable(socket));
    }

    void releasedCopyLetsTheNextOneRun() {
        SingleInstance leaving(Path());
        QVERIFY(leaving.Claim());
        leaving.Listen();
        leaving.Release();
        SingleInstance next(Path());
        QVERIFY(next.Claim());
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
