#pragma once

#include <optional>
#include <string>
#include <vector>

// The dialogs of the desktop program as templates in dialog units, in both
// languages: what each front end builds its windows from. Control ids: ControlIds.h.

// The kinds of control a dialog template holds. A list is a report view: column
// titles, one row per item one text line high, full-row single selection and grid
// lines; Tab leaves it for the next control.
enum class ControlKind { PushButton, CheckBox, Edit, ComboBox, Label, GroupBox, List };

// Style flags of a control; they combine.
enum ControlStyle : unsigned {
    kDefaultButton = 1u << 0,  // push button: Enter presses it
    kReadOnly = 1u << 1,       // edit
    kDigitsOnly = 1u << 2,     // edit: takes the digits 0 to 9 only
    kCentred = 1u << 3,        // edit: centred text
    kRightAligned = 1u << 4,   // label
    kDisabled = 1u << 5,       // created disabled
};

// A rectangle in dialog units.
struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// One control of a template. A control without id (-1) carries a name of its own.
struct DialogControl {
    int id = -1;
    ControlKind kind = ControlKind::Label;
    const char* english = "";
    const char* chinese = "";
    DialogRect rect{};
    std::optional<DialogRect> chineseRect = std::nullopt;  // where the Chinese template differs
    unsigned style = 0;
    int buddy = -1;  // a label: the id of the control it labels
    const char* name = nullptr;
    // What a screen reader calls a control that no label names.
    const char* englishName = nullptr;
    const char* chineseName = nullptr;
};

// A dialog template: caption, size in dialog units and the controls in template
// order, which is also the tab order.
struct DialogTemplate {
    const char* englishCaption = "";
    const char* chineseCaption = "";
    int width = 0;
    int height = 0;
    std::vector<DialogControl> controls{};
};

// The height of a drop-down list's selection field, in dialog units; a combo box's
// template height is that of its open list.
inline constexpr int kSelectionFieldHeight = 13;

// The rectangle of a control in the language given.
DialogRect RectIn(const DialogControl& control, bool chinese);

// A label's text as the accessible name of what it labels: "Interval:" → "Interval".
std::string AccessibleName(const std::string& labelText);

const DialogTemplate& MainWindowTemplate();    // dialog 104
const DialogTemplate& CardListTemplate();      // dialog 404
const DialogTemplate& CardSettingsTemplate();  // dialog 195
const DialogTemplate& GroupFindTemplate();     // dialog 403
const DialogTemplate& SetHardParamTemplate();  // dialog 102
