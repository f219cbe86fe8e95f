#include <iostream>

#include "console/CommandLine.h"
#include "console/qt/TempaApp.h"

int main(int argc, char** argv) {
    // Before the application object, which needs a display: --help works without one.
    if (const std::optional<int> exitCode = AnswerCommandLine(argc, argv, std::cout, std::cerr)) {
        return *exitCode;
    }
    CTempaApp app(argc, argv);
    return app.InitInstance() ? app.exec() : 0;
}
