// Where there is no freedesktop.org notification service: the tray's message.
#include <QSystemTrayIcon>

#include "ui/desktop_notifier.h"

namespace lw {

namespace {

class TrayNotifier final : public DesktopNotifier {
  public:
    explicit TrayNotifier(QSystemTrayIcon* tray) : m_tray(tray) {}
    void notify(const QString& title, const QString& body) override {
        if (m_tray != nullptr) {
            m_tray->showMessage(title, body, QSystemTrayIcon::Warning);
        }
    }

  private:
    QSystemTrayIcon* m_tray;
};

}  // namespace

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(QSystemTrayIcon* tray) {
    return std::make_unique<TrayNotifier>(tray);
}

}  // namespace lw
