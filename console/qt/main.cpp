#include "console/qt/TempaApp.h"

int main(int argc, char** argv) {
    CTempaApp app(argc, argv);
    return app.InitInstance() ? app.exec() : 0;
}
