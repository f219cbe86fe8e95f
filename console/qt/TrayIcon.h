#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

// The program's icon in the notification area, with menu 109. The owner window
// connects showHide (command 32774: the menu's first item and a double click).
class CTrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int kIconId = 109;

    CTrayIcon();
    ~CTrayIcon() override;

    // Shows or changes the icon with the icon resource of that number; 0 removes it.
    void SetIcon(int number);
    // Adds, changes or removes (null icon) the icon; false when it cannot be shown.
    bool SetIconHandle(const QIcon& icon);
    // True when it handled the activation.
    virtual bool OnTrayNotification(QSystemTrayIcon::ActivationReason reason);

    bool IsShown() const { return m_icon.isVisible(); }
    QString Tip() const { return m_tip; }
    QMenu& Menu() { return m_menu; }

signals:
    void showHide();

private:
    QString m_tip;
    QMenu m_menu;
    QSystemTrayIcon m_icon;
};
