/*
 * Builds a small box of fixed size that tells the user, in the current language, that a feature is
 * still to come, and closes on OK.
 */
#include "console/LaterDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "res/StringTable.h"

LaterDialog::LaterDialog(const QString& title, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    const bool chinese = CurrentLanguage() == Language::Chinese;
    auto* text = new QLabel(chinese ? QStringLiteral("此功能将在以后的版本中提供。")
                                    : QStringLiteral("This feature comes in a later version."),
                            this);
    text->setObjectName(QStringLiteral("laterText"));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The layout keeps the dialog at its size hint, so it fits either text and the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
