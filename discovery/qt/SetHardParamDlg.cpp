#include "discovery/qt/SetHardParamDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "discovery/HardParamForm.h"
#include "discovery/LinkReason.h"
#include "link/LedCard.h"
#include "res/ControlIds.h"
#include "res/StringIds.h"
#include "res/qt/InputEvents.h"
#include "res/qt/MessageBoxes.h"
#include "res/qt/ResText.h"

LumoSetHardParamDlg::LumoSetHardParamDlg(MessageBoxes& boxes, std::int32_t typeCode,
                                         std::string ipAddress, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_boxes(boxes),
      m_typeCode(typeCode),
      m_currentIp(std::move(ipAddress)) {
    setObjectName(QStringLiteral("LumoSetHardParamDlg"));
    m_controls = BuildDialog(*this, SetHardParamTemplate());
    m_newIpEdit = m_controls.Get<QLineEdit>(hard_param::kNewIpEdit);
    m_maskEdit = m_controls.Get<QLineEdit>(hard_param::kMaskEdit);
    m_gatewayEdit = m_controls.Get<QLineEdit>(hard_param::kGatewayEdit);
    m_portEdit = m_controls.Get<QLineEdit>(hard_param::kPortEdit);
    m_setButton = m_controls.Get<QPushButton>(hard_param::kSetButton);
    m_closeButton = m_controls.Get<QPushButton>(hard_param::kCloseButton);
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
