#pragma once

#include <QDialog>

#include "cardlist/ScreenInfo.h"
#include "res/qt/DialogTemplate.h"

class MessageBoxes;
class QComboBox;
class QLineEdit;

// Dialog 195: one card's model, how it is reached and its network port and address,
// edited in place in the record it was made on. Only network cards can be entered.
class CParamAyScreen : public QDialog {
    Q_OBJECT
public:
    // Sets the record's CommunicationMode to 1 at once, whatever the dialog ends with.
    CParamAyScreen(ScreenInfo& record, MessageBoxes& boxes, QWidget* parent);

    // Set and Enter: checks the port, then the address; stores the entry into the
    // record and ends with OK, or shows why and stays open with the record untouched.
    void OnSet();
    // The communication box's selection: the serial group for Serial, the network
    // group for Network, neither for U Disk.
    void OnCommunicationChange(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowRecord();

    ScreenInfo& m_record;
    MessageBoxes& m_boxes;
    DialogWidgets m_widgets;
    QComboBox* m_model;
    QComboBox* m_communication;
    QComboBox* m_interface;
    QComboBox* m_number;
    QComboBox* m_baud;
    QLineEdit* m_port;
    QLineEdit* m_ip;
};
