#include "settings/settings_file.h"

#include <array>

#include "core/text.h"

namespace lw {

namespace {

constexpr std::size_t kLineCount = kSettingsLineCount;
constexpr std::size_t kValueWidth = 15;     // characters of a value that are read back
constexpr std::size_t kIdWidth = 8;         // characters of the remote-control id read back
constexpr std::size_t kCommentColumn = 21;  // every comment starts here when the value fits

// The first kLineCount lines, without their ends, and how many of them the file has. Work
// stops at the end of the last of them, so whatever follows in a large file costs nothing.
struct FirstLines {
    std::array<std::string_view, kLineCount> lines{};
    std::size_t count = 0;
};

FirstLines firstLines(std::string_view bytes) {
    FirstLines found;
    std::size_t pos = 0;
    while (found.count < kLineCount && pos < bytes.size()) {
        std::string_view& line = found.lines[found.count++];
        const std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            line = bytes.substr(pos);
            break;
        }
        line = bytes.substr(pos, end - pos);
        const bool crLf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
        pos = end + (crLf ? 2 : 1);
    }
    return found;
}

std::string valueOf(std::string_view line) {
    return trimBlanks(mid(line, 1, kValueWidth));
}

// A line break inside a value would shift every later line of the file.
std::string oneLine(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return out;
}

void appendLine(std::string& out, std::string_view value, std::string_view comment) {
    out += value;
    if (value.size() < kCommentColumn - 1) {
        out.append(kCommentColumn - 1 - value.size(), ' ');
    }
    out += comment;
    out += kCrLf;
}

char flagDigit(int flag) {
    return flag == 1 ? '1' : '0';
}

}  // namespace

SettingsFileValues parseSettingsFile(std::string_view bytes) {
    const FirstLines found = firstLines(bytes);
    const auto& lines = found.lines;
    SettingsFileValues v;
    v.ip = valueOf(lines[1]);
    v.port = valueOf(lines[2]);
    v.user = valueOf(lines[3]);
    v.passwordInFile = valueOf(lines[4]);
    v.autostart = startsWith(lines[5], "1");
    v.minimized = numericValueAt(lines[6], 1);
    v.save = numericValueAt(lines[7], 1);
    v.zvei = numericValueAt(lines[8], 1);
    v.fms = numericValueAt(lines[8], 2);
    v.pocsag = numericValueAt(lines[8], 3);
    v.remoteControlId = trimBlanks(mid(lines[9], 1, kIdWidth));
    return v;
}

std::optional<std::string> passwordLineOf(std::string_view bytes) {
    const FirstLines found = firstLines(bytes);
    if (found.count < 5) {
        return std::nullopt;
    }
    return std::string(found.lines[4]);
}

std::string formatSettingsFile(const SettingsToWrite& s) {
    std::string out;
    out += oneLine(s.appDir);
    out += "\\TELNET.INI ";
    out += oneLine(s.stamp);
    out += kCrLf;
    appendLine(out, trimBlanks(oneLine(s.ip)), "//IP-Adr. Server");
    appendLine(out, trimBlanks(oneLine(s.port)), "//Port FUNKWART");
    appendLine(out, trimBlanks(oneLine(s.user)), "//User");
    if (s.keptPasswordLine) {
        out += oneLine(*s.keptPasswordLine);
        out += kCrLf;
    } else {
        appendLine(out, "", "//Passwort");
    }
    appendLine(out, s.autostartChecked ? "1" : "0", "//autom. Start (0=nein)");
    appendLine(out, s.minimizedChecked ? "1" : "0", "//minimiert (0=nein)");
    appendLine(out, std::string(1, flagDigit(s.saveFlag)), "//speichern (0=nein)");
    const std::string filters{flagDigit(s.zveiFilter), flagDigit(s.fmsFilter),
                              flagDigit(s.pocsagFilter)};
    appendLine(out, filters, "//ZVEI,FMS,Pocsag (111 alle EIN, 100 ZVEI EIN)");
    appendLine(out, oneLine(s.remoteControlId), "//Fernsteuerung FMS-Kennung");
    return out;
}

}  // namespace lw
