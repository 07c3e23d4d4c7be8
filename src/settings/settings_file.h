#pragma once
// The settings file telnet.ini: ten lines of 8-bit text, each a value in the first columns and
// a comment from column 21 on, so that it can be read and edited by hand. Parsing and
// formatting are pure (lw_settings_pure, no Qt); the two file functions read and replace the
// file safely (lw_settings_file, on Qt Core, in settings_file_io.cpp).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace lw {

// Lines of the file that carry something; whatever follows them is never looked at.
inline constexpr std::size_t kSettingsLineCount = 10;

// What the file carries, as the settings are loaded from it.
struct SettingsFileValues {
    std::string ip, port, user, passwordInFile;  // chars 1..15 of lines 2..5, blanks trimmed
    bool autostart = false;                      // char 1 of line 6 == '1'
    int minimized = 0;                           // numeric value of char 1 of line 7
    int save = 0;                                // numeric value of char 1 of line 8
    int zvei = 0, fms = 0, pocsag = 0;           // numeric values of chars 1, 2, 3 of line 9
    std::string remoteControlId;                 // chars 1..8 of line 10 trimmed, or empty

    bool operator==(const SettingsFileValues&) const = default;
};

// Reads the first ten lines (ended by CR LF, or by a lone LF or CR as hand-edited files have);
// anything after them is not looked at. Missing lines and short lines give empty texts and 0.
SettingsFileValues parseSettingsFile(std::string_view bytes);

// Line 5 of the file as it stands, without its line end; nothing when the file has fewer
// than five lines.
std::optional<std::string> passwordLineOf(std::string_view bytes);

struct SettingsToWrite {
    std::string appDir;
    std::string stamp;  // "dd.MM.yyyy/hh:mm:ss"
    std::string ip, port, user;
    bool autostartChecked = false;
    bool minimizedChecked = false;
    int saveFlag = 0;
    int zveiFilter = 0, fmsFilter = 0, pocsagFilter = 0;
    std::string remoteControlId;
    // Line 5 of the old file, written back as it stood (see passwordLineOf). Without it, line
    // 5 carries no password.
    std::optional<std::string> keptPasswordLine;
};

// The ten lines, each ended by CR LF. The password is never written: line 5 is empty unless
// an old line 5 is kept.
// Flags are written as "1" when they are 1 and "0" otherwise. A value too long for its column
// is written whole, and its comment follows right behind it. CR and LF inside a value become
// blanks, so that a value can never break the file into extra lines.
std::string formatSettingsFile(const SettingsToWrite& s);

// Largest part of a line that is read; its values take a few dozen characters at most.
inline constexpr std::size_t kSettingsLineReadLimit = 4 * 1024;

// The first ten lines of the file, each with its line end as it stands; of a longer line only
// its first kSettingsLineReadLimit bytes. Reading stops after the tenth line. Nothing when
// there is no file at path; a failure with a German message when the file exists but cannot
// be read.
Result<std::optional<std::string>> readSettingsFileBytes(const std::string& path);

// Replaces the file at path with bytes, atomically: the bytes go to a temporary file in the
// same folder, which is synced and then renamed over the old file, so a failure never leaves
// a half-written file. Temporary files that an earlier, killed write left behind are removed
// first, once they are a minute old (a younger one may be the save of another client running
// in the same folder). A failure carries a German message.
Result<> writeSettingsFileBytes(const std::string& path, std::string_view bytes);

}  // namespace lw
