#pragma once

#include <QDialog>

// Stands in for a dialog that a later version brings: says so and closes with OK.
class LaterDialog : public QDialog {
    Q_OBJECT
public:
    LaterDialog(const QString& title, QWidget* parent);
};
