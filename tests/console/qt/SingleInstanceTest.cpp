// The one-copy rule within one process: the socket, a stale socket file, a release.
// Two real programs under Xvfb: check-one-instance.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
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
