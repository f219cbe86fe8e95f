/*
 * Builds a small dialog with one text and an OK button; the dialog is parent to its widgets and
 * layout, so Qt deletes them with it.
 */
#include "console/qt/LaterDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "res/StringIds.h"
#include "res/qt/ResText.h"

LaterDialog::LaterDialog(const QString& title, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(ResText(kMsgLaterVersion), this);
    text->setObjectName(QStringLiteral("laterText"));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The dialog keeps the size its contents ask for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

#include "moc_LaterDialog.cpp"
