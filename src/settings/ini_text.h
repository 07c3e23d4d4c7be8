#pragma once
// Changes to the text of an INI file that leave every other byte as it stands: the user's
// comments, blank lines, order, line ends (CR LF or LF) and encoding survive. Pure, so that
// the cases are tested as tables; the file itself is read and written by IniReader.
#include <string>
#include <string_view>
#include <vector>

namespace lw {

struct IniLineChange {
    std::string section;  // "Alarmierung", as in "[Alarmierung]"
    std::string key;      // "DoppelSek"
    std::string value;    // as QSettings reads it back (quoted by iniValueText where needed)
    std::string comment;  // for a key that is added: the line above it, without "; "
};

// The value as it must stand after "=" so that QSettings reads back exactly this text.
std::string iniValueText(std::string_view value);

// The text with each `added` key appended to its section (after the section's last line that
// is not blank; a section not in the text is added at the end) with its comment line above
// it, and with the value of each `replaced` key exchanged on its own line only (the last
// occurrence in its section, the one QSettings reads; added like a missing key if absent).
std::string changedIniText(std::string_view text, const std::vector<IniLineChange>& added,
                           const std::vector<IniLineChange>& replaced);

}  // namespace lw
