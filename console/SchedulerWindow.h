#pragma once

#include <string>

// What the correction scheduler needs of its window. The desktop program's main
// window implements it with its controls and a Qt timer; the command line with its
// own loop; tests with a recorder.
class SchedulerWindow {
public:
    virtual ~SchedulerWindow() = default;

    virtual void SetTimeLine(const std::string& text) = 0;
    // The line of its own that warns while the PC clock is not synchronised; the
    // empty text while it is.
    virtual void SetClockWarning(const std::string& text) = 0;
    virtual void SetStatusLine(const std::string& text) = 0;
    virtual void SetAutoCorrectCaption(const std::string& text) = 0;
    virtual void EnableControl(int id, bool enable) = 0;  // ids of ControlIds.h
    // Timer 2: calls OnIntervalTimer every periodMs until disarmed. Periods are at
    // most one day; the scheduler counts longer intervals in steps.
    virtual void ArmIntervalTimer(int periodMs) = 0;
    virtual void DisarmIntervalTimer() = 0;
    // A single shot: calls OnBoundaryTimer once, delayMs from now (0: as soon as the
    // window is free). Arming it again replaces the shot not yet fired.
    virtual void ArmBoundaryTimer(int delayMs) = 0;
    // A warning box with the warning icon and an OK button; texts are string numbers.
    virtual void ShowWarning(int textId, int captionId) = 0;
    // Sets the interval text to "10" and gives the interval edit the focus.
    virtual void ResetIntervalText() = 0;
    virtual void SaveSettings() = 0;
};

// What the command line and the service say when a broadcast could not leave.
inline constexpr char kBroadcastNotSent[] =
    "the broadcast could not be sent: UDP port 5005 is in use or no adapter can broadcast";

// The two ways a correction goes out.
class CorrectionSender {
public:
    virtual ~CorrectionSender() = default;
    // False when the broadcast could not leave: no port (another search may hold
    // it) or no send.
    virtual bool SendBroadcastTime() = 0;
    virtual void StartIpPass() = 0;
    virtual bool PassUnderWay() const = 0;  // the correcting list is not empty
};
