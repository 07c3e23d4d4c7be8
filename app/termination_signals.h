#pragma once
// SIGTERM and SIGINT close the window the normal way, so the closing line is written exactly
// as for a click on the close box.
#include <QObject>
#include <functional>

#include "core/result.h"

class QWidget;

namespace lw {

// Installs the handlers; call once, after the window exists. Fails, with a German message,
// when the signals cannot be caught.
Result<> closeWindowOnTerminationSignals(QWidget* window);

// Without a window: run is called on the event loop of context for each signal. A closed
// standard output (a reader gone) must not end reception either: SIGPIPE is ignored, and the
// write fails instead.
Result<> onTerminationSignals(QObject* context, std::function<void()> run);

}  // namespace lw
