#pragma once

#include <vector>

#include "res/qt/MessageBoxes.h"

// Answers every box at once and keeps what it showed, in order.
class RecordingBoxes : public MessageBoxes {
public:
    void Show(const MessageBox& box) override { shown.push_back(box); }
    std::vector<MessageBox> shown;
};
