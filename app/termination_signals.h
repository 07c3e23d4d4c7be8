#pragma once
// SIGTERM and SIGINT close the window the normal way, so the closing line is written exactly
// as for a click on the close box.
#include <QObject>

class QWidget;

namespace lw {

// Installs the handlers; call once, after the window exists.
void closeWindowOnTerminationSignals(QWidget* window);

}  // namespace lw
