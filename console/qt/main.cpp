#include <iostream>

#include "console/StartOptions.h"
#include "console/qt/SingleInstance.h"
#include "console/qt/TempaApp.h"

int main(int argc, char** argv) {
    // Before the application object, which needs a display: --help works without one.
    if (const std::optional<int> exitCode = AnswerCommandLine(argc, argv, std::cout, std::cerr)) {
        return *exitCode;
    }
    // The socket that keeps to one copy lies in a directory of this user's alone:
    // where another user could take its place, two copies could run.
    const QString runtime = SingleInstance::RuntimeDirectory();
    if (const QString problem = ClaimPrivateDirectory(runtime); !problem.isEmpty()) {
        std::cerr << "lumochron: cannot keep to one copy: " << problem.toStdString() << "\n";
        return 1;
    }
    // A copy already runs for this user: it comes to the front, and this one ends
    // before it has opened anything.
    SingleInstance instance(SingleInstance::SocketPathIn(runtime));
    if (!instance.Claim()) {
        return 0;
    }
    CTempaApp app(argc, argv);
    return app.InitInstance(instance) ? app.exec() : 0;
}
