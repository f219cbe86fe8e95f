#include "res/qt/ProgramIcon.h"

// The resource file is linked from a static library: register it on first use.
static void InitResources() {
    Q_INIT_RESOURCE(lumochron);
}

QIcon ProgramIcon() {
    static const bool registered = (InitResources(), true);
    Q_UNUSED(registered);
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        icon.addFile(QStringLiteral(":/icons/lumochron-%1.png").arg(size));
    }
    return icon;
}
