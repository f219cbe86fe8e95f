#pragma once

class QComboBox;

// The width a combo box has for the text of its selection.
int TextRoom(const QComboBox& box);

// The selection field's arrow and margins take more room here than on Windows: a box
// too narrow for its widest item grows by what is missing, its right edge no further
// than rightLimit (pixels in its parent).
void FitToItems(QComboBox& box, int rightLimit);
