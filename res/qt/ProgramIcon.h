#pragma once

#include <QIcon>

// Icon resource 109, the program's clock face, in all its sizes.
QIcon ProgramIcon();
