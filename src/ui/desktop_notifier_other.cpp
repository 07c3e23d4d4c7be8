// Where there is no freedesktop.org notification service: the tray's message.
#include <QSystemTrayIcon>

#include "ui/desktop_notifier.h"

namespace lw {

namespace {

class TrayNotifier final : public DesktopNotifier {
  public:
    explicit TrayNotifier(TrayIconNow tray) : m_tray(std::move(tray)) {}
    void notify(const QString& title, const QString& body) override {
        QSystemTrayIcon* tray = m_tray ? m_tray() : nullptr;
        if (tray != nullptr) {
            tray->showMessage(title, body, QSystemTrayIcon::Warning);
        }
    }

  private:
    TrayIconNow m_tray;
};

}  // namespace

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(TrayIconNow tray) {
    return std::make_unique<TrayNotifier>(std::move(tray));
}

}  // namespace lw
