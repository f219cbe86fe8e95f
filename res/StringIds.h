#pragma once

#include "res/StringTable.h"

// Numbers of the string-table entries (res/StringTable.cpp), by what they say; the
// formats with the values they take.

// Message box captions.
constexpr int kCaptionError = 117;    // "Error"
constexpr int kCaptionWarning = 118;  // "Warning"
constexpr int kCaptionTip = 119;      // "Tip"

// The main window's texts and items.
constexpr int kTextCurrentTime = 122;    // "Current Time："
constexpr int kItemBroadcastMode = 123;  // "Radio Model"
constexpr int kItemIpMode = 124;         // "IP Model"
constexpr int kItemSeconds = 125;        // "S"
constexpr int kItemHours = 515;          // "H"
constexpr int kItemMinutes = 516;        // "M"
constexpr int kItemDays = 520;           // "D"
constexpr int kTextAutoCorrect = 568;    // "Auto Correct"
constexpr int kTextStopCorrect = 570;    // "Stop Correct"

// Card link and discovery.
constexpr int kMsgConnectionFailed = 120;   // "Connection control card failed"
constexpr int kMsgNoCardFound = 121;        // "No control card found"
constexpr int kMsgIpAddressError = 486;     // "IP address error"
constexpr int kMsgSubnetMaskError = 487;    // "Subnet mask error"
constexpr int kMsgGatewayError = 488;       // "Default gateway error"
constexpr int kMsgSetHardParamOk = 490;     // "Set hardware parameters OK"
constexpr int kMsgSetHardParamError = 491;  // "Set hardware parameters Error"
// "The search stopped after %d seconds ..."
constexpr TextFormat<int> kFmtSearchTimeLimit{601};
// "The search stopped at %d answers; ..."
constexpr TextFormat<int> kFmtSearchAnswerLimit{602};
// "An answer from %s could not be read; ..."
constexpr TextFormat<std::string_view> kFmtBadAnswer{603};
// "Cards added to the card list: %d"
constexpr TextFormat<int> kFmtCardsAdded{604};
// "Already in the card list: %s"
constexpr TextFormat<std::string_view> kFmtAlreadyListed{605};
// "Cannot write %s: %s"
constexpr TextFormat<std::string_view, std::string_view> kFmtNotWritten{606};
// "Connection control card failed: %s"
constexpr TextFormat<std::string_view> kFmtConnectionFailed{640};
constexpr int kMsgNoReply = 641;      // "no reply within the attempts"
constexpr int kMsgBadCrc = 642;       // "the reply failed its CRC check"
constexpr int kMsgWrongAnswer = 643;  // "the reply did not answer the request"
constexpr int kMsgRefused = 644;      // "the card refused the request"
constexpr int kMsgSocketError = 645;  // "the network port could not be opened ..."

// Column titles of the discovery list and the card list.
constexpr int kTitleType = 389;         // "Type"
constexpr int kTitleBaud = 539;         // "Baud"
constexpr int kTitleCardAddress = 540;  // "Card address"
constexpr int kTitleIpAddress = 541;    // "IP address"
constexpr int kTitlePort = 542;         // "Port"
constexpr int kTitleIndex = 558;        // "Index"
constexpr int kTitleMac = 559;          // "MAC"

// Items of the communication box.
constexpr int kItemSerial = 468;   // "Serial"
constexpr int kItemNetwork = 469;  // "Network"
constexpr int kItemUDisk = 563;    // "U Disk Con"

// The card list and the communication settings.
constexpr int kMsgInputPort = 564;   // "Please input Port"
constexpr int kMsgIpInUse = 575;     // "The IP has a control card to use"
constexpr int kMsgSelectCard = 576;  // "Select a control card in the left list"
// "Failed to load, configuration file information error%s"
constexpr TextFormat<std::string_view> kFmtLoadFailed{574};
// "The file is kept as %s before it is changed."
constexpr TextFormat<std::string_view> kFmtKeptAs{620};
// "A copy kept earlier stays in %s and is not replaced."
constexpr TextFormat<std::string_view> kFmtKeptEarlier{621};
// "Cannot write %s; the change is not saved."
constexpr TextFormat<std::string_view> kFmtChangeNotSaved{622};

// The main window's status and time lines.
// "Status: Correcting－%d Succeed－%d Failed－%d"
constexpr TextFormat<int, int, int> kFmtPassCounts{521};
// "The current time:%s seconds leaving %d"
constexpr TextFormat<std::string_view, int> kFmtCountdown{522};
// "Current time:%s Timing stop"
constexpr TextFormat<std::string_view> kFmtTimeStopped{523};
constexpr int kMsgIntervalTooShort = 524;       // "Correct time interval shall not be less ..."
constexpr int kMsgBroadcastSent = 565;          // "Radio Model：Send broadcast"
constexpr int kMsgDontClickTwice = 566;         // "Don't Click inning"
constexpr int kMsgIpPassStarted = 567;          // "IP Model:Correcting－ Succeed－ Failed－"
constexpr int kMsgClockUnsynchronised = 580;    // "PC clock not synchronised"
constexpr int kMsgSkippedUnsynchronised = 581;  // "PC clock not synchronised: correction skipped"
constexpr int kMsgCorrectStopped = 569;         // "Status:Correct Stopping"
constexpr int kMsgBroadcastWaiting = 571;       // "Radio Model：Wait Send"
constexpr int kMsgAutostartFailed = 573;        // "System parameter error, can not start ..."
