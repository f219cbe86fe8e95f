#include "console/qt/TempaApp.h"

#include <QEventLoop>
#include <QLibraryInfo>
#include <QProcess>
#include <QTranslator>
#include <cstdlib>

#include "base/ModuleDir.h"
#include "base/OpenFileLimit.h"
#include "console/Autostart.h"
#include "console/LanguageChoice.h"
#include "console/qt/MainDialog.h"
#include "console/qt/SingleInstance.h"
#include "correction/ClockSync.h"
#include "correction/IpPass.h"
#include "correction/LanCorrections.h"
#include "link/Clock.h"
#include "res/DesktopEntry.h"
#include "res/StringTable.h"
#include "res/qt/MessageBoxes.h"
#include "res/qt/ProgramIcon.h"

CTempaApp::CTempaApp(int& argc, char** argv) : QApplication(argc, argv), m_store(SettingsPath()) {
    // The program ends with its main window, not with the last window closed: a
    // message box before the main window, or the window hidden in the tray, is no end.
    setQuitOnLastWindowClosed(false);
    // The window's WM_CLASS is the program's name, as the desktop entry's
    // StartupWMClass says; on Wayland the desktop file name plays that part.
    setDesktopFileName(
        QString::fromUtf8(kDesktopId.data(), static_cast<qsizetype>(kDesktopId.size())));
}

std::string CTempaApp::SettingsPath() {
    const char* path = std::getenv("LUMOCHRON_CONFIG");
    return path != nullptr && path[0] != '\0' ? std::string(path) : DefaultSettingsPath();
}

bool CTempaApp::InitInstance(SingleInstance& instance) {
    instance.Listen();
    RaiseOpenFileLimit();
    SetLanguage(LanguageFor(LoadLanguageChoice(LanguageFilePath(m_store.Path()))));
    // Qt's own texts (the OK of a message box) in the same language as ours.
    QTranslator qtTexts;
    if (CurrentLanguage() == Language::Chinese &&
        qtTexts.load(QStringLiteral("qtbase_zh_CN"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(&qtTexts);
    }
    setWindowIcon(ProgramIcon());

    MainDialogSetup setup;
    setup.boxes = &MessageBoxes::Screen();
    setup.clock = &Clock::System();
    setup.sync = &ClockSync::System();
    setup.makeSender = [](IpPass& pass) { return std::make_unique<LanCorrections>(pass); };
    setup.executablePath = ExecutablePath();
    setup.relaunch = [&instance] {
        instance.Release();
        QProcess::startDetached(applicationFilePath(), {});
    };

    CMainDialog dialog(std::move(setup), m_store, m_reach);
    dialog.Pass().KeepPaceIn(PaceFile::OfThisUser());
    QObject::connect(&instance, &SingleInstance::activationRequested, &dialog,
                     &CMainDialog::BringToFront);
    RunMainWindow(dialog);
    return false;
}

void RunMainWindow(CMainDialog& dialog) {
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    loop.exec();
}

#include "moc_TempaApp.cpp"
