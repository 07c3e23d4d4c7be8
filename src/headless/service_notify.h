#pragma once
// Tells the service manager how the program stands (sd_notify): ready once started, the info
// line as its status, alive while the event loop turns, stopping on the way out. Outside a
// systemd service (no NOTIFY_SOCKET), and on systems without systemd, every call does nothing.
#include <QObject>
#include <QTimer>
#include <string>

namespace lw {

class ServiceNotify final : public QObject {
  public:
    // When the service manager watches the program (WatchdogSec=), WATCHDOG=1 goes out from a
    // timer on this thread's event loop at half its interval: a loop that hangs stops feeding
    // it, and the service manager restarts the program.
    explicit ServiceNotify(QObject* parent = nullptr);

    // READY=1 with the status; texts are UTF-8 on one line.
    void ready(const std::string& status);
    void status(const std::string& text);
    // Once, however often it is called.
    void stopping();

    // The interval of WATCHDOG=1 in milliseconds, 0 when nobody watches.
    int watchdogIntervalMs() const { return m_watchdog.isActive() ? m_watchdog.interval() : 0; }

  private:
    QTimer m_watchdog;
    bool m_stopping = false;
};

}  // namespace lw
