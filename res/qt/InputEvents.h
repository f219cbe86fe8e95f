#pragma once

class QEvent;
class QObject;
class QWidget;

// Whether watched is window or lies inside it: one of its children, or a window it
// owns (a message box).
bool IsPartOf(const QWidget& window, const QObject* watched);

// Whether event is input a person gives (a key, a mouse button, the wheel, a context
// menu, a shortcut). A dialog that waits for work on another thread filters these
// out for itself, so that it takes no input meanwhile, while its timers and those of
// the main window go on.
bool IsInput(const QEvent& event);
