/*
 * Answers a modal message box from timers, because the code that opened the box is blocked in the
 * box's own event loop. A polling timer finds the box, notes its text and sends the input; a
 * second timer then checks whether the box has closed. Both write into the caller's AnsweredBox,
 * whose destructor deletes them.
 */
#include "tests/support/RealBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

constexpr int kPollMs = 10;
// 500 polls of 10 ms make the five seconds.
constexpr int kPolls = 500;
constexpr int kCloseCheckMs = 300;

Qt::Key KeyOf(BoxAnswer answer) {
    switch (answer) {
        case BoxAnswer::Return:
            return Qt::Key_Return;
        case BoxAnswer::Escape:
            return Qt::Key_Escape;
        default:
            return Qt::Key_Space;
    }
}

void Answer(QMessageBox& box, BoxAnswer answer) {
    if (answer == BoxAnswer::Click) {
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        return;
    }
    // A key goes where the focus is, so the result depends on the box's real focus; OK gets it
    // only when nothing has the focus.
    QWidget* focus = box.focusWidget();
    QTest::keyClick(focus != nullptr ? focus : box.button(QMessageBox::Ok), KeyOf(answer));
}

}  // namespace

AnsweredBox::~AnsweredBox() {
    delete m_poll;
    delete m_closeCheck;
}

void AnswerNextBox(BoxAnswer answer, AnsweredBox& result) {
    // Drops an earlier wait on the same result, so that two timers never answer for it.
    delete result.m_poll;
    auto* timer = new QTimer;
    result.m_poll = timer;
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, polls, answer, &result] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr && ++*polls < kPolls) {
            return;
        }
        timer->stop();
        // The timer cannot be deleted directly inside its own handler.
        timer->deleteLater();
        if (box == nullptr) {
            return;
        }
        result.seen = true;
        result.text = box->text();
        Answer(*box, answer);
        // As a child of the box this timer dies with it, so a destroyed box is never touched.
        auto* closeCheck = new QTimer(box);
        closeCheck->setSingleShot(true);
        result.m_closeCheck = closeCheck;
        QObject::connect(closeCheck, &QTimer::timeout, [box, &result] {
            if (box->isVisible()) {
                result.stayedOpen = true;
                box->done(QMessageBox::Ok);
            }
        });
        closeCheck->start(kCloseCheckMs);
    });
    timer->start(kPollMs);
}

const char* BoxAnswerName(BoxAnswer answer) {
    switch (answer) {
        case BoxAnswer::Return:
            return "Return";
        case BoxAnswer::Escape:
            return "Escape";
        case BoxAnswer::Space:
            return "Space";
        case BoxAnswer::Click:
            return "click";
    }
    return "";
}
