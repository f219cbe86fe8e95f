/*
 * Shows the program's warnings as modal Qt boxes and supplies the texts and the program name used
 * in them.
 */
#include "console/MessageBoxes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "res/StringTable.h"

namespace {

class ScreenBoxes : public MessageBoxes {
public:
    void Warning(QWidget* owner, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, owner);
        box.exec();
    }
};

}  // namespace

MessageBoxes& MessageBoxes::Screen() {
    // Built on the first call and kept until the program ends, so the reference stays valid.
    static ScreenBoxes boxes;
    return boxes;
}

QString ResText(int id) {
    return QString::fromStdString(LoadResString(id));
}

QString ProgramName() {
    // Only the last extension goes: "tool.x.bin" gives "tool.x".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
