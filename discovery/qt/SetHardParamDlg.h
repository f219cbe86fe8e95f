#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <thread>

#include "res/qt/DialogTemplate.h"

class MessageBoxes;
enum class SetNetOutcome;
class QLineEdit;
class QPushButton;

// Dialog 102: gives the card found at an address new network parameters. Set checks
// the three address texts, reaches the card at the address it was found at and sends
// the parameters; the dialog closes after a success and stays open otherwise.
//
// The card is reached on a thread of its own, as the discovery dialog searches, so
// that the main window's timers go on for the seconds a silent card takes; meanwhile
// both buttons are disabled, the wait cursor shows and the dialog takes no input.
class LumoSetHardParamDlg : public QDialog {
    Q_OBJECT
public:
    LumoSetHardParamDlg(MessageBoxes& boxes, std::int32_t typeCode, std::string ipAddress,
                        QWidget* parent = nullptr);
    ~LumoSetHardParamDlg() override;

    // Set (button 1, also Enter): checks the texts, and starts reaching the card when
    // they pass.
    void accept() override;
    // Close (button 2, Escape, the close box); not while the card is being reached.
    void reject() override;
    bool Setting() const { return m_setting; }

    const DialogWidgets& Controls() const { return m_controls; }

signals:
    // The card has been reached, or could not be, and the outcome's box was shown.
    void SetFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSetDone(SetNetOutcome outcome);
    void ShowOutcome(SetNetOutcome outcome);

    MessageBoxes& m_boxes;
    std::int32_t m_typeCode;
    std::string m_currentIp;
    DialogWidgets m_controls;
    QLineEdit* m_newIpEdit = nullptr;
    QLineEdit* m_maskEdit = nullptr;
    QLineEdit* m_gatewayEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QPushButton* m_setButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    std::thread m_worker;
    bool m_setting = false;
};
