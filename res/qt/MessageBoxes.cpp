/*
 * Describes message boxes as plain values and shows them as modal Qt boxes, through an interface
 * that allows another implementation in place of the screen.
 */
#include "res/qt/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

#include "res/qt/ResText.h"

namespace {

class ScreenBoxes : public MessageBoxes {
public:
    void Show(const MessageBox& box) override {
        const QMessageBox::Icon icon =
            box.icon == BoxIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon;
        QMessageBox shown(icon, box.caption, box.text, QMessageBox::Ok, box.owner);
        // Runs a nested event loop until the box is closed; with one button, the result tells
        // nothing.
        shown.exec();
    }
};

}  // namespace

MessageBox PlainBox(QWidget* owner, BoxIcon icon, int captionId, const QString& text) {
    return {owner, icon, ResText(captionId), text};
}

MessageBox ApplicationBox(const QString& text) {
    // Without an active window the owner is null.
    return {QApplication::activeWindow(), BoxIcon::Warning, ProgramName(), text};
}

MessageBoxes& MessageBoxes::Screen() {
    static ScreenBoxes boxes;
    return boxes;
}
