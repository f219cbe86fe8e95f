#include "console/qt/TrayIcon.h"

#include <QPalette>

#include "res/StringTable.h"
#include "res/qt/ProgramIcon.h"

CTrayIcon::CTrayIcon() : m_tip(QStringLiteral("广播校时软件")) {
    m_menu.setTitle(QStringLiteral("Lumo服务器"));
    QAction* show = m_menu.addAction(QStringLiteral("Lumo校时软件"));
    show->setObjectName(QStringLiteral("menu32774"));
    m_menu.setDefaultAction(show);
    m_menu.addSeparator();
    // "退出程序" cannot be chosen but is drawn like the other items.
    QAction* quit = m_menu.addAction(QStringLiteral("退出程序"));
    quit->setObjectName(QStringLiteral("menu2"));
    quit->setEnabled(false);
    QPalette palette = m_menu.palette();
    // Copying the active text colours into the disabled group is what keeps the disabled item from
    // being greyed.
    for (const QPalette::ColorRole role :
         {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    }
    m_menu.setPalette(palette);
    connect(show, &QAction::triggered, this, &CTrayIcon::showHide);

    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, &CTrayIcon::OnTrayNotification);
}

CTrayIcon::~CTrayIcon() {
    SetIconHandle(QIcon());
}

void CTrayIcon::SetIcon(int number) {
    if (number == 0) {
        SetIconHandle(QIcon());
        return;
    }
    const std::string tip = LoadResString(number);
    if (!tip.empty()) {
        // A number without a text keeps the previous tip; longer texts are cut to 127 characters.
        m_tip = QString::fromStdString(tip).left(127);
    }
    // A number other than 0 and kIconId gives a null icon, which hides the icon although the tip
    // may have changed.
    SetIconHandle(number == kIconId ? ProgramIcon() : QIcon());
}

bool CTrayIcon::SetIconHandle(const QIcon& icon) {
    // Removal comes before the tray check, so it succeeds even when there is no tray.
    if (icon.isNull()) {
        m_icon.hide();
        return true;
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return false;
    }
    m_icon.setIcon(icon);
    m_icon.setToolTip(m_tip);
    m_icon.show();
    return true;
}

bool CTrayIcon::OnTrayNotification(QSystemTrayIcon::ActivationReason reason) {
    // The context menu opens by itself on the right button.
    if (reason != QSystemTrayIcon::DoubleClick) {
        return false;
    }
    emit showHide();
    return true;
}

#include "moc_TrayIcon.cpp"
