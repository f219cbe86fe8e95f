#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "res/qt/DialogTemplate.h"

class MessageBoxes;
class QLineEdit;

// Control ids of dialog 102.
constexpr int kSetButton = 1;
constexpr int kCloseButton = 2;
constexpr int kNewIpEdit = 1002;
constexpr int kGatewayEdit = 1003;
constexpr int kMaskEdit = 1004;
constexpr int kPortEdit = 1005;

// Dialog 102: gives the card found at an address new network parameters. Set checks
// the three address texts, reaches the card at the address it was found at and sends
// the parameters; the dialog closes after a success and stays open otherwise.
class LumoSetHardParamDlg : public QDialog {
    Q_OBJECT
public:
    LumoSetHardParamDlg(MessageBoxes& boxes, std::int32_t typeCode, std::string ipAddress,
                        QWidget* parent = nullptr);

    // Set (button 1, also Enter).
    void accept() override;

    const DialogWidgets& Controls() const { return m_controls; }

private:
    MessageBoxes& m_boxes;
    std::int32_t m_typeCode;
    std::string m_currentIp;
    DialogWidgets m_controls;
    QLineEdit* m_newIpEdit = nullptr;
    QLineEdit* m_maskEdit = nullptr;
    QLineEdit* m_gatewayEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
};
