#pragma once
// Desktop notifications for alarms and warnings: the desktop's notification service where
// there is one (freedesktop.org on Linux), else the tray's own message.
#include <QString>
#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace lw {

class DesktopNotifier {
  public:
    virtual ~DesktopNotifier() = default;
    // Returns at once; nothing waits for the desktop.
    virtual void notify(const QString& title, const QString& body) = 0;
};

// The tray icon of the moment, for the tray's own message; it comes and goes with the panel.
// Empty or giving null: no tray.
using TrayIconNow = std::function<QSystemTrayIcon*()>;
std::unique_ptr<DesktopNotifier> makeDesktopNotifier(TrayIconNow tray);

}  // namespace lw
