#include "cardlist/qt/ParamAyScreen.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <iterator>

#include "cardlist/CardEntry.h"
#include "link/CardModel.h"
#include "res/StringIds.h"
#include "res/qt/MessageBoxes.h"
#include "res/qt/ResText.h"

namespace {

enum ParamControl : int {
    kSetButton = 1007,
    kCancelButton = 1008,
    kIpEdit = 1023,
    kInterfaceBox = 1117,
    kNumberBox = 1118,
    kBaudBox = 1121,
    kModelBox = 1157,
    kCommunicationBox = 1158,
    kPortEdit = 1159,
    kIpLabel = 1174,
};

constexpr int kNetworkMode = 1;

// Dialog 195.
const DialogTemplate& ParamTemplate() {
    static const DialogTemplate param{
        .englishCaption = "Communication Settings",
        .chineseCaption = "控制卡通讯设置",
        .width = 270,
        .height = 165,
        .controls = {
            {.id = kModelBox,
             .kind = ControlKind::ComboBox,
             .rect = {54, 17, 86, 125},
             .chineseRect = DialogRect{61, 17, 86, 125}},
            {.id = kCommunicationBox,
             .kind = ControlKind::ComboBox,
             .rect = {202, 17, 55, 165},
             .style = kDisabled},
            {.id = kInterfaceBox, .kind = ControlKind::ComboBox, .rect = {61, 61, 40, 92}},
            {.id = kNumberBox, .kind = ControlKind::ComboBox, .rect = {143, 60, 40, 93}},
            {.id = kBaudBox, .kind = ControlKind::ComboBox, .rect = {217, 61, 40, 95}},
            {.id = kPortEdit,
             .kind = ControlKind::Edit,
             .rect = {61, 111, 46, 14},
             .style = kDigitsOnly},
            {.id = kIpEdit, .kind = ControlKind::Edit, .rect = {162, 111, 95, 14}},
            {.id = kSetButton,
             .kind = ControlKind::PushButton,
             .english = "Set",
             .chinese = "确定",
             .rect = {51, 147, 50, 14}},
            {.id = kCancelButton,
             .kind = ControlKind::PushButton,
             .english = "Cancle",
             .chinese = "取消",
             .rect = {159, 147, 50, 14}},
            {.kind = ControlKind::GroupBox,
             .english = "Hardware Setup",
             .chinese = "硬件设置",
             .rect = {4, 4, 262, 35},
             .name = "groupHardware"},
            {.kind = ControlKind::GroupBox,
             .english = "Serial Port Setup",
             .chinese = "串口设置",
             .rect = {4, 44, 262, 43},
             .name = "groupSerial"},
            {.kind = ControlKind::Label,
             .english = "Interface:",
             .chinese = "串行接口:",
             .rect = {19, 63, 38, 8},
             .chineseRect = DialogRect{21, 64, 37, 8},
             .buddy = kInterfaceBox,
             .name = "labelInterface"},
            {.kind = ControlKind::Label,
             .english = "Number:",
             .chinese = "串口号:",
             .rect = {108, 64, 28, 8},
             .buddy = kNumberBox,
             .name = "labelNumber"},
            {.kind = ControlKind::Label,
             .english = "Baud:",
             .chinese = "波特率:",
             .rect = {192, 64, 20, 8},
             .chineseRect = DialogRect{185, 64, 28, 8},
             .buddy = kBaudBox,
             .name = "labelBaud"},
            {.kind = ControlKind::GroupBox,
             .english = "Network Set",
             .chinese = "网络设置",
             .rect = {4, 94, 262, 42},
             .name = "groupNetwork"},
            {.kind = ControlKind::Label,
             .english = "Port:",
             .chinese = "屏幕端口:",
             .rect = {33, 114, 19, 8},
             .chineseRect = DialogRect{21, 114, 37, 8},
             .buddy = kPortEdit,
             .name = "labelPort"},
            {.id = kIpLabel,
             .kind = ControlKind::Label,
             .english = "IP Address:",
             .chinese = "IP地址:",
             .rect = {121, 113, 37, 8},
             .chineseRect = DialogRect{125, 114, 32, 8},
             .style = kRightAligned,
             .buddy = kIpEdit},
            {.kind = ControlKind::Label,
             .english = "Card Type:",
             .chinese = "控制器型号:",
             .rect = {13, 19, 36, 8},
             .chineseRect = DialogRect{13, 19, 45, 8},
             .buddy = kModelBox,
             .name = "labelCardType"},
            {.kind = ControlKind::Label,
             .english = "Communication:",
             .chinese = "通讯方式:",
             // Wider to the left than 50 units, which cut the English text, and set
             // against the box it names.
             .rect = {142, 19, 56, 8},
             .chineseRect = DialogRect{161, 19, 37, 8},
             .style = kRightAligned,
             .buddy = kCommunicationBox,
             .name = "labelCommunication"},
        }};
    return param;
}

}  // namespace

CParamAyScreen::CParamAyScreen(ScreenInfo& record, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_record(record),
      m_boxes(boxes),
      m_widgets(BuildDialog(*this, ParamTemplate())),
      m_model(m_widgets.Get<QComboBox>(kModelBox)),
      m_communication(m_widgets.Get<QComboBox>(kCommunicationBox)),
      m_interface(m_widgets.Get<QComboBox>(kInterfaceBox)),
      m_number(m_widgets.Get<QComboBox>(kNumberBox)),
      m_baud(m_widgets.Get<QComboBox>(kBaudBox)),
      m_port(m_widgets.Get<QLineEdit>(kPortEdit)),
      m_ip(m_widgets.Get<QLineEdit>(kIpEdit)) {
    m_record.CommunicationMode = kNetworkMode;

    for (const CardModel& model : kCardModels) {
        m_model->addItem(QString::fromLatin1(model.listEntry));
    }
    for (const int item : {kItemSerial, kItemNetwork, kItemUDisk}) {
        m_communication->addItem(ResText(item));
    }
    m_interface->addItems({QStringLiteral("RS232"), QStringLiteral("RS485")});
    m_baud->addItems({QStringLiteral("9600"), QStringLiteral("57600")});
    m_model->setCurrentIndex(0);
    m_communication->setCurrentIndex(kNetworkMode);
    m_interface->setCurrentIndex(0);
    m_baud->setCurrentIndex(0);
    OnCommunicationChange(m_communication->currentIndex());
    ShowRecord();

    connect(m_widgets.Get<QPushButton>(kSetButton), &QPushButton::clicked, this,
            &CParamAyScreen::OnSet);
    connect(m_widgets.Get<QPushButton>(kCancelButton), &QPushButton::clicked, this,
            &CParamAyScreen::reject);
    connect(m_communication, &QComboBox::currentIndexChanged, this,
            &CParamAyScreen::OnCommunicationChange);
}

void CParamAyScreen::ShowRecord() {
    int model = 0;
    for (std::size_t i = 0; i < std::size(kCardModels); ++i) {
        if (kCardModels[i].family == m_record.CardType) {
            model = static_cast<int>(i);
        }
    }
    m_model->setCurrentIndex(model);
    m_communication->setCurrentIndex(m_record.CommunicationMode);
    m_interface->setCurrentIndex(m_record.SerialInterface);
    m_baud->setCurrentIndex(m_record.BaudIndex);
    m_port->setText(QString::number(m_record.NetPort));
    m_ip->setText(QString::fromStdString(m_record.Ip()));
}

void CParamAyScreen::OnCommunicationChange(int index) {
    for (QWidget* serial : {static_cast<QWidget*>(m_interface), static_cast<QWidget*>(m_number),
                            static_cast<QWidget*>(m_baud)}) {
        serial->setEnabled(index == 0);
    }
    m_port->setEnabled(index == kNetworkMode);
    m_ip->setEnabled(index == kNetworkMode);
}

void CParamAyScreen::OnSet() {
    const CardEntry entry =
        CheckCardEntry(m_ip->text().toStdString(), m_port->text().toStdString());
    if (!entry.Accepted()) {
        m_boxes.Show(PlainBox(this, BoxIcon::Warning, kCaptionWarning,
                              QString::fromStdString(entry.Refusal())));
        return;
    }
    const int model = m_model->currentIndex();
    m_record.CardType = model < 0 ? 0 : kCardModels[model].family;
    m_record.CommunicationMode = m_communication->currentIndex();
    m_record.SerialInterface = m_interface->currentIndex();
    m_record.SetIp(entry.ip);
    m_record.NetPort = entry.port;
    accept();
}

void CParamAyScreen::keyPressEvent(QKeyEvent* event) {
    // Enter is the OK command, which sets, unless a button has the focus.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && qobject_cast<QPushButton*>(focusWidget()) == nullptr) {
        OnSet();
        return;
    }
    QDialog::keyPressEvent(event);
}

#include "moc_ParamAyScreen.cpp"
