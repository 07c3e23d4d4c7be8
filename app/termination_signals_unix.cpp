// On Unix the signals reach the event loop through a pipe: a signal handler may do little
// more than write a byte.
#include "termination_signals.h"

#include <fcntl.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>

namespace lw {

namespace {

int g_signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: hand the signal to the event loop through a pipe.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(g_signalPipe[1], &byte, 1);
}

Result<> installSignalPipe(QObject* context, std::function<void()> run) {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return fail("Signal-Pipe kann nicht angelegt werden");
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [run = std::move(run)] {
        char buffer[16];
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        run();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return {};
}

}  // namespace

Result<> closeWindowOnTerminationSignals(QWidget* window) {
    return installSignalPipe(window, [window] { window->close(); });
}

Result<> onTerminationSignals(QObject* context, std::function<void()> run) {
    if (Result<> installed = installSignalPipe(context, std::move(run)); !installed) {
        return installed;
    }
    ::signal(SIGPIPE, SIG_IGN);
    return {};
}

}  // namespace lw
