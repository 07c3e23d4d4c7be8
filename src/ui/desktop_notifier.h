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
    // The notification of an open alarm offered "Quittieren" and was clicked; `key` is the one
    // it was sent with.
    using AcknowledgeRequest = std::function<void(const QString& key)>;

    virtual ~DesktopNotifier() = default;
    // Returns at once; nothing waits for the desktop. With a `key`, the notification belongs to
    // an open alarm: it offers the action "Quittieren" where the service has actions.
    virtual void notify(const QString& title, const QString& body, const QString& key = {}) = 0;
    // The open alarm of `key` was acknowledged: its notification goes.
    virtual void close(const QString& key) = 0;
    void setAcknowledgeRequest(AcknowledgeRequest request) { m_request = std::move(request); }

  protected:
    void requestAcknowledge(const QString& key) const {
        if (m_request) {
            m_request(key);
        }
    }

  private:
    AcknowledgeRequest m_request;
};

// The tray icon of the moment, for the tray's own message; it comes and goes with the panel.
// Empty or giving null: no tray.
using TrayIconNow = std::function<QSystemTrayIcon*()>;
std::unique_ptr<DesktopNotifier> makeDesktopNotifier(TrayIconNow tray);

}  // namespace lw
