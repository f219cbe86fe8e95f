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
// "%s failed: %s"
constexpr TextFormat<std::string_view, std::string_view> kFmtCardFailedWhy{646};
constexpr int kMsgUnresolved = 650;  // "its hardware address was not found; the time ..."
constexpr int kMsgLateAnswer = 651;  // "every acknowledgement came late ..."
// "%s succeeded at a later second: %s"
constexpr TextFormat<std::string_view, std::string_view> kFmtCardSucceededLater{652};
constexpr int kMsgTriedUnresolved = 653;  // "its hardware address was not yet known ..."
constexpr int kMsgTriedLateAnswer = 654;  // "the first acknowledgement came late"
// "%d cards at a later second: %d not yet found, %d acknowledged late"
constexpr TextFormat<int, int, int> kFmtSecondTries{655};
// "%s (%s)": a last failure's time and why
constexpr TextFormat<std::string_view, std::string_view> kFmtFailureWhy{648};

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
constexpr int kMsgCardListEmpty = 582;          // "Status:Card list empty; add cards ..."
constexpr int kMsgCorrectStopped = 569;         // "Status:Correct Stopping"
constexpr int kMsgBroadcastWaiting = 571;       // "Radio Model：Wait Send"
constexpr int kMsgAutostartFailed = 573;        // "System parameter error, can not start ..."

// The command line's and the service's own texts.
constexpr int kMsgClockSynchronised = 700;  // "PC clock synchronised"
constexpr int kMsgClockWasSet = 701;        // "the PC clock was set"
constexpr int kMsgUtcOffsetChanged = 702;   // "the local UTC offset changed"
// "%s: corrected at once"
constexpr TextFormat<std::string_view> kFmtCorrectedAtOnce{703};
// "%s: a correction is under way"
constexpr TextFormat<std::string_view> kFmtCorrectionUnderWay{704};
// "reload of %s waits for the pass under way"
constexpr TextFormat<std::string_view> kFmtReloadWaits{705};
// "%s not reloaded: %s; still correcting %d cards"
constexpr TextFormat<std::string_view, std::string_view, int> kFmtNotReloaded{706};
// "reloaded %s: %d cards"
constexpr TextFormat<std::string_view, int> kFmtReloaded{707};
// "%s: keeping the interval of before"
constexpr TextFormat<std::string_view> kFmtIntervalKept{708};
// "cannot write %s; status will not see this run until it can be written again"
constexpr TextFormat<std::string_view> kFmtStateNotWritten{709};
// "wrote %s again"
constexpr TextFormat<std::string_view> kFmtStateWrittenAgain{710};
// "%s succeeded, last eight passes %s"
constexpr TextFormat<std::string_view, std::string_view> kFmtReachSucceeded{711};
// "%s failed: %s, last eight passes %s"
constexpr TextFormat<std::string_view, std::string_view, std::string_view> kFmtReachFailed{712};
// "%s succeeded"
constexpr TextFormat<std::string_view> kFmtCardSucceeded{713};
// "%s failed"
constexpr TextFormat<std::string_view> kFmtCardFailed{714};
// "%d cards: %d succeeded, %d failed"
constexpr TextFormat<int, int, int> kFmtIpPassTotals{715};
constexpr int kMsgBroadcastNotSent =
    716;  // "the broadcast could not be sent: UDP port 5005 is in use or no adapter can broadcast"
constexpr int kMsgNoServiceLoop = 717;  // "cannot set up the service loop"
// "unknown model \"%s\" (LM2100 .. LM3300 or 21 .. 33)"
constexpr TextFormat<std::string_view> kFmtUnknownModel{720};
// "the port \"%s\" is not a number (UDP ports are 1 to 65535)"
constexpr TextFormat<std::string_view> kFmtPortNotNumber{721};
// "the port %s is out of range (UDP ports are 1 to 65535)"
constexpr TextFormat<std::string_view> kFmtPortOutOfRange{722};
// "line %d: the header needs the columns ip, model and port; \"%s\" is none of them"
constexpr TextFormat<int, std::string_view> kFmtHeaderUnknownColumn{723};
// "line %d: the header has no column ip (expected ip,model,port)"
constexpr TextFormat<int> kFmtHeaderNoIp{724};
// "expected %d fields, found %d"
constexpr TextFormat<int, int> kFmtFieldCount{725};
constexpr int kMsgUnclosedQuote = 726;  // "an unclosed quote"
constexpr int kMsgCardFileEmpty = 727;  // "the file is empty (expected the header ip,model,port)"
// "line %d: not valid JSON (%s)"
constexpr TextFormat<int, std::string_view> kFmtBadJsonAtLine{728};
// "not valid JSON (%s)"
constexpr TextFormat<std::string_view> kFmtBadJson{729};
constexpr int kMsgExpectedCardArray = 730;  // "expected a JSON array of cards"
constexpr int kMsgExpectedCardObject =
    731;  // "expected a card object {\"ip\", \"model\", \"port\"}"
// "unknown field \"%s\""
constexpr TextFormat<std::string_view> kFmtUnknownField{732};
// "\"%s\" must be a text or a number"
constexpr TextFormat<std::string_view> kFmtFieldNotText{733};
constexpr int kMsgCardHasNoIp = 734;  // "the card has no \"ip\""
// "no card with index %s (the list has %d)"
constexpr TextFormat<std::string_view, int> kFmtNoCardAtIndex{741};
constexpr int kMsgStandardInput = 742;  // "standard input"
// "cannot read %s"
constexpr TextFormat<std::string_view> kFmtCannotRead{743};
constexpr int kMsgNothingImported = 744;  // "Nothing was imported."
// "%s: line %d: %s"
constexpr TextFormat<std::string_view, int, std::string_view> kFmtLineProblem{745};
// "Nothing was imported: %d refused (--skip-bad imports the other cards)."
constexpr TextFormat<int> kFmtImportRefused{746};
// "added %d, skipped %d duplicates"
constexpr TextFormat<int, int> kFmtImported{747};
// "added %d, skipped %d duplicates and %d refused"
constexpr TextFormat<int, int, int> kFmtImportedRefused{748};
// "cannot write %s"
constexpr TextFormat<std::string_view> kFmtCannotWrite{750};
// "cannot open the broadcast socket on UDP port %d"
constexpr TextFormat<int> kFmtNoBroadcastSocket{751};
// "added to the card list: %s %s"
constexpr TextFormat<std::string_view, std::string_view> kFmtAddedFound{752};
// "no permission to open %s (members of its group, usually dialout, may)"
constexpr TextFormat<std::string_view> kFmtSerialNoPermission{753};
// "%s is in use by another program"
constexpr TextFormat<std::string_view> kFmtSerialInUse{754};
// "%s is not a serial device"
constexpr TextFormat<std::string_view> kFmtNotSerial{755};
// "cannot set up the line on %s"
constexpr TextFormat<std::string_view> kFmtLineNotSetUp{756};
// "no serial device %s"
constexpr TextFormat<std::string_view> kFmtNoSerialDevice{757};
// "card address %d succeeded"
constexpr TextFormat<int> kFmtCardAddressSucceeded{758};
// "card address %d failed"
constexpr TextFormat<int> kFmtCardAddressFailed{759};
// "%s; nothing is written to it"
constexpr TextFormat<std::string_view> kFmtNothingWritten{760};

// The card list's menu and boxes; the placeholder of features to come.
constexpr int kMenuImport = 770;           // "Import…"
constexpr int kMenuExport = 771;           // "Export…"
constexpr int kTitleImportCards = 772;     // "Import Cards"
constexpr int kFilterCardFiles = 773;      // "Card files (*.csv *.json);;All files (*)"
constexpr int kTitleExportCards = 774;     // "Export Cards"
constexpr int kFilterExportFormats = 775;  // "CSV (*.csv);;JSON (*.json)"
// "Cannot write %s"
constexpr TextFormat<std::string_view> kFmtBoxCannotWrite{776};
// "Cannot read %s"
constexpr TextFormat<std::string_view> kFmtBoxCannotRead{777};
// "Nothing was imported from %s"
constexpr TextFormat<std::string_view> kFmtNothingImportedFrom{778};
// "%d cards imported, %d skipped"
constexpr TextFormat<int, int> kFmtCardsImported{779};
// "line %d: %s"
constexpr TextFormat<int, std::string_view> kFmtAtLine{780};
constexpr int kMsgLaterVersion = 781;  // "This feature comes in a later version."

// What status tells of the PC clock and of run.
// "run is running: pid %d, %s every %d s%s, settings %s"
constexpr TextFormat<int, std::string_view, int, std::string_view, std::string_view> kFmtRunRunning{
    790};
constexpr int kMsgModeIp = 791;            // "IP mode"
constexpr int kMsgModeBroadcast = 792;     // "broadcast mode"
constexpr int kMsgModeNone = 793;          // "no mode"
constexpr int kMsgOnlySynchronised = 794;  // ", only with a synchronised clock"
// "last broadcast: %s"
constexpr TextFormat<std::string_view> kFmtLastBroadcast{795};
// "last pass: started %s, took %s s, %d cards: %d succeeded, %d failed"
constexpr TextFormat<std::string_view, std::string_view, int, int, int> kFmtLastPassEnded{796};
// "last pass: started %s, under way over %d cards"
constexpr TextFormat<std::string_view, int> kFmtLastPassUnderWay{797};
// "cannot read %s (the system service's is root's to read)"
constexpr TextFormat<std::string_view> kFmtStateUnreadable{798};
constexpr int kMsgRunNotRunning = 799;  // "run is not running"
// "PC clock: %s, estimated error %s (at most %s)"
constexpr TextFormat<std::string_view, std::string_view, std::string_view> kFmtClockState{800};
constexpr int kMsgSynchronised = 801;     // "synchronised"
constexpr int kMsgNotSynchronised = 802;  // "not synchronised"

// Settings and card files.
constexpr TextFormat<std::string_view> kFmtFileLeftAlone{803};  // "%s: left as it was"
// "another program holds the lock on %s (waited %d s)"
constexpr TextFormat<std::string_view, int> kFmtFileLocked{804};
// "%s: a symbolic link of user %d, who owns neither this process nor the directory; ..."
constexpr TextFormat<std::string_view, int> kFmtForeignLink{805};
// "%s: neither a regular file nor a character device or FIFO; not written"
constexpr TextFormat<std::string_view> kFmtNotAFileToWrite{806};
// "%s: changed while it was being written; not written"
constexpr TextFormat<std::string_view> kFmtChangedWhileWritten{807};
// "%s: longer than the limit of %d bytes"
constexpr TextFormat<std::string_view, int> kFmtOverLimit{808};
constexpr TextFormat<std::string_view> kFmtValueNotWritten{809};  // "%s: a value cannot be written"
// "%s: saved as UTF-16 ("Unicode"), which cannot be read; save it as ANSI or UTF-8"
constexpr TextFormat<std::string_view> kFmtUtf16File{810};
// "the card %s (port %d) is no longer in %s; another program changed it. ..."
constexpr TextFormat<std::string_view, int, std::string_view> kFmtCardNoLongerListed{811};

// The card list's tooltip and run's reach lines.
constexpr int kTextLastSuccess = 812;      // "Last success"
constexpr int kTextLastFailure = 813;      // "Last failure"
constexpr int kTextLastEightPasses = 814;  // "Last eight passes"
constexpr int kTextNever = 815;            // "never"

// The service's history of its cards across its restarts.
// "the cards' history is left out: %s"
constexpr TextFormat<std::string_view> kFmtHistoryLeftOut{850};
// "%s is damaged: the cards' history starts afresh"
constexpr TextFormat<std::string_view> kFmtHistoryDamaged{851};
// "cannot keep the cards' history: %s; it is tried again after the next pass"
constexpr TextFormat<std::string_view> kFmtHistoryNotWritten{852};

// The service's journal lines of its events, in plain punctuation.
constexpr int kMsgBroadcastWaitingLine = 853;   // "broadcast mode: waiting to send"
constexpr int kMsgBroadcastSentLine = 854;      // "broadcast mode: broadcast sent"
constexpr int kMsgIpWaitingLine = 855;          // "IP mode: waiting for the first pass"
constexpr int kMsgIpPassStartedLine = 856;      // "IP mode: pass started"
constexpr int kMsgCorrectionStoppedLine = 857;  // "correction stopped"
// "pass ended: %d cards, %d succeeded, %d failed"
constexpr TextFormat<int, int, int> kFmtPassEndedLine{858};
// "%s: card list not loaded: %s; the list stays empty until a reload loads it"
constexpr TextFormat<std::string_view, std::string_view> kFmtCardListNotLoaded{859};
// "the card list has an address that is not valid: %s"
constexpr TextFormat<std::string_view> kFmtBadCardAddress{860};
// "metrics not written, until they can be: %s"
constexpr TextFormat<std::string_view> kFmtMetricsNotWritten{861};

// Which state file status read, and one it cannot take.
// "state of the system service: %s"
constexpr TextFormat<std::string_view> kFmtSystemState{862};
// "state of this user's run: %s"
constexpr TextFormat<std::string_view> kFmtUserState{863};
// "%s is damaged: it is no state file that run wrote"
constexpr TextFormat<std::string_view> kFmtStateDamaged{864};
// "no adapter can broadcast: none is up with an IPv4 address and a broadcast address"
constexpr int kMsgNoBroadcastAdapter = 865;
// A settings file named on the command line, and run's start.
// "the settings file %s does not exist; cards add, cards import and find --add create it"
constexpr TextFormat<std::string_view> kFmtNoSettingsFile{880};
constexpr TextFormat<std::string_view> kFmtSettingsCreated{881};  // "created the settings file %s"
constexpr int kMsgNothingSent = 882;  // "no correction mode: nothing is sent to the cards"
// "datagrams passed over, not the card's reply: %d"
constexpr TextFormat<int> kFmtSkippedDatagrams{883};
// "run is already running for this user (pid %s, which holds %s); this one does not start"
constexpr TextFormat<std::string_view, std::string_view> kFmtRunAlreadyRunning{884};
// "cannot take the lock %s; a second run of this user would not be refused"
constexpr TextFormat<std::string_view> kFmtRunNotLocked{885};

// The service as the system's service manager runs it.
// "installed the service %s, which reads %s and starts with the system"
constexpr TextFormat<std::string_view, std::string_view> kFmtServiceInstalled{950};
constexpr TextFormat<std::string_view> kFmtServiceRemoved{951};  // "removed the service %s"
// "asked the service %s to read its settings again"
constexpr TextFormat<std::string_view> kFmtServiceReloadAsked{952};
// "cannot install the service %s: %s"
constexpr TextFormat<std::string_view, std::string_view> kFmtServiceNotInstalled{953};
// "cannot remove the service %s: %s"
constexpr TextFormat<std::string_view, std::string_view> kFmtServiceNotRemoved{954};
// "cannot ask the service %s to read its settings again: %s"
constexpr TextFormat<std::string_view, std::string_view> kFmtServiceNotReloaded{955};
// "run --service %s is started by the service manager (sc start %s), not by hand: %s"
constexpr TextFormat<std::string_view, std::string_view, std::string_view> kFmtNotStartedAsService{
    956};
// "systemd starts the service from the package's units: systemctl enable --now lumochron"
constexpr int kMsgServiceFromUnits = 957;
// "Keeps the clocks of the LED display control cards on the LAN in step with this PC's clock"
constexpr int kMsgServiceDescription = 958;
// "the service %s is not started again after a failure: %s"
constexpr TextFormat<std::string_view, std::string_view> kFmtServiceNotRestarted{959};

// A serial device.
// "%s: COM numbers run from COM1 to COM1024"
constexpr TextFormat<std::string_view> kFmtComNumberRange{900};

// How the command line names a card of the list.
// "\"%s\" is neither a card's index in cards list nor its address (A or A:PORT)"
constexpr TextFormat<std::string_view> kFmtNotACardName{901};
// "no card at %s in the card list"
constexpr TextFormat<std::string_view> kFmtNoCardAtAddress{902};
// "%s is the address of %d cards (indexes %s); name one by its port (A:PORT), ..."
constexpr TextFormat<std::string_view, int, std::string_view> kFmtAddressOfCards{903};
// "the card with index %s is %s, not %s; the list has changed (see cards list)"
constexpr TextFormat<std::string_view, std::string_view, std::string_view> kFmtIndexHoldsOther{904};
// "\"%s\": after an index comes the address the card must have (INDEX A or INDEX A:PORT)"
constexpr TextFormat<std::string_view> kFmtNotTheIndexAddress{905};

// A card's name.
constexpr int kMsgNameNotUtf8 = 1100;       // "the name is not UTF-8 text"
constexpr int kMsgNameHoldsControl = 1101;  // "a name holds no control characters ..."
// "the name has %d characters; a name has at most %d"
constexpr TextFormat<int, int> kFmtNameTooLong{1102};
// "%s holds text that is not UTF-8; a card's name is kept only in a file of UTF-8 text ..."
constexpr TextFormat<std::string_view> kFmtNameNeedsUtf8File{1103};
constexpr int kTitleName = 1104;  // "Name"

// A search of address ranges.
// "\"%s\" is no address range (A.B.C.D/N or FIRST-LAST)"
constexpr TextFormat<std::string_view> kFmtNotARange{1110};
// "the ranges hold %s addresses; a search asks at most %d"
constexpr TextFormat<std::string_view, int> kFmtRangeTooLarge{1111};
constexpr int kTitleFoundBy = 1112;         // "Found by"
constexpr int kMsgFoundByBroadcast = 1113;  // "broadcast"
constexpr int kMsgFoundByRange = 1114;      // "range"
// "asked %d of %d addresses, %d cards answered"
constexpr TextFormat<int, int, int> kFmtRangeProgress{1115};
constexpr int kMsgRangeSocketFailed = 1116;  // "cannot open a socket for the range search"
constexpr int kTitleNote = 1117;             // "Note"
constexpr int kMsgClash = 1118;              // "clash: two cards answer from this address"
// "replaced: the card answered with %s before"
constexpr TextFormat<std::string_view> kFmtReplaced{1119};
// "two cards answer from one address: %s"
constexpr TextFormat<std::string_view> kFmtClashes{1120};

// The service's inventory.
constexpr TextFormat<std::string_view> kFmtInventoryFound{1130};
constexpr TextFormat<std::string_view> kFmtInventoryMissing{1131};
constexpr TextFormat<std::string_view> kFmtInventoryUnlisted{1132};
constexpr TextFormat<std::string_view> kFmtInventoryClash{1133};
constexpr TextFormat<std::string_view, std::string_view, std::string_view> kFmtInventoryReplaced{
    1134};
constexpr TextFormat<std::string_view> kFmtInventoryGone{1135};
constexpr int kMsgInventoryIntervalShort = 1136;
// "inventory of %s: %d found, %d listed and not found, %d not listed, %d clashing, %d replaced"
constexpr TextFormat<std::string_view, int, int, int, int, int> kFmtInventoryStatus{1137};
// find --serial.
// "\"%s\" are no card addresses (FIRST-LAST, 1 to 65535)"
constexpr TextFormat<std::string_view> kFmtNotCardAddresses{1138};
// "asked %d of %d card addresses, %d cards answered"
constexpr TextFormat<int, int, int> kFmtSerialProgress{1139};
