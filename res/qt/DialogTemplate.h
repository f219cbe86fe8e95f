#pragma once

#include <QString>
#include <QWidget>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <vector>

class QDialog;
class QTableWidget;

// The kinds of control a dialog template holds. A list is a report view: a
// QTableWidget with column titles, one row per item one text line high, full-row
// single selection and grid lines; Tab leaves it for the next control.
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

// The widgets a builder made, by control id.
class DialogWidgets {
public:
    void Add(int id, QWidget* widget) { m_widgets[id] = widget; }

    // The control of that id as T; null when there is none or it is no T.
    template <typename T>
    T* Get(int id) const {
        const auto found = m_widgets.find(id);
        return found == m_widgets.end() ? nullptr : qobject_cast<T*>(found->second);
    }

private:
    std::map<int, QWidget*> m_widgets;
};

// Lays out the dialog from the template in the language in use: the dialog font,
// the caption, the fixed size and the controls, each placed in pixels converted from
// dialog units and named from its kind and id ("button1012", "edit1010", "combo1011",
// "check1006", "label1174", "group..", "list1108") or by its own name. Labels become
// the buddies of the controls they label, which take the label's text as their
// accessible name. A drop-down list is as high as its selection field; its template
// height is that of the open list.
DialogWidgets BuildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate);

// A column of a list: its title and its width in pixels.
struct ListColumn {
    QString title;
    int width = 0;
};

// Gives a list its columns, in this order, all left-aligned.
void SetListColumns(QTableWidget& list, std::initializer_list<ListColumn> columns);

// Fits a list's columns to their texts once its rows have changed: each column is as
// wide as widths gives (pixels, one a column), or as its title and widest cell need
// where that is more. Where that is wider than the list beside its vertical scroll
// bar, the columns that have room to spare give it up, each in proportion to its
// spare room, so that every column shows whole with no scroll bar across; only texts
// that need more than the list's width in all scroll.
void FitColumns(QTableWidget& list, std::span<const int> widths);

// Shows a filled list from its first row, now or when it is shown: the first row
// becomes the current one, the selection stays where it is.
void ShowFirstRow(QTableWidget& list);
