// Windows and macOS: notifications are the tray's own messages, and the system says at any
// moment whether there is a tray.
#include <QSystemTrayIcon>

#include "ui/desktop_probe.h"

namespace lw {

namespace {

class SystemProbe final : public DesktopProbe {
  public:
    void look() override {}
    std::optional<bool> notificationService() const override { return true; }
    bool tray() override { return QSystemTrayIcon::isSystemTrayAvailable(); }
};

}  // namespace

std::unique_ptr<DesktopProbe> makeDesktopProbe() {
    return std::make_unique<SystemProbe>();
}

}  // namespace lw
