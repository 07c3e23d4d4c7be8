// Where there is no freedesktop.org notification service: the tray's message.
#include <QSystemTrayIcon>

#include "ui/desktop_notifier.h"

namespace lw {

namespace {

class TrayNotifier final : public DesktopNotifier {
  public:
    explicit TrayNotifier(TrayIconNow tray) : m_tray(std::move(tray)) {}
    // The tray's message has no buttons: an open alarm is acknowledged in the window or the
    // tray's menu.
    void notify(const QString& title, const QString& body, const QString&) override {
        QSystemTrayIcon* tray = m_tray ? m_tray() : nullptr;
        if (tray != nullptr) {
            tray->showMessage(title, body, QSystemTrayIcon::Warning);
        }
    }
    void close(const QString&) override {}

  private:
    TrayIconNow m_tray;
};

}  // namespace

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(TrayIconNow tray) {
    return std::make_unique<TrayNotifier>(std::move(tray));
}

}  // namespace lw
