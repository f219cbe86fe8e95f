#pragma once

#include <QApplication>
#include <string>

// The desktop program's application object. The settings file is the one
// LUMOCHRON_CONFIG names when that variable is set, else DefaultSettingsPath().
class CTempaApp : public QApplication {
    Q_OBJECT
public:
    CTempaApp(int& argc, char** argv);

    // Runs the main window modally; false, so that the program ends when it has ended.
    bool InitInstance();

    static std::string SettingsPath();
};
