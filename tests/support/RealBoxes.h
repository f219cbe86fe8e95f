#pragma once

#include <QString>

// How a person answers a message box: a key to the control that has the focus, or a
// click on its OK button.
enum class BoxAnswer { Return, Escape, Space, Click };

// What became of the next real message box.
struct AnsweredBox {
    QString text;
    bool seen = false;
    bool stayedOpen = false;  // the answer left it open; it was closed by the test
};

// Answers the next real QMessageBox that opens modally, within five seconds, with
// real input events. A box the answer leaves open is closed by the test after a
// moment and noted, so that a test ends either way. `result` must outlive the box.
void AnswerNextBox(BoxAnswer answer, AnsweredBox& result);

// The answer's name, for test rows.
const char* BoxAnswerName(BoxAnswer answer);
