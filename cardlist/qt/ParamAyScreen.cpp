/*
 * Runs the dialog that edits one card's settings. The constructor fills the choice lists, shows
 * the record and only then connects the signals. Changing the communication mode enables the
 * fields that belong to it. Setting checks address and port first, and the record receives the
 * entered values only when both pass. List positions double as stored codes or table indexes, so
 * the order of the items matters.
 */
#include "cardlist/qt/ParamAyScreen.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <iterator>

#include "cardlist/CardEntry.h"
#include "link/CardModel.h"
#include "res/ControlIds.h"
#include "res/StringIds.h"
#include "res/qt/MessageBoxes.h"
#include "res/qt/ResText.h"

namespace {

using namespace card_settings;

constexpr int kNetworkMode = 1;

}  // namespace

// The control pointers are looked up in m_widgets, so the class must declare m_widgets before
// them.
CParamAyScreen::CParamAyScreen(ScreenInfo& record, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_record(record),
      m_boxes(boxes),
      m_widgets(BuildDialog(*this, CardSettingsTemplate())),
      m_model(m_widgets.Get<QComboBox>(kModelBox)),
      m_communication(m_widgets.Get<QComboBox>(kCommunicationBox)),
      m_interface(m_widgets.Get<QComboBox>(kInterfaceBox)),
      m_number(m_widgets.Get<QComboBox>(kNumberBox)),
      m_baud(m_widgets.Get<QComboBox>(kBaudBox)),
      m_port(m_widgets.Get<QLineEdit>(kPortEdit)),
      m_ip(m_widgets.Get<QLineEdit>(kIpEdit)) {
    // Set before ShowRecord runs, so the dialog opens on the network mode whatever mode the record
    // came with.
    m_record.CommunicationMode = kNetworkMode;

    // One item per model in table order: ShowRecord selects by the index in kCardModels.
    for (const CardModel& model : kCardModels) {
        m_model->addItem(QString::fromLatin1(model.listEntry));
    }
    // The order must match the codes of CommunicationMode: 0 serial, 1 network, 2 USB disk.
    for (const int item : {kItemSerial, kItemNetwork, kItemUDisk}) {
        m_communication->addItem(ResText(item));
    }
    m_interface->addItems({QStringLiteral("RS232"), QStringLiteral("RS485")});
    m_baud->addItems({QStringLiteral("9600"), QStringLiteral("57600")});
    m_model->setCurrentIndex(0);
    m_communication->setCurrentIndex(kNetworkMode);
    m_interface->setCurrentIndex(0);
    m_baud->setCurrentIndex(0);
    // Called directly because the signal is not connected yet; without it the serial fields would
    // start enabled.
    OnCommunicationChange(m_communication->currentIndex());
    ShowRecord();

    connect(m_widgets.Get<QPushButton>(kSetButton), &QPushButton::clicked, this,
            &CParamAyScreen::OnSet);
    connect(m_widgets.Get<QPushButton>(kCancelButton), &QPushButton::clicked, this,
            &CParamAyScreen::reject);
    connect(m_communication, &QComboBox::currentIndexChanged, this,
            &CParamAyScreen::OnCommunicationChange);
}

// A CardType that no model has selects the first model. The loop does not stop at a match, so
// among models of one family the last is selected.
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

// Index 0 enables the serial fields, 1 the port and address, and 2 leaves both groups disabled.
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
    // A refusal keeps the dialog open with the typed text, and nothing is stored.
    if (!entry.Accepted()) {
        m_boxes.Show(PlainBox(this, BoxIcon::Warning, kCaptionWarning,
                              QString::fromStdString(entry.Refusal())));
        return;
    }
    StoreCardEntry(
        m_record, entry,
        {m_model->currentIndex(), m_communication->currentIndex(), m_interface->currentIndex()});
    accept();
}

void CParamAyScreen::keyPressEvent(QKeyEvent* event) {
    // Enter is the OK command, which sets, unless a button has the focus.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // With a button focused the key goes on to QDialog, so Enter on the cancel button does not set
    // the card.
    if (enter && qobject_cast<QPushButton*>(focusWidget()) == nullptr) {
        OnSet();
        return;
    }
    QDialog::keyPressEvent(event);
}

#include "moc_ParamAyScreen.cpp"
