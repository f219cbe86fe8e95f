#pragma once

#include <QApplication>
#include <string>

#include "cardlist/CardStore.h"
#include "cardlist/ReachRegister.h"

class CMainDialog;
class SingleInstance;

// The desktop program's application object. It owns the card store of the settings
// file and the reach register, and lends them to the main window and its dialogs. The
// settings file is the one LUMOCHRON_CONFIG names when that variable is set, else
// DefaultSettingsPath().
class CTempaApp : public QApplication {
    Q_OBJECT
public:
    CTempaApp(int& argc, char** argv);

    // Runs the main window until it has closed; false, so that the program ends with it.
    // The instance has been claimed: it now listens for later copies, which bring
    // the window to the front.
    bool InitInstance(SingleInstance& instance);

    static std::string SettingsPath();

private:
    CardStore m_store;
    ReachRegister m_reach;
};

// Shows the main window and runs the event loop until the window has closed. Not
// QDialog::exec: its loop also ends when the dialog is hidden, and the window hides
// itself in the tray.
void RunMainWindow(CMainDialog& dialog);
