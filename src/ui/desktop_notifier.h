#pragma once
// Desktop notifications for alarms and warnings: the desktop's notification service where
// there is one (freedesktop.org on Linux), else the tray's own message.
#include <QString>
#include <memory>

class QSystemTrayIcon;

namespace lw {

class DesktopNotifier {
  public:
    virtual ~DesktopNotifier() = default;
    // Returns at once; nothing waits for the desktop.
    virtual void notify(const QString& title, const QString& body) = 0;
};

// `tray` may be null (no tray); it must outlive the notifier.
std::unique_ptr<DesktopNotifier> makeDesktopNotifier(QSystemTrayIcon* tray);

}  // namespace lw
