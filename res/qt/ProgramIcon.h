#pragma once

#include <QIcon>

// Icon resource 109, the program's clock face, in all its sizes: the application's
// window icon, made once, so that every window shares it.
QIcon ProgramIcon();
