#pragma once

#include <QString>

class QWidget;

// The icon a message box shows. Every box of the program has one OK button.
enum class BoxIcon { None, Warning };

// One message box: who owns it, its icon, caption and text.
struct MessageBox {
    QWidget* owner = nullptr;  // null: a box without owner
    BoxIcon icon = BoxIcon::None;
    QString caption;
    QString text;
};

// A box whose caption is a string-table entry (117 "Error", 118 "Warning", 119 "Tip").
MessageBox PlainBox(QWidget* owner, BoxIcon icon, int captionId, const QString& text);

// An application box: the text with the program's name as caption, the warning icon,
// owned by the active window.
MessageBox ApplicationBox(const QString& text);

// The message boxes of the desktop program, as a seam: the program shows real boxes,
// tests answer them in advance.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // Waits until the box is answered.
    virtual void Show(const MessageBox& box) = 0;

    // The boxes the program shows.
    static MessageBoxes& Screen();
};
