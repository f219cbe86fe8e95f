#include "discovery/qt/SetHardParamDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "discovery/HardParamForm.h"
#include "discovery/LinkReason.h"
#include "link/LedCard.h"
#include "res/StringIds.h"
#include "res/qt/InputEvents.h"
#include "res/qt/MessageBoxes.h"
#include "res/qt/ResText.h"

namespace {

// Dialog 102.
const DialogTemplate& SetHardParamTemplate() {
    static const DialogTemplate setHardParam{
        .englishCaption = "Modify Hardware Parameters",
        .chineseCaption = "修改硬件参数",
        .width = 275,
        .height = 135,
        .controls = {
            {.id = kSetButton,
             .kind = ControlKind::PushButton,
             .english = "Set",
             .chinese = "加载硬件参数",
             .rect = {44, 114, 57, 14},
             .style = kDefaultButton},
            {.id = kCloseButton,
             .kind = ControlKind::PushButton,
             .english = "Close",
             .chinese = "关闭窗口",
             .rect = {172, 114, 62, 14}},
            {.kind = ControlKind::GroupBox,
             .english = "Network Parameters",
             .chinese = "网络参数",
             .rect = {7, 7, 260, 98},
             .name = "frame"},
            {.kind = ControlKind::Label,
             .english = "IP Address:",
             .chinese = "ＩＰ地址：",
             // The three labels of this column end together, clear of their boxes.
             .rect = {17, 31, 46, 8},
             .chineseRect = DialogRect{23, 31, 41, 8},
             .style = kRightAligned,
             .buddy = kNewIpEdit,
             .name = "labelIp"},
            {.kind = ControlKind::Label,
             .english = "Port:",
             .chinese = "端口号：",
             .rect = {177, 30, 17, 8},
             .chineseRect = DialogRect{177, 30, 33, 8},
             .buddy = kPortEdit,
             .name = "labelPort"},
            {.kind = ControlKind::Label,
             .english = "Subnet Mask:",
             .chinese = "子网掩码：",
             .rect = {17, 54, 46, 8},
             .chineseRect = DialogRect{23, 54, 41, 8},
             .style = kRightAligned,
             .buddy = kMaskEdit,
             .name = "labelMask"},
            {.kind = ControlKind::Label,
             .english = "Gateway:",
             .chinese = "默认网关：",
             .rect = {17, 79, 46, 8},
             .chineseRect = DialogRect{24, 79, 41, 8},
             .style = kRightAligned,
             .buddy = kGatewayEdit,
             .name = "labelGateway"},
            {.id = kNewIpEdit, .kind = ControlKind::Edit, .rect = {67, 28, 89, 14}},
            {.id = kGatewayEdit, .kind = ControlKind::Edit, .rect = {67, 76, 89, 14}},
            {.id = kMaskEdit, .kind = ControlKind::Edit, .rect = {67, 52, 89, 14}},
            {.id = kPortEdit,
             .kind = ControlKind::Edit,
             .rect = {212, 28, 40, 14},
             .style = kDisabled},
        }};
    return setHardParam;
}

}  // namespace

LumoSetHardParamDlg::LumoSetHardParamDlg(MessageBoxes& boxes, std::int32_t typeCode,
                                         std::string ipAddress, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_boxes(boxes),
      m_typeCode(typeCode),
      m_currentIp(std::move(ipAddress)) {
    setObjectName(QStringLiteral("LumoSetHardParamDlg"));
    m_controls = BuildDialog(*this, SetHardParamTemplate());
    m_newIpEdit = m_controls.Get<QLineEdit>(kNewIpEdit);
    m_maskEdit = m_controls.Get<QLineEdit>(kMaskEdit);
    m_gatewayEdit = m_controls.Get<QLineEdit>(kGatewayEdit);
    m_portEdit = m_controls.Get<QLineEdit>(kPortEdit);
    m_setButton = m_controls.Get<QPushButton>(kSetButton);
    m_closeButton = m_controls.Get<QPushButton>(kCloseButton);
    connect(m_setButton, &QPushButton::clicked, this, &LumoSetHardParamDlg::accept);
    connect(m_closeButton, &QPushButton::clicked, this, &LumoSetHardParamDlg::reject);

    const HardParamForm form(m_typeCode, m_currentIp);
    m_newIpEdit->setText(QString::fromStdString(form.newIp));
    m_maskEdit->setText(QString::fromStdString(form.subnetMask));
    m_gatewayEdit->setText(QString::fromStdString(form.gateway));
    m_portEdit->setText(QString::number(form.port));
    m_setButton->setFocus();
    qApp->installEventFilter(this);
}

LumoSetHardParamDlg::~LumoSetHardParamDlg() {
    qApp->removeEventFilter(this);
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void LumoSetHardParamDlg::accept() {
    if (m_setting) {
        return;
    }
    HardParamForm form(m_typeCode, m_currentIp);
    form.newIp = m_newIpEdit->text().toStdString();
    form.subnetMask = m_maskEdit->text().toStdString();
    form.gateway = m_gatewayEdit->text().toStdString();
    form.port = m_portEdit->text().toInt();
    if (const std::optional<SetNetOutcome> refused = form.Check()) {
        ShowOutcome(*refused);
        return;
    }
    m_setting = true;
    m_setButton->setEnabled(false);
    m_closeButton->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_worker = std::thread([this, form = std::move(form)] {
        // A session lives for this one press of Set, and is closed before the outcome
        // is told.
        CLedCard card;
        const SetNetOutcome outcome = form.Set(card);
        QMetaObject::invokeMethod(
            this, [this, outcome] { OnSetDone(outcome); }, Qt::QueuedConnection);
    });
}

void LumoSetHardParamDlg::OnSetDone(SetNetOutcome outcome) {
    // The card has answered or fallen silent: the box below, owned by this dialog,
    // takes its input.
    m_setting = false;
    QApplication::restoreOverrideCursor();
    ShowOutcome(outcome);
    m_setButton->setEnabled(true);
    m_closeButton->setEnabled(true);
    emit SetFinished();
    if (outcome == SetNetOutcome::Set) {
        QDialog::accept();
    }
}

void LumoSetHardParamDlg::ShowOutcome(SetNetOutcome outcome) {
    const int message = SetNetMessage(outcome);
    if (outcome == SetNetOutcome::NoConnection) {
        m_boxes.Show(PlainBox(this, BoxIcon::None, kCaptionError, ResText(message)));
    } else {
        m_boxes.Show(ApplicationBox(ResText(message)));
    }
}

void LumoSetHardParamDlg::reject() {
    if (!m_setting) {
        QDialog::reject();
    }
}

bool LumoSetHardParamDlg::eventFilter(QObject* watched, QEvent* event) {
    if (m_setting && IsInput(*event) && IsPartOf(*this, watched)) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

#include "moc_SetHardParamDlg.cpp"
