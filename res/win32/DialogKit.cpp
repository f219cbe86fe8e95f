#include "res/win32/DialogKit.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>

#include "base/win32/WideText.h"
#include "res/StringTable.h"

namespace {

// The predefined classes of a template's controls, by their ordinals.
constexpr std::uint16_t kButtonClass = 0x0080;
constexpr std::uint16_t kEditClass = 0x0081;
constexpr std::uint16_t kStaticClass = 0x0082;
constexpr std::uint16_t kComboBoxClass = 0x0085;

constexpr int kProgramIconId = 109;

class TemplateWriter {
public:
    void Word(std::uint16_t word) { m_words.push_back(word); }
    void DoubleWord(std::uint32_t value) {
        Word(static_cast<std::uint16_t>(value & 0xFFFF));
        Word(static_cast<std::uint16_t>(value >> 16));
    }
    void Text(const std::wstring& text) {
        for (const wchar_t each : text) {
            Word(static_cast<std::uint16_t>(each));
        }
        Word(0);
    }
    // Each control begins on a double-word boundary.
    void Align() {
        if (m_words.size() % 2 != 0) {
            Word(0);
        }
    }
    std::vector<std::uint16_t> Take() { return std::move(m_words); }

private:
    std::vector<std::uint16_t> m_words;
};

struct ControlClass {
    std::uint16_t atom = 0;  // 0: by name
    const wchar_t* name = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
};

ControlClass ClassOf(const DialogControl& control) {
    const bool tabStop =
        control.kind != ControlKind::Label && control.kind != ControlKind::GroupBox;
    DWORD common = WS_CHILD | WS_VISIBLE;
    if (tabStop) {
        common |= WS_TABSTOP | WS_GROUP;
    }
    if ((control.style & kDisabled) != 0) {
        common |= WS_DISABLED;
    }
    switch (control.kind) {
        case ControlKind::PushButton:
            return {kButtonClass, nullptr,
                    common |
                        ((control.style & kDefaultButton) != 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)};
        case ControlKind::CheckBox:
            return {kButtonClass, nullptr, common | BS_AUTOCHECKBOX};
        case ControlKind::Edit: {
            DWORD style = common | ES_AUTOHSCROLL;
            style |= (control.style & kReadOnly) != 0 ? ES_READONLY : 0;
            style |= (control.style & kDigitsOnly) != 0 ? ES_NUMBER : 0;
            style |= (control.style & kCentred) != 0 ? ES_CENTER : 0;
            return {kEditClass, nullptr, style, WS_EX_CLIENTEDGE};
        }
        case ControlKind::ComboBox:
            return {kComboBoxClass, nullptr, common | CBS_DROPDOWNLIST | WS_VSCROLL};
        case ControlKind::Label:
            // One line: a label too narrow for its text is widened (FitLabels), not
            // broken into lines that its height cannot show.
            return {kStaticClass, nullptr,
                    common | ((control.style & kRightAligned) != 0 ? SS_RIGHT : SS_LEFTNOWORDWRAP)};
        case ControlKind::GroupBox:
            return {kButtonClass, nullptr, common | BS_GROUPBOX};
        case ControlKind::List:
            return {0, WC_LISTVIEWW, common | LVS_REPORT | LVS_SINGLESEL | WS_BORDER,
                    WS_EX_CLIENTEDGE};
    }
    return {kStaticClass, nullptr, common};
}

// The order the controls are written in: see DialogTemplateMemory.
std::vector<const DialogControl*> WritingOrder(const DialogTemplate& dialogTemplate) {
    std::vector<const DialogControl*> order;
    const auto labelOf = [&](int id) -> const DialogControl* {
        for (const DialogControl& each : dialogTemplate.controls) {
            if (each.kind == ControlKind::Label && each.buddy == id && id != -1) {
                return &each;
            }
        }
        return nullptr;
    };
    for (const DialogControl& control : dialogTemplate.controls) {
        if (control.kind == ControlKind::GroupBox) {
            continue;
        }
        if (control.kind == ControlKind::Label && control.buddy != -1) {
            continue;  // written before what it labels
        }
        if (const DialogControl* label = labelOf(control.id)) {
            order.push_back(label);
        }
        order.push_back(&control);
    }
    for (const DialogControl& control : dialogTemplate.controls) {
        if (control.kind == ControlKind::GroupBox) {
            order.push_back(&control);
        }
    }
    return order;
}

// The rectangle of a child in its dialog's client coordinates.
RECT ChildRect(HWND dialog, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Widens each label whose text does not fit, where the font is wider than the one the
// template was laid out for: to the right into the free room before the next control
// of its row (or the dialog's edge), then to the left likewise.
void FitLabels(HWND dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    HDC context = GetDC(dialog);
    const auto previous =
        SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    for (HWND label : children) {
        wchar_t className[16] = {};
        GetClassNameW(label, className, static_cast<int>(std::size(className)));
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(label, GWL_STYLE));
        if (lstrcmpiW(className, L"Static") != 0 || (style & SS_TYPEMASK) > SS_LEFTNOWORDWRAP) {
            continue;
        }
        const std::wstring text = Wide(WindowText(label));
        SIZE extent{};
        GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
        RECT rect = ChildRect(dialog, label);
        const LONG lacking = extent.cx + 1 - (rect.right - rect.left);
        if (text.empty() || lacking <= 0) {
            continue;
        }
        LONG right = client.right;
        LONG left = client.left;
        for (HWND other : children) {
            const RECT beside = ChildRect(dialog, other);
            wchar_t otherClass[16] = {};
            GetClassNameW(other, otherClass, static_cast<int>(std::size(otherClass)));
            const bool frame = lstrcmpiW(otherClass, L"Button") == 0 &&
                               (GetWindowLongPtrW(other, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
            if (other == label || frame || beside.bottom <= rect.top || beside.top >= rect.bottom) {
                continue;
            }
            if (beside.left >= rect.right) {
                right = std::min(right, beside.left - 1);
            } else if (beside.right <= rect.left) {
                left = std::max(left, beside.right + 1);
            }
        }
        const LONG grow = std::min(lacking, std::max(0L, right - rect.right));
        const LONG shift = std::min(lacking - grow, std::max(0L, rect.left - left));
        rect.right += grow;
        rect.left -= shift;
        SetWindowPos(label, nullptr, rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SelectObject(context, previous);
    ReleaseDC(dialog, context);
}

}  // namespace

std::vector<std::uint16_t> DialogTemplateMemory(const DialogTemplate& dialogTemplate, bool chinese,
                                                DialogFrame frame) {
    const std::vector<const DialogControl*> order = WritingOrder(dialogTemplate);
    DWORD style = DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    if (frame == DialogFrame::Main) {
        style |= WS_MINIMIZEBOX;
    }
    TemplateWriter out;
    out.Word(1);        // version
    out.Word(0xFFFF);   // the extended template
    out.DoubleWord(0);  // help id
    out.DoubleWord(frame == DialogFrame::Main ? WS_EX_APPWINDOW : 0);
    out.DoubleWord(style);
    out.Word(static_cast<std::uint16_t>(order.size()));
    out.Word(0);
    out.Word(0);
    out.Word(static_cast<std::uint16_t>(dialogTemplate.width));
    out.Word(static_cast<std::uint16_t>(dialogTemplate.height));
    out.Word(0);  // no menu
    out.Word(0);  // the dialog class
    out.Text(Wide(chinese ? dialogTemplate.chineseCaption : dialogTemplate.englishCaption));
    out.Word(8);                                                 // points
    out.Word(400);                                               // weight
    out.Word(static_cast<std::uint16_t>(DEFAULT_CHARSET << 8));  // not italic; the charset
    out.Text(L"MS Shell Dlg");

    for (const DialogControl* control : order) {
        const ControlClass kind = ClassOf(*control);
        const DialogRect rect = RectIn(*control, chinese);
        out.Align();
        out.DoubleWord(0);  // help id
        out.DoubleWord(kind.exStyle);
        out.DoubleWord(kind.style);
        out.Word(static_cast<std::uint16_t>(rect.x));
        out.Word(static_cast<std::uint16_t>(rect.y));
        out.Word(static_cast<std::uint16_t>(rect.width));
        out.Word(static_cast<std::uint16_t>(rect.height));
        out.DoubleWord(static_cast<std::uint32_t>(control->id));
        if (kind.atom != 0) {
            out.Word(0xFFFF);
            out.Word(kind.atom);
        } else {
            out.Text(kind.name);
        }
        out.Text(Wide(chinese ? control->chinese : control->english));
        out.Word(0);  // no creation data
    }
    return out.Take();
}

Win32Dialog::Win32Dialog(const DialogTemplate& dialogTemplate, DialogFrame frame)
    : m_memory(
          DialogTemplateMemory(dialogTemplate, CurrentLanguage() == Language::Chinese, frame)) {}

Win32Dialog::~Win32Dialog() {
    if (m_window != nullptr && IsWindow(m_window)) {
        SetWindowLongPtrW(m_window, DWLP_USER, 0);
        DestroyWindow(m_window);
    }
}

std::intptr_t Win32Dialog::RunModal(WindowHandle owner) {
    const INT_PTR result = DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(m_memory.data()), owner,
        reinterpret_cast<DLGPROC>(&Win32Dialog::Procedure), reinterpret_cast<LPARAM>(this));
    m_window = nullptr;
    return result;
}

WindowHandle Win32Dialog::Create() {
    return CreateDialogIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(m_memory.data()), nullptr,
        reinterpret_cast<DLGPROC>(&Win32Dialog::Procedure), reinterpret_cast<LPARAM>(this));
}

std::intptr_t __stdcall Win32Dialog::Procedure(WindowHandle window, unsigned message,
                                               std::uintptr_t wParam, std::intptr_t lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<Win32Dialog*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        dialog->m_window = window;
        FitLabels(window);
        return dialog->OnInitDialog() ? TRUE : FALSE;
    }
    auto* dialog = reinterpret_cast<Win32Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
    if (dialog == nullptr) {
        return FALSE;
    }
    if (const std::optional<std::intptr_t> answer = dialog->OnMessage(message, wParam, lParam)) {
        return *answer;
    }
    if (message == WM_COMMAND) {
        dialog->OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

void Win32Dialog::EndModal(std::intptr_t result) {
    EndDialog(m_window, result);
}

WindowHandle Win32Dialog::Control(int id) const {
    return GetDlgItem(m_window, id);
}

std::string WindowText(WindowHandle window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return Utf8(text);
}

std::string Win32Dialog::Text(int id) const {
    return WindowText(Control(id));
}

void Win32Dialog::SetText(int id, const std::string& text) {
    SetDlgItemTextW(m_window, id, Wide(text).c_str());
}

void Win32Dialog::Enable(int id, bool enable) {
    EnableWindow(Control(id), enable ? TRUE : FALSE);
}

bool Win32Dialog::IsChecked(int id) const {
    return IsDlgButtonChecked(m_window, id) == BST_CHECKED;
}

void Win32Dialog::SetChecked(int id, bool checked) {
    CheckDlgButton(m_window, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void Win32Dialog::AddItem(int id, const std::string& text) {
    SendDlgItemMessageW(m_window, id, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

int Win32Dialog::Selection(int id) const {
    return static_cast<int>(SendDlgItemMessageW(m_window, id, CB_GETCURSEL, 0, 0));
}

void Win32Dialog::SetSelection(int id, int index) {
    SendDlgItemMessageW(m_window, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void Win32Dialog::Focus(int id) {
    SendMessageW(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(id)), TRUE);
}

bool Win32Dialog::HasFocus(int id) const {
    return GetFocus() == Control(id);
}

void Win32Dialog::FitToItems(int id, int rightLimit) {
    HWND box = Control(id);
    HDC context = GetDC(box);
    const auto previous =
        SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
    int widest = 0;
    const auto count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
    for (int item = 0; item < count; ++item) {
        std::wstring text(static_cast<std::size_t>(SendMessageW(box, CB_GETLBTEXTLEN, item, 0)) + 1,
                          L'\0');
        text.resize(static_cast<std::size_t>(
            SendMessageW(box, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text.data()))));
        SIZE extent{};
        GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
        widest = std::max(widest, static_cast<int>(extent.cx));
    }
    SelectObject(context, previous);
    ReleaseDC(box, context);

    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(box, &info);
    RECT frame{};
    GetWindowRect(box, &frame);
    MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&frame), 2);
    RECT limit{0, 0, rightLimit, 0};
    MapDialogRect(m_window, &limit);
    // The text is drawn a few pixels in from each side of the selection field.
    const int room = info.rcItem.right - info.rcItem.left - 4;
    const int width = std::min(static_cast<int>(frame.right - frame.left) + widest - room,
                               static_cast<int>(limit.right - frame.left));
    if (width > frame.right - frame.left) {
        SetWindowPos(box, nullptr, 0, 0, width, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void SetProgramIcon(WindowHandle window) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const auto big =
        static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    const auto small = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kProgramIconId),
                                                     IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                     GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}
