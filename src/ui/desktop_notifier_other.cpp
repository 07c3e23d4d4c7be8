// Where there is no freedesktop.org notification service: the tray's message.
#include <QSystemTrayIcon>

#include "ui/desktop_notifier.h"

namespace lw {

namespace {

class TrayNotifier final : public DesktopNotifier {
  public:
    explicit TrayNotifier(QSystemTrayIcon* tray) : m_tray(tray) {}
    // The tray's message has no buttons: an open alarm is acknowledged in the window or the
    // tray's menu.
    void notify(const QString& title, const QString& body, const QString&) override {
        if (m_tray != nullptr) {
            m_tray->showMessage(title, body, QSystemTrayIcon::Warning);
        }
    }
    void close(const QString&) override {}

  private:
    QSystemTrayIcon* m_tray;
};

}  // namespace

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(QSystemTrayIcon* tray) {
    return std::make_unique<TrayNotifier>(tray);
}

}  // namespace lw
