#include "res/qt/DialogTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>

#include "res/StringTable.h"
#include "res/qt/DialogFont.h"
#include "res/qt/DialogUnits.h"
#include "res/qt/ResText.h"

namespace {

const char* NamePrefix(ControlKind kind) {
    switch (kind) {
        case ControlKind::PushButton:
            return "button";
        case ControlKind::CheckBox:
            return "check";
        case ControlKind::Edit:
            return "edit";
        case ControlKind::ComboBox:
            return "combo";
        case ControlKind::Label:
            return "label";
        case ControlKind::GroupBox:
            return "group";
        case ControlKind::List:
            return "list";
    }
    // Reached only by a value outside the enumerators.
    return "control";
}

// Makes the widget with the dialog as its parent and applies the style flags that belong to its
// kind; kDisabled is left to BuildDialog, as it applies to every kind. An edit, a combo box or a
// list ignores the text.
QWidget* MakeControl(const DialogControl& control, const QString& text, QDialog& dialog) {
    switch (control.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, &dialog);
            button->setDefault((control.style & kDefaultButton) != 0);
            return button;
        }
        case ControlKind::CheckBox:
            return new QCheckBox(text, &dialog);
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(&dialog);
            edit->setReadOnly((control.style & kReadOnly) != 0);
            if ((control.style & kCentred) != 0) {
                edit->setAlignment(Qt::AlignCenter);
            }
            if ((control.style & kDigitsOnly) != 0) {
                // The validator is a child of the edit and is deleted with it. The pattern also
                // matches the empty text, so whoever reads the number must expect an empty field.
                // It limits what the user enters, not what setText puts there.
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[0-9]*")), edit));
            }
            return edit;
        }
        case ControlKind::ComboBox:
            return new QComboBox(&dialog);
        case ControlKind::Label: {
            auto* label = new QLabel(text, &dialog);
            if ((control.style & kRightAligned) != 0) {
                label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            return label;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(text, &dialog);
        case ControlKind::List: {
            auto* list = new QTableWidget(&dialog);
            list->setSelectionBehavior(QAbstractItemView::SelectRows);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setEditTriggers(QAbstractItemView::NoEditTriggers);
            list->setShowGrid(true);
            // Without sorting, rows keep the order in which they were filled in.
            list->setSortingEnabled(false);
            list->setWordWrap(false);
            list->verticalHeader()->hide();
            list->horizontalHeader()->setSectionsClickable(false);
            list->horizontalHeader()->setStretchLastSection(false);
            list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // Rows one line of the dialog font high.
            list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
            // Tab leaves the list for the next control; the arrows move between rows.
            list->setTabKeyNavigation(false);
            return list;
        }
    }
    // BuildDialog uses the result without a test, so a new ControlKind needs its own case above.
    return nullptr;
}

}  // namespace

DialogWidgets BuildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate) {
    const bool chinese = CurrentLanguage() == Language::Chinese;
    dialog.setFont(DialogFont());
    dialog.setWindowTitle(
        LanguageText(dialogTemplate.englishCaption, dialogTemplate.chineseCaption));
    const DialogUnits units(dialog.font());
    dialog.setFixedSize(units.X(dialogTemplate.width), units.Y(dialogTemplate.height));

    DialogWidgets widgets;
    std::vector<std::pair<QLabel*, int>> buddies;
    // Created in template order, which makes it the tab order.
    for (const DialogControl& control : dialogTemplate.controls) {
        QWidget* widget =
            MakeControl(control, LanguageText(control.english, control.chinese), dialog);
        widget->setObjectName(control.name != nullptr
                                  ? QString::fromLatin1(control.name)
                                  : QStringLiteral("%1%2")
                                        .arg(QLatin1String(NamePrefix(control.kind)))
                                        .arg(control.id));
        const DialogRect rect = RectIn(control, chinese);
        const int height =
            control.kind == ControlKind::ComboBox ? kSelectionFieldHeight : rect.height;
        widget->setGeometry(units.Rect(rect.x, rect.y, rect.width, height));
        widget->setEnabled((control.style & kDisabled) == 0);
        if (control.englishName != nullptr) {
            widget->setAccessibleName(LanguageText(control.englishName, control.chineseName));
        }
        if (control.kind == ControlKind::GroupBox) {
            widget->lower();  // a frame must not take the clicks of what it frames
        }
        if (control.buddy != -1) {
            buddies.emplace_back(qobject_cast<QLabel*>(widget), control.buddy);
        }
        if (control.id != -1) {
            widgets.Add(control.id, widget);
        }
    }
    for (const auto& [label, id] : buddies) {
        QWidget* labelled = widgets.Get<QWidget>(id);
        if (label != nullptr && labelled != nullptr) {
            label->setBuddy(labelled);
            labelled->setAccessibleName(
                QString::fromStdString(AccessibleName(label->text().toStdString())));
        }
    }
    return widgets;
}

void SetListColumns(QTableWidget& list, std::initializer_list<ListColumn> columns) {
    // The columns must exist before they can take titles and widths.
    list.setColumnCount(static_cast<int>(columns.size()));
    int column = 0;
    for (const ListColumn& each : columns) {
        auto* title = new QTableWidgetItem(each.title);
        title->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The table takes ownership of the title item.
        list.setHorizontalHeaderItem(column, title);
        list.setColumnWidth(column, each.width);
        ++column;
    }
}

void FitColumns(QTableWidget& list, std::span<const int> widths) {
    const int columns = list.columnCount();
    std::vector<int> needed(static_cast<std::size_t>(columns));
    std::vector<int> fitted(static_cast<std::size_t>(columns));
    int total = 0;
    int spare = 0;
    for (int column = 0; column < columns; ++column) {
        const auto at = static_cast<std::size_t>(column);
        list.resizeColumnToContents(column);
        needed[at] = list.columnWidth(column);
        fitted[at] = std::max(at < widths.size() ? widths[at] : 0, needed[at]);
        total += fitted[at];
        spare += fitted[at] - needed[at];
    }
    // The width beside the vertical scroll bar, when the rows need one.
    const QSize inside = list.maximumViewportSize();
    int room = inside.width();
    if (list.verticalHeader()->length() > inside.height()) {
        room -= list.verticalScrollBar()->sizeHint().width();
    }
    const int over = total - room;
    if (over > 0) {
        // Each gives up its share of what is over, rounded up, never more than it
        // can spare; what the texts need beyond the room stays over.
        const int given = std::min(over, spare);
        int left = given;
        for (int column = 0; column < columns && left > 0; ++column) {
            const auto at = static_cast<std::size_t>(column);
            const int share = static_cast<int>(
                (static_cast<long long>(fitted[at] - needed[at]) * given + spare - 1) / spare);
            const int cut = std::min({share, fitted[at] - needed[at], left});
            fitted[at] -= cut;
            left -= cut;
        }
    }
    for (int column = 0; column < columns; ++column) {
        list.setColumnWidth(column, fitted[static_cast<std::size_t>(column)]);
    }
}

void ShowFirstRow(QTableWidget& list) {
    if (list.rowCount() > 0) {
        // NoUpdate moves the current cell without touching the selection. An empty list has no
        // cell to move to, hence the test above.
        list.selectionModel()->setCurrentIndex(list.model()->index(0, 0),
                                               QItemSelectionModel::NoUpdate);
    }
    list.scrollToTop();
}
