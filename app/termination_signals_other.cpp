// Systems without POSIX signals (Windows): the window is closed by its own means, and a
// console's Ctrl+C ends the process as it always does there.
#include "termination_signals.h"

namespace lw {

Result<> closeWindowOnTerminationSignals(QWidget*) {
    return {};
}

Result<> onTerminationSignals(QObject*, std::function<void()>) {
    return {};
}

}  // namespace lw
