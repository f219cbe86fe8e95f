#pragma once

#include <QString>
#include <QWidget>
#include <initializer_list>
#include <map>
#include <span>
#include <vector>

#include "res/DialogTemplates.h"

class QDialog;
class QTableWidget;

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
