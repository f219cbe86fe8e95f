#include "res/qt/ProgramIcon.h"

#include <QGuiApplication>

// The resource file is linked from a static library: register it on first use.
static void InitResources() {
    Q_INIT_RESOURCE(lumochron);
}

QIcon ProgramIcon() {
    // One icon for every window, kept as the application's: Qt caches the pixmaps it
    // scales from an icon for the life of the program, so a new icon for each window
    // opened would leave another set of them behind at each opening.
    if (QGuiApplication::windowIcon().isNull()) {
        static const bool registered = (InitResources(), true);
        Q_UNUSED(registered);
        QIcon icon;
        for (const int size : {16, 32, 48, 64}) {
            icon.addFile(QStringLiteral(":/icons/lumochron-%1.png").arg(size));
        }
        QGuiApplication::setWindowIcon(icon);
    }
    return QGuiApplication::windowIcon();
}
