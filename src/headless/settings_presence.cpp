/*
 * Looks at what lies at the path of telnet.ini and turns it into an error line, or into an empty
 * string for a regular file.
 */
#include "headless/settings_presence.h"

#include <QString>
#include <filesystem>

#include "core/regular_file.h"

namespace lw {

std::string settingsAbsence(const std::string& settingsDir) {
    const std::string path = settingsDir + "/telnet.ini";
    // Goes through UTF-16 because Windows reads a narrow path in its own code page, which would
    // garble umlauts in a UTF-8 folder name.
    const FileKind kind =
        fileKindAt(std::filesystem::path(QString::fromStdString(path).toStdU16String()));
    if (kind == FileKind::NotRegular) {
        return notRegularFileText("telnet.ini") + " (" + settingsDir +
               "). Bitte durch eine gewöhnliche telnet.ini ersetzen.";
    }
    if (kind != FileKind::Regular) {
        return "telnet.ini fehlt in " + settingsDir +
               " - ohne Fenster kann sie nicht eingerichtet werden. Bitte einmal mit Fenster "
               "einrichten und telnet.ini dorthin kopieren oder mit --config ORDNER den Ordner "
               "angeben, in dem sie liegt.";
    }
    return "";
}

}  // namespace lw
