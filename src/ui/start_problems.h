#pragma once
// What keeps the window face from starting, said on standard error and, where someone can
// dismiss it, in a box.
#include <string>

namespace lw {

// On X11 and Wayland systems Qt aborts without a display; the check lets the program say in
// one line what to do instead. Windows and macOS always have their display.
bool displayAvailable();
// "Fehler beim Start: what".
void reportStartFailure(const char* what);
// Another program holds the settings folder; message says which.
void reportFolderInUse(const std::string& message);

}  // namespace lw
