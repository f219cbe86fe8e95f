#include "console/win32/WinMainDialog.h"

#include <windows.h>

#include <cstdlib>
#include <thread>

#include "base/SocketApi.h"
#include "base/SystemTime.h"
#include "base/win32/WideText.h"
#include "cardlist/StartupSettings.h"
#include "console/ConsoleText.h"
#include "console/win32/RunKey.h"
#include "correction/LanCorrections.h"
#include "discovery/win32/WinDialogGroupFind.h"
#include "res/ControlIds.h"
#include "res/DialogTemplates.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "res/win32/MessageBoxes.h"

using namespace main_window;

namespace {

enum Timer : UINT_PTR {
    kClockTimer = 1,     // every second: the time line and the countdown
    kIntervalTimer = 2,  // one correction per interval
};

// The second boundary a broadcast waits for has come; wParam the shot.
constexpr UINT kBoundaryReached = WM_APP + 3;

// Menu 111, "设置" → "语言", as the window's context menu.
enum LanguageCommand : UINT {
    kLanguageAuto = 40007,
    kLanguageChinese = 40008,
    kLanguageTraditional = 40009,
    kLanguageEnglish = 40010,
};

// A property of the main window by which a second start finds it.
constexpr wchar_t kWindowMark[] = L"Lumochron.MainWindow";

}  // namespace

WindowHandle CMainDialog::FindRunning() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND window, LPARAM result) -> BOOL {
            if (GetPropW(window, kWindowMark) == nullptr) {
                return TRUE;
            }
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

CMainDialog::CMainDialog(CardStore& store, std::string executablePath)
    : Win32Dialog(MainWindowTemplate(), DialogFrame::Main),
      m_store(store),
      m_executablePath(std::move(executablePath)),
      m_clockChanges(Clock::System()) {
    m_pass = std::make_unique<IpPass>(
        store,
        [this] {
            // A worker's thread: the results are handled on the window's own.
            if (Window() != nullptr) {
                PostMessageW(Window(), kCorrectResult, 0, 0);
            }
        },
        SocketApi::System(), Clock::System());
    m_cardList = std::make_unique<CScreenListDlg>(store, m_pass->Status());
    // The card list loads before anything else is read, and a bad card address is
    // said before any window exists.
    if (const std::optional<LoadFailure> failure = m_store.LoadCardList()) {
        ShowPlainBox(nullptr, BoxIcon::Warning, kCaptionTip, LoadFailureMessage(m_store, *failure));
    }
    m_pass->AddResultListener([this](const CorrectResult& result) {
        if (result.outcome == kOutcomeCountsOnly) {
            m_cardList->OnPassStart();
        } else {
            m_cardList->OnCardResult(result.card);
        }
    });
    m_pass->AddObserver(m_events);
    m_sender = std::make_unique<LanCorrections>(*m_pass);
    m_scheduler = std::make_unique<CorrectionScheduler>(*this, m_events, *m_sender, Clock::System(),
                                                        ClockSync::System());
    m_startup = std::make_unique<StartupSettings>(LoadStartupSettings(m_store.Path()));
}

CMainDialog::~CMainDialog() {
    if (m_statusBrush != nullptr) {
        DeleteObject(m_statusBrush);
    }
}

bool CMainDialog::Open() {
    if (Create() == nullptr) {
        return false;
    }
    ShowWindow(Window(), SW_SHOWNORMAL);
    return true;
}

bool CMainDialog::OnInitDialog() {
    SetProgramIcon(Window());
    SetPropW(Window(), kWindowMark, reinterpret_cast<HANDLE>(1));
    for (const int id : {125, 516, 515, 520}) {
        AddItem(kUnitBox, LoadResString(id));
    }
    SetSelection(kUnitBox, m_startup->nSel);
    SetText(kIntervalEdit, std::to_string(m_startup->Timer));
    for (const int id : {123, 124}) {
        AddItem(kModeBox, LoadResString(id));
    }
    // No further than the frame's inside.
    FitToItems(kUnitBox, 190);
    FitToItems(kModeBox, 190);
    m_statusBrush = CreateSolidBrush(RGB(0, 0, 0));
    SetTimeLine(MainWindowEvents::InitialTimeLine(Clock::System().LocalNow()));
    SetStatusLine(LoadResString(kMsgCorrectStopped));
    SetTimer(Window(), kClockTimer, 1000, nullptr);
    m_tray.SetOwner(Window());

    SetSelection(kModeBox, ModeIndex(CorrectionModeAt(m_startup->CorrectMode)));
    m_scheduler->OnModeChange(CorrectionModeAt(Selection(kModeBox)));

    if (m_startup->bStart != 0) {
        SetChecked(kAutoStartBox, true);
        PostMessageW(Window(), WM_COMMAND, MAKEWPARAM(kAutoStartBox, BN_CLICKED), 0);
        PostMessageW(Window(), WM_COMMAND, MAKEWPARAM(kAutoCorrectButton, BN_CLICKED), 0);
    }
    Focus(kAutoCorrectButton);
    return false;
}

void CMainDialog::OnCommand(int id, int code) {
    switch (id) {
        case kAutoCorrectButton:
            OnAutoCorrect();
            break;
        case kTimingTestButton:
            m_scheduler->OnTimingTest();
            break;
        case kFindCardButton:
            OnFindCard();
            break;
        case kAutoStartBox:
            OnAutoStart();
            break;
        case kCardListButton:
        case kViewResultsButton:
            OnCardList();
            break;
        case kModeBox:
            if (code == CBN_SELCHANGE) {
                m_scheduler->OnModeChange(CorrectionModeAt(Selection(kModeBox)));
            }
            break;
        case CTrayIcon::kShowHideCommand:
            OnShowHide();
            break;
        case IDCANCEL:
            OnCancel();
            break;
        case kLanguageAuto:
            OnLanguage(LanguageChoice::Auto);
            break;
        case kLanguageChinese:
            OnLanguage(LanguageChoice::SimplifiedChinese);
            break;
        case kLanguageEnglish:
            OnLanguage(LanguageChoice::English);
            break;
        default:
            break;
    }
}

std::optional<std::intptr_t> CMainDialog::OnMessage(unsigned message, std::uintptr_t wParam,
                                                    std::intptr_t lParam) {
    switch (message) {
        case WM_TIMER:
            if (wParam == kClockTimer) {
                m_scheduler->OnTick();
                CheckClockChange();  // a new UTC offset shows at a tick
            } else if (wParam == kIntervalTimer) {
                m_scheduler->OnIntervalTimer();
            }
            return TRUE;
        case kBoundaryReached:
            if (wParam == m_boundaryShot) {
                m_scheduler->OnBoundaryTimer();
            }
            return TRUE;
        case WM_TIMECHANGE:
            CheckClockChange();
            return TRUE;
        case kBringToFront:
            BringToFront();
            return TRUE;
        case kCorrectResult:
            m_pass->HandleResults();
            return TRUE;
        case CTrayIcon::kTrayNotify:
            SetWindowLongPtrW(Window(), DWLP_MSGRESULT, m_tray.OnTrayNotification(wParam, lParam));
            return TRUE;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_MINIMIZE) {
                // Into the tray; where no notification area takes the icon the window
                // only minimises, as nothing could show it again once hidden.
                m_tray.SetIcon(CTrayIcon::kIconId);
                DefWindowProcW(Window(), message, wParam, lParam);
                if (m_tray.IsShown()) {
                    ShowWindow(Window(), SW_HIDE);
                }
                return TRUE;
            }
            return std::nullopt;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
            return OnControlColour(wParam, lParam);
        case WM_CONTEXTMENU: {
            HMENU popup = CreatePopupMenu();
            HMENU languages = CreatePopupMenu();
            AppendMenuW(languages, MF_STRING, kLanguageAuto, L"自动");
            AppendMenuW(languages, MF_STRING, kLanguageChinese, L"中文简体");
            // There is no Traditional Chinese table.
            AppendMenuW(languages, MF_STRING | MF_GRAYED, kLanguageTraditional, L"中文繁体");
            AppendMenuW(languages, MF_STRING, kLanguageEnglish, L"英文");
            AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(languages), L"语言");
            POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (lParam == -1) {  // from the keyboard: at the window's corner
                RECT window{};
                GetWindowRect(Window(), &window);
                at = {window.left + 16, window.top + 16};
            }
            TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, Window(), nullptr);
            DestroyMenu(popup);
            return TRUE;
        }
        default:
            return std::nullopt;
    }
}

std::optional<std::intptr_t> CMainDialog::OnControlColour(std::uintptr_t context,
                                                          std::intptr_t control) {
    const auto dc = reinterpret_cast<HDC>(context);
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(control));
    if (id == kTimeLine) {
        SetTextColor(dc, RGB(0, 0, 255));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<std::intptr_t>(GetSysColorBrush(COLOR_BTNFACE));
    }
    if (id == kStatusLine) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 255, 0));
        return reinterpret_cast<std::intptr_t>(m_statusBrush);
    }
    if (id == kClockWarning) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(192, 0, 0));
        return reinterpret_cast<std::intptr_t>(GetSysColorBrush(COLOR_BTNFACE));
    }
    return std::nullopt;
}

void CMainDialog::SetTimeLine(const std::string& text) {
    SetText(kTimeLine, text);
}

void CMainDialog::SetClockWarning(const std::string& text) {
    if (Text(kClockWarning) != text) {
        SetText(kClockWarning, text);
    }
}

void CMainDialog::SetStatusLine(const std::string& text) {
    SetText(kStatusLine, text);
}

void CMainDialog::SetAutoCorrectCaption(const std::string& text) {
    SetText(kAutoCorrectButton, text);
}

void CMainDialog::EnableControl(int id, bool enable) {
    Enable(id, enable);
}

void CMainDialog::ShowWarning(int textId, int captionId) {
    ShowPlainBox(Window(), BoxIcon::Warning, captionId, LoadResString(textId));
}

void CMainDialog::ResetIntervalText() {
    SetText(kIntervalEdit, "10");
    Focus(kIntervalEdit);
}

void CMainDialog::ArmIntervalTimer(std::chrono::milliseconds period) {
    SetTimer(Window(), kIntervalTimer, static_cast<UINT>(period.count()), nullptr);
}

void CMainDialog::DisarmIntervalTimer() {
    KillTimer(Window(), kIntervalTimer);
}

// A window timer fires up to a tick of the system's clock late (10 to 16 ms): the
// second boundary a broadcast waits for is slept to on a thread of its own, to the
// millisecond, and posted. Arming again makes the shot not yet fired stale.
void CMainDialog::ArmBoundaryTimer(std::chrono::milliseconds delay) {
    const auto until = std::chrono::steady_clock::now() + delay;
    const WPARAM shot = ++m_boundaryShot;
    std::thread([window = Window(), until, shot] {
        SleepUntil(until);
        PostMessageW(window, kBoundaryReached, shot, 0);
    }).detach();
}

void CMainDialog::CheckClockChange() {
    if (const ClockChangeWatch::Change change = m_clockChanges.Check();
        change != ClockChangeWatch::Change::None) {
        m_scheduler->OnTimeJump(change);
    }
}

void CMainDialog::SaveSettings() {
    const std::string timerText = Text(kIntervalEdit);
    const StartupSettings settings{
        .bStart = IsChecked(kAutoStartBox) || m_scheduler->bRunning ? 1 : 0,
        .nSel = Selection(kUnitBox),
        .Timer = static_cast<int>(std::atol(timerText.c_str())),
        .CorrectMode = ModeIndex(CorrectionModeAt(Selection(kModeBox)))};
    if (const FileOutcome written = SaveStartupSettings(m_store.Path(), settings, timerText);
        !written) {
        ShowWriteFailure(written);
    }
}

void CMainDialog::ShowWriteFailure(const FileOutcome& written) {
    ShowApplicationBox(FormatText(kFmtChangeNotSaved, written.Message()));
}

void CMainDialog::OnAutoCorrect() {
    const bool wasRunning = m_scheduler->bRunning;
    m_scheduler->OnAutoCorrect(Text(kIntervalEdit), Selection(kUnitBox));
    // The settings it started with are the next start's.
    if (!wasRunning && m_scheduler->bRunning) {
        SaveSettings();
    }
}

void CMainDialog::OnAutoStart() {
    if (!IsChecked(kAutoStartBox)) {
        RemoveRunValue(m_executablePath);
        return;
    }
    if (!WriteRunValue(m_executablePath)) {
        ShowApplicationBox(LoadResString(kMsgAutostartFailed));
    }
}

void CMainDialog::OnFindCard() {
    CDialogGroupFind dialog(m_store);
    dialog.RunModal(Window());
}

void CMainDialog::OnCardList() {
    m_cardList->RunModal(Window());
}

void CMainDialog::OnShowHide() {
    if (IsWindowVisible(Window())) {
        ShowWindow(Window(), SW_HIDE);
        return;
    }
    BringToFront();
}

void CMainDialog::BringToFront() {
    ShowWindow(Window(), SW_SHOWNORMAL);
    SetForegroundWindow(Window());
    m_tray.SetIconHandle(nullptr);
    Focus(kAutoCorrectButton);
}

void CMainDialog::OnLanguage(LanguageChoice choice) {
    if (const FileOutcome written = SaveLanguageChoice(LanguageFilePath(m_store.Path()), choice);
        !written) {
        ShowWriteFailure(written);
        return;
    }
    m_relaunch = true;
    OnCancel();
}

// Esc, the close box and the system menu all end here: the settings are saved and
// the program ends.
void CMainDialog::OnCancel() {
    SaveSettings();
    KillTimer(Window(), kClockTimer);
    KillTimer(Window(), kIntervalTimer);
    ++m_boundaryShot;  // a shot under way finds nothing to do
    m_tray.SetIconHandle(nullptr);
    RemovePropW(Window(), kWindowMark);
    DestroyWindow(Window());
    PostQuitMessage(0);
}
