#pragma once

#include <QPointer>
#include <QString>

class QTimer;

// How a person answers a message box: a key to the control that has the focus, or a
// click on its OK button.
enum class BoxAnswer { Return, Escape, Space, Click };

// What became of the next real message box. Its timers end with it, so a test that
// fails before the box opens leaves nothing behind to answer a later box.
class AnsweredBox {
public:
    AnsweredBox() = default;
    AnsweredBox(const AnsweredBox&) = delete;
    AnsweredBox& operator=(const AnsweredBox&) = delete;
    ~AnsweredBox();

    QString text;
    bool seen = false;
    bool stayedOpen = false;  // the answer left it open; it was closed by the test

private:
    friend void AnswerNextBox(BoxAnswer answer, AnsweredBox& result);
    QPointer<QTimer> m_poll;
    QPointer<QTimer> m_closeCheck;
};

// Answers the next real QMessageBox that opens modally, within five seconds, with
// real input events. A box the answer leaves open is closed by the test after a
// moment and noted, so that a test ends either way.
void AnswerNextBox(BoxAnswer answer, AnsweredBox& result);

// The answer's name, for test rows.
const char* BoxAnswerName(BoxAnswer answer);
