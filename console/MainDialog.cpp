/*
 * Runs the main window: it lays out the controls in dialog units and hands clicks and timer ticks
 * to the correction scheduler, which acts back on the window through setters such as SetStatusLine
 * and ArmIntervalTimer. Construction has a fixed order: pass, sender and scheduler build on one
 * another, the stored settings then go into the scheduler, and the controls are made and filled
 * from it last. Results of the IP pass are announced on worker threads and queued to the window's
 * thread. Closing goes through reject, which saves the settings and, after a language change,
 * relaunches the program.
 */
#include "console/MainDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <cstdlib>

#include "cardlist/StartupSettings.h"
#include "console/Autostart.h"
#include "console/ConsoleText.h"
#include "console/ControlIds.h"
#include "console/DialogUnits.h"
#include "console/LaterDialog.h"
#include "console/MessageBoxes.h"
#include "link/Clock.h"
#include "res/StringTable.h"

namespace {

bool Chinese() {
    return CurrentLanguage() == Language::Chinese;
}

QString Text(const char* english, const char* chinese) {
    return QString::fromUtf8(Chinese() ? chinese : english);
}

// The dialog font: "MS Shell Dlg" 8 pt on Windows; here the desktop's sans-serif
// face at the same size, with a CJK face for the Chinese dialog so that its metrics,
// and with them the dialog units, fit the Chinese texts.
QFont DialogFont() {
    // The default family is read before the list replaces it, so it stays as the second choice for
    // glyphs the CJK face lacks or where that face is not installed.
    QFont font;
    if (Chinese()) {
        font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
    }
    font.setPointSize(8);
    return font;
}

// Sets the colours in all three groups, since Qt picks the group by state: with only the active
// one set, the line would change colour when the window loses focus or the control is disabled.
void ColourLine(QLineEdit* line, const QColor& text, const QColor& background) {
    QPalette palette = line->palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Base, background);
    }
    line->setPalette(palette);
}

}  // namespace

// m_boxes and m_store are initialised from m_setup, so m_setup has to be declared before them in
// the class: members are initialised in declaration order, not in the order of this list. The
// boxes pointer in the setup must not be null.
CMainDialog::CMainDialog(MainDialogSetup setup)
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      m_setup(std::move(setup)),
      m_boxes(*m_setup.boxes),
      m_store(m_setup.settingsPath) {
    // A returned value is the address that could not be accepted; it is put into string 574 and
    // shown, and construction then goes on.
    if (const std::optional<std::string> badAddress = m_store.LoadCardList()) {
        m_boxes.Warning(nullptr, ResText(119),
                        QString::fromStdString(FormatResString(574, badAddress->c_str())));
    }
    // The status callback writes to a widget directly and therefore has to be called on the
    // window's thread, while the second callback may come from any thread because it only queues a
    // call.
    m_pass = std::make_unique<IpPass>(
        m_store, [this](const std::string& text) { SetStatusLine(text); },
        [this] {
            // A worker's thread: the results are handled on the window's own.
            QMetaObject::invokeMethod(this, &CMainDialog::OnCorrectResult, Qt::QueuedConnection);
        });
    m_sender = m_setup.makeSender(*m_pass);
    m_scheduler = std::make_unique<CorrectionScheduler>(*this, *m_sender, Clock::System());
    LoadSettings();
    BuildControls();
    OnInitDialog();
}

CMainDialog::~CMainDialog() = default;

// Needs the scheduler to exist, and must run before OnInitDialog, which fills the unit, interval
// and mode controls from these scheduler fields.
void CMainDialog::LoadSettings() {
    const StartupSettings settings = LoadStartupSettings(m_setup.settingsPath);
    bStart = settings.bStart;
    m_scheduler->nSel = settings.nSel;
    m_scheduler->Timer = settings.Timer;
    m_scheduler->CorrectMode = settings.CorrectMode;
}

void CMainDialog::BuildControls() {
    // The font comes first: the dialog units below are derived from it, so setting it later would
    // leave the window and its controls sized for another font.
    setFont(DialogFont());
    setWindowTitle(Text("Lumochron-LAN", "Lumochron-网络版"));
    const DialogUnits units(font());
    setFixedSize(units.X(197), units.Y(112));

    // Takes position and size in dialog units, not pixels, and names the widget so that it can be
    // looked up by object name.
    auto place = [&](QWidget* widget, const char* name, int x, int y, int width, int height) {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setGeometry(units.Rect(x, y, width, height));
        return widget;
    };
    auto button = [&](int id, const char* english, const char* chinese, int x, int y) {
        auto* push = new QPushButton(Text(english, chinese), this);
        // The temporary byte array lives until the end of this full expression, long enough for
        // place to copy the name. Id 7 would give "button7".
        place(push, QStringLiteral("button%1").arg(id).toLatin1().constData(), x, y, 45, 17);
        m_controls[id] = push;
        return push;
    };

    // Created in tab order.
    m_intervalEdit = new QLineEdit(this);
    place(m_intervalEdit, "edit1010", 50, 30, 48, 13);
    // The pattern also accepts an empty text, so code that reads the interval has to cope with no
    // digits at all.
    m_intervalEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    m_controls[kIntervalEdit] = m_intervalEdit;

    // A drop-down list is as high as its selection field; the template's 30 units are
    // the height of the open list.
    m_unitBox = new QComboBox(this);
    place(m_unitBox, "combo1011", 101, 30, 30, 13);
    m_controls[kUnitBox] = m_unitBox;

    m_autoCorrectButton = new QPushButton(Text("Auto Correct", "启用自动校时"), this);
    place(m_autoCorrectButton, "button1012", 9, 68, 56, 19);
    m_autoCorrectButton->setDefault(true);
    m_controls[kAutoCorrectButton] = m_autoCorrectButton;

    QPushButton* timingTest = button(kTimingTestButton, "Timing Test", "手动校时", 140, 67);
    QPushButton* cardList = button(kCardListButton, "IP-Model Set", "IP模式设置", 90, 86);
    QPushButton* findCard = button(kFindCardButton, "Find Card", "查找控制卡", 140, 86);

    m_autoStartBox = new QCheckBox(Text("Auto start", "开机自动启动"), this);
    place(m_autoStartBox, "check1006", 9, 94, Chinese() ? 64 : 49, 10);
    m_controls[kAutoStartBox] = m_autoStartBox;

    auto* frame = new QGroupBox(this);
    place(frame, "frame", 4, 4, 188, 102);
    // The frame is created after several of the controls it surrounds and would be stacked above
    // them; lowering it keeps them visible and clickable.
    frame->lower();

    m_timeLine = new QLineEdit(this);
    place(m_timeLine, "edit1009", 10, 11, 174, 14);
    m_timeLine->setAlignment(Qt::AlignCenter);
    m_controls[kTimeLine] = m_timeLine;

    auto* label = new QLabel(Text("Interval:", "更新间隔："), this);
    place(label, "label", 10, 31, Chinese() ? 40 : 35, 8);

    m_statusLine = new QLineEdit(this);
    place(m_statusLine, "edit1013", 10, 48, 174, 14);
    m_controls[kStatusLine] = m_statusLine;

    QPushButton* viewResults = button(kViewResultsButton, "View Results", "查看结果", 90, 67);

    m_modeBox = new QComboBox(this);
    place(m_modeBox, "combo1017", 136, 30, 48, 13);
    m_controls[kModeBox] = m_modeBox;

    QWidget* previous = nullptr;
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_intervalEdit, m_unitBox, m_autoCorrectButton, timingTest, cardList, findCard,
             m_autoStartBox, m_timeLine, m_statusLine, viewResults, m_modeBox}) {
        // Links each widget to the one before it in the list; the first has no predecessor and
        // only starts the chain. A control added to the window needs its place in this list too.
        if (previous != nullptr) {
            setTabOrder(previous, widget);
        }
        previous = widget;
    }

    // The time line blue on the dialog's face, the status line green on black.
    ColourLine(m_timeLine, QColor(0, 0, 255), palette().color(QPalette::Window));
    ColourLine(m_statusLine, QColor(0, 255, 0), QColor(0, 0, 0));

    connect(m_autoCorrectButton, &QPushButton::clicked, this, &CMainDialog::OnAutoCorrect);
    connect(timingTest, &QPushButton::clicked, this, &CMainDialog::OnTimingTest);
    connect(findCard, &QPushButton::clicked, this, &CMainDialog::OnFindCard);
    connect(cardList, &QPushButton::clicked, this, &CMainDialog::OnCardList);
    connect(viewResults, &QPushButton::clicked, this, &CMainDialog::OnCardList);
    // clicked is sent for the user's clicks but not for setChecked, so ticking the box from code
    // does not touch the autostart entry by itself.
    connect(m_autoStartBox, &QCheckBox::clicked, this, &CMainDialog::OnAutoStart);

    // Menu 111 as the window's context menu: "设置" → "语言".
    m_contextMenu = new QMenu(QStringLiteral("设置"), this);
    m_languageMenu = m_contextMenu->addMenu(QStringLiteral("语言"));
    m_languageMenu->setObjectName(QStringLiteral("menu111"));
    // An entry without a choice stays in the menu greyed out and is connected to nothing.
    auto language = [&](int id, const char* text, std::optional<LanguageChoice> choice) {
        QAction* action = m_languageMenu->addAction(QString::fromUtf8(text));
        action->setObjectName(QStringLiteral("menu%1").arg(id));
        if (choice) {
            connect(action, &QAction::triggered, this, [this, choice] { OnLanguage(*choice); });
        } else {
            action->setEnabled(false);  // there is no Traditional Chinese table
        }
    };
    language(40007, "自动", LanguageChoice::Auto);
    language(40008, "中文简体", LanguageChoice::SimplifiedChinese);
    language(40009, "中文繁体", std::nullopt);
    language(40010, "英文", LanguageChoice::English);
}

void CMainDialog::OnInitDialog() {
    setWindowIcon(ProgramIcon());

    // The position in this list is the unit number kept in nSel and in the settings: 125 is 0, 516
    // is 1, 515 is 2 and 520 is 3. Reordering the list would change the meaning of stored
    // settings.
    for (const int id : {125, 516, 515, 520}) {
        m_unitBox->addItem(ResText(id));
    }
    m_unitBox->setCurrentIndex(m_scheduler->nSel);
    m_intervalEdit->setText(QString::number(m_scheduler->Timer));
    for (const int id : {123, 124}) {
        m_modeBox->addItem(ResText(id));
    }
    // Comes after the items are added, as the width is measured from their texts.
    FitToItems(m_unitBox);
    FitToItems(m_modeBox);
    SetTimeLine(m_scheduler->InitialTimeLine());
    SetStatusLine(LoadResString(569));

    // Qt's default coarse timers may be off by about five percent of the period; precise ones keep
    // to the millisecond where the system can.
    m_clockTimer.setTimerType(Qt::PreciseTimer);
    m_intervalTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_clockTimer, &QTimer::timeout, this, [this] { m_scheduler->OnTick(); });
    connect(&m_intervalTimer, &QTimer::timeout, this, [this] { m_scheduler->OnIntervalTimer(); });
    // Only the one-second tick starts here; the interval timer stays idle until the scheduler
    // calls ArmIntervalTimer.
    m_clockTimer.start(1000);

    connect(&m_tray, &CTrayIcon::showHide, this, &CMainDialog::OnShowHide);

    m_modeBox->setCurrentIndex(m_scheduler->CorrectMode);
    // Called by hand because the signal is connected only afterwards. Relying on the signal would
    // miss stored mode 0: the box is already at index 0 once it has items, so nothing would
    // change.
    OnModeChange(m_modeBox->currentIndex());
    connect(m_modeBox, &QComboBox::currentIndexChanged, this, &CMainDialog::OnModeChange);

    // Replays what the user would click after ticking the box. Both calls are queued, so they run
    // in this order once the event loop is running and the constructor has finished.
    if (bStart != 0) {
        m_autoStartBox->setChecked(true);
        QMetaObject::invokeMethod(this, &CMainDialog::OnAutoStart, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &CMainDialog::OnAutoCorrect, Qt::QueuedConnection);
    }

    m_timeLine->setReadOnly(true);
    m_statusLine->setReadOnly(true);
}

// The pixels left for an item's text. The style is asked because arrow and margins differ from one
// style to another.
int TextRoom(const QComboBox& box) {
    QStyleOptionComboBox option;
    option.initFrom(&box);
    // The label is drawn one pixel in from each side of the selection field.
    return box.style()
               ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box)
               .width() -
           2;
}

void CMainDialog::FitToItems(QComboBox* box) {
    // The selection field's arrow and margins take more room here than on Windows: a
    // box too narrow for its widest item grows by what is missing, no further than
    // the frame's inside.
    int widest = 0;
    for (int item = 0; item < box->count(); ++item) {
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(item)));
    }
    const int frameInside = DialogUnits(font()).X(190);
    // A box 60 wide with 40 of text room and a widest item of 50 becomes 60 + 50 - 40 = 70, unless
    // the frame's inside ends sooner. With a widest item of 30 the result is 50, and the box keeps
    // its 60.
    const int width = std::min(box->width() + widest - TextRoom(*box), frameInside - box->x());
    if (width > box->width()) {
        box->resize(width, box->height());
    }
}

// A text longer than its line shows its beginning, as a read-only edit does on
// Windows: "Status: ..." stays in view and the end is cut, not the other way round.
void CMainDialog::SetTimeLine(const std::string& text) {
    m_timeLine->setText(QString::fromStdString(text));
    m_timeLine->setCursorPosition(0);
}

void CMainDialog::SetStatusLine(const std::string& text) {
    m_statusLine->setText(QString::fromStdString(text));
    m_statusLine->setCursorPosition(0);
}

void CMainDialog::SetAutoCorrectCaption(const std::string& text) {
    m_autoCorrectButton->setText(QString::fromStdString(text));
}

// Ids are looked up in the map filled by BuildControls; an id that is not in it is ignored.
void CMainDialog::EnableControl(int id, bool enable) {
    const auto control = m_controls.find(id);
    if (control != m_controls.end()) {
        control->second->setEnabled(enable);
    }
}

void CMainDialog::ArmIntervalTimer(int periodMs) {
    // Starting a QTimer that is already running restarts it with the new period, so arming twice
    // leaves one timer.
    m_intervalTimer.start(periodMs);
}

void CMainDialog::DisarmIntervalTimer() {
    m_intervalTimer.stop();
}

void CMainDialog::ShowWarning(int textId, int captionId) {
    // The scheduler names the text first and the caption second; the box takes them the other way
    // round.
    m_boxes.Warning(this, ResText(captionId), ResText(textId));
}

void CMainDialog::ResetIntervalText() {
    m_intervalEdit->setText(QStringLiteral("10"));
    m_intervalEdit->setFocus();
}

void CMainDialog::SaveSettings() {
    const bool ticked = m_autoStartBox->isChecked();
    // A running automatic correction counts like a ticked box, so the next start takes it up again
    // even if the box was left empty.
    bStart = ticked || m_scheduler->bRunning ? 1 : 0;
    const std::string timerText = m_intervalEdit->text().toStdString();
    m_scheduler->nSel = m_unitBox->currentIndex();
    m_scheduler->CorrectMode = m_modeBox->currentIndex();
    // atol gives 0 for an empty text. The text itself is handed to SaveStartupSettings along with
    // the number.
    m_scheduler->Timer = static_cast<int>(std::atol(timerText.c_str()));
    const StartupSettings settings{bStart, m_scheduler->nSel, m_scheduler->Timer,
                                   m_scheduler->CorrectMode};
    // A failed write is not shown; the next save tries again.
    SaveStartupSettings(m_setup.settingsPath, settings, timerText);
}

// Qt brings both Escape and the closing of a visible dialog here, so the settings are saved on
// either way out. Saving comes before the relaunch, so that the new start finds the current
// settings on disk.
void CMainDialog::reject() {
    SaveSettings();
    if (m_relaunch) {
        m_setup.relaunch();
    }
    QDialog::reject();
}

void CMainDialog::OnAutoCorrect() {
    m_scheduler->OnAutoCorrect(m_intervalEdit->text().toStdString(), m_unitBox->currentIndex());
}

void CMainDialog::OnTimingTest() {
    m_scheduler->OnTimingTest();
}

void CMainDialog::OnModeChange(int index) {
    m_scheduler->OnModeChange(index);
}

// Goes by the state of the box rather than by a parameter, so the same method serves a click and
// the queued call at startup.
void CMainDialog::OnAutoStart() {
    if (!m_autoStartBox->isChecked()) {
        RemoveAutostartEntry(m_setup.executablePath);
        return;
    }
    if (!WriteAutostartEntry(m_setup.executablePath)) {
        // activeWindow is null while no window of the program has the focus, as can happen at
        // startup; the box then has no owner.
        m_boxes.Warning(QApplication::activeWindow(), ProgramName(), ResText(573));
    }
}

void CMainDialog::OnFindCard() {
    LaterDialog dialog(Text("Find Card", "查找控制卡"), this);
    dialog.exec();
}

void CMainDialog::OnCardList() {
    LaterDialog dialog(Text("IP-Model Set", "IP模式设置"), this);
    dialog.exec();
}

void CMainDialog::OnCorrectResult() {
    m_pass->HandleResults();
}

void CMainDialog::OnShowHide() {
    // A minimised window still counts as visible in Qt, so this branch means "not hidden" rather
    // than "in view".
    if (isVisible()) {
        hide();
        return;
    }
    // The window was hidden while minimised; showNormal also clears that state, where a plain show
    // would bring it back minimised.
    showNormal();
    raise();
    activateWindow();
    m_tray.SetIconHandle(QIcon());
    m_autoCorrectButton->setFocus();
}

void CMainDialog::OnLanguage(LanguageChoice choice) {
    // If the choice cannot be written, the window stays open and no relaunch is requested, since a
    // new start would come up in the old language.
    if (!SaveLanguageChoice(LanguageFilePath(m_setup.settingsPath), choice)) {
        return;
    }
    m_relaunch = true;
    reject();
}

void CMainDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The same event arrives when the window is restored or maximised, so the state has to be
    // checked as well.
    if (event->type() != QEvent::WindowStateChange || !isMinimized()) {
        return;
    }
    // Into the tray; where no notification area can take the icon the window only
    // minimises, as nothing could show it again once hidden.
    m_tray.SetIcon(CTrayIcon::kIconId);
    if (m_tray.IsShown()) {
        hide();
    }
}

void CMainDialog::contextMenuEvent(QContextMenuEvent* event) {
    m_contextMenu->exec(event->globalPos());
}
