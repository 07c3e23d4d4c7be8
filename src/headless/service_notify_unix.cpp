// The service manager's notification socket through libsystemd.
#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "headless/service_notify.h"

namespace lw {

namespace {

void send(const std::string& state) {
    // A failed notification must not stop the program: without the watchdog's messages the
    // service manager restarts it, which is the remedy anyway.
    sd_notify(0, state.c_str());
}

}  // namespace

ServiceNotify::ServiceNotify(QObject* parent) : QObject(parent) {
    std::uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) <= 0 || usec == 0) {
        return;
    }
    const std::uint64_t halfMs = std::max<std::uint64_t>(1, usec / 2000);
    m_watchdog.setInterval(static_cast<int>(std::min<std::uint64_t>(
        halfMs, static_cast<std::uint64_t>(std::numeric_limits<int>::max()))));
    connect(&m_watchdog, &QTimer::timeout, this, [] { send("WATCHDOG=1"); });
    m_watchdog.start();
}

void ServiceNotify::ready(const std::string& status) {
    send("READY=1\nSTATUS=" + status);
}

void ServiceNotify::status(const std::string& text) {
    send("STATUS=" + text);
}

void ServiceNotify::stopping() {
    if (m_stopping) {
        return;
    }
    m_stopping = true;
    m_watchdog.stop();
    send("STOPPING=1");
}

}  // namespace lw
