#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// One desktop program per user. The first copy listens on a local socket in the
// user's runtime directory; a later copy finds it there, asks it to come to the
// front by connecting, and ends, instead of fighting it for the card port. A socket
// file left by a copy that was killed does not count.
//
// Claim runs before the application object, so that a later copy ends at once;
// Listen once the event loop can serve the socket. Copies started at the same
// moment take turns from Claim to Listen.
// Makes directory (mode 0700) when it is missing and checks that it is this user's
// alone, so that nobody else can take or remove the socket in it: the empty text when
// it is, else why not (with the system's reason when a call failed). A link, another
// user's directory, or one that group or others may enter is refused.
QString ClaimPrivateDirectory(const QString& directory);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath);

    // The user's runtime directory: $XDG_RUNTIME_DIR, or without it lumochron-UID in
    // the temporary directory.
    static QString RuntimeDirectory();
    // <directory>/ID.socket, ID the desktop program's id.
    static QString SocketPathIn(const QString& directory);

    // True when no other copy runs: this one is to go on and Listen. False when
    // another copy runs and has been asked to come to the front.
    bool Claim();

    // Takes the socket (when it cannot, the program goes on alone) and ends the turn.
    void Listen();

    // Stops listening, so that a copy started from now on runs, as the one that
    // replaces this one after a change of language must.
    void Release();

signals:
    // Another copy was started and ended: show the window.
    void activationRequested();

private:
    QString m_path;
    QLockFile m_turn;
    QLocalServer m_server;
};
