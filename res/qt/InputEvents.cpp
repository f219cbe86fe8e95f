#include "res/qt/InputEvents.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

bool IsPartOf(const QWidget& window, const QObject* watched) {
    for (const QObject* at = watched; at != nullptr; at = at->parent()) {
        if (at == &window) {
            return true;
        }
    }
    return false;
}

bool IsInput(const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            return true;
        default:
            return false;
    }
}
