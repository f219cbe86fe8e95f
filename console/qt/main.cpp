#include <iostream>

#include "console/CommandLine.h"
#include "console/qt/SingleInstance.h"
#include "console/qt/TempaApp.h"

int main(int argc, char** argv) {
    // Before the application object, which needs a display: --help works without one.
    if (const std::optional<int> exitCode = AnswerCommandLine(argc, argv, std::cout, std::cerr)) {
        return *exitCode;
    }
    // A copy already runs for this user: it comes to the front, and this one ends
    // before it has opened anything.
    SingleInstance instance(SingleInstance::DefaultSocketPath());
    if (!instance.Claim()) {
        return 0;
    }
    CTempaApp app(argc, argv);
    return app.InitInstance(instance) ? app.exec() : 0;
}
