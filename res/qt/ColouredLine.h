#pragma once

#include <QColor>

class QLineEdit;

// Gives a line its own text and background colour, also when it is read-only,
// inactive or disabled.
void ColourLine(QLineEdit& line, const QColor& text, const QColor& background);
