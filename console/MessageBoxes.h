#pragma once

#include <QString>

class QWidget;

// The message boxes of the desktop program, as a seam: the program shows real boxes,
// tests answer them in advance. Every box of the program has the warning icon and an
// OK button.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // Waits until the box is answered. A null owner gives a box without owner.
    virtual void Warning(QWidget* owner, const QString& caption, const QString& text) = 0;

    // The boxes the program shows.
    static MessageBoxes& Screen();
};

// The string-table entry of that number as a QString.
QString ResText(int id);

// The program's name, the executable's file name without its extension: the caption
// of application boxes.
QString ProgramName();
