// The settings file: any bytes as a hand-edited file, and any values written and read back.
//
// The whole input is parsed as a file. Behind two bytes of switches, the input split at its
// 0 bytes also gives the values to write: folder, stamp, IP, port, user, remote-control id.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "fuzz_check.h"
#include "settings/settings_file.h"

namespace {

constexpr std::size_t kValueWidth = 15;
constexpr std::size_t kIdWidth = 8;

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

void checkParsedText(const std::string& value, std::size_t width) {
    LW_FUZZ_CHECK(value.size() <= width, "value wider than its column");
    LW_FUZZ_CHECK(!hasLineBreak(value), "line break inside a value");
    LW_FUZZ_CHECK(value.empty() || (value.front() != ' ' && value.back() != ' '),
                  "value not trimmed");
}

void checkDigit(int value) {
    LW_FUZZ_CHECK(value >= 0 && value <= 9, "switch outside 0..9");
}

// A line break in a value is written as a blank.
std::string asWritten(std::string_view value) {
    std::string out(value);
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

// The file is exactly ten lines, each ended by CR LF, with no other line break.
void checkTenLines(std::string_view file) {
    std::size_t lines = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\r') {
            LW_FUZZ_CHECK(i + 1 < file.size() && file[i + 1] == '\n', "CR without LF in file");
            ++lines;
            ++i;
        } else {
            LW_FUZZ_CHECK(file[i] != '\n', "LF without CR in file");
        }
    }
    LW_FUZZ_CHECK(lines == 10, "file is not ten lines");
    LW_FUZZ_CHECK(file.ends_with("\r\n"), "file does not end with CR LF");
}

void checkValueSurvives(const std::string& written, const std::string& read, std::size_t width) {
    if (written.size() <= width) {
        LW_FUZZ_CHECK(read == lw::trimBlanks(asWritten(written)), "value lost on the way back");
    }
}

// Values read from a file, written again and read back, stay what they were; switches are
// written as 1 or 0.
void checkRewrite(const lw::SettingsFileValues& v) {
    lw::SettingsToWrite s;
    s.appDir = "/opt/leitwerk";
    s.stamp = "12.03.2011/18:05:12";
    s.ip = v.ip;
    s.port = v.port;
    s.user = v.user;
    s.autostartChecked = v.autostart;
    s.minimizedChecked = v.minimized == 1;
    s.saveFlag = v.save;
    s.zveiFilter = v.zvei;
    s.fmsFilter = v.fms;
    s.pocsagFilter = v.pocsag;
    s.remoteControlId = v.remoteControlId;
    const std::string file = lw::formatSettingsFile(s);
    checkTenLines(file);

    lw::SettingsFileValues expected = v;
    expected.passwordInFile.clear();
    expected.minimized = v.minimized == 1 ? 1 : 0;
    expected.save = v.save == 1 ? 1 : 0;
    expected.zvei = v.zvei == 1 ? 1 : 0;
    expected.fms = v.fms == 1 ? 1 : 0;
    expected.pocsag = v.pocsag == 1 ? 1 : 0;
    LW_FUZZ_CHECK(lw::parseSettingsFile(file) == expected, "values read back differ");
}

std::vector<std::string> splitAtZero(std::string_view bytes, std::size_t parts) {
    std::vector<std::string> out;
    while (out.size() + 1 < parts) {
        const std::size_t zero = bytes.find('\0');
        if (zero == std::string_view::npos) {
            break;
        }
        out.emplace_back(bytes.substr(0, zero));
        bytes.remove_prefix(zero + 1);
    }
    out.emplace_back(bytes);
    out.resize(parts);
    return out;
}

// Any values: the file keeps its ten lines, switches come back, short values too.
void checkWrite(std::string_view input) {
    if (input.size() < 2) {
        return;
    }
    const auto a = static_cast<unsigned char>(input[0]);
    const auto b = static_cast<unsigned char>(input[1]);
    const std::vector<std::string> fields = splitAtZero(input.substr(2), 6);

    lw::SettingsToWrite s;
    s.appDir = fields[0];
    s.stamp = fields[1];
    s.ip = fields[2];
    s.port = fields[3];
    s.user = fields[4];
    s.remoteControlId = fields[5];
    s.autostartChecked = (a & 1u) != 0;
    s.minimizedChecked = (a & 2u) != 0;
    s.saveFlag = static_cast<int>((a >> 2) & 3u);
    s.zveiFilter = static_cast<int>((a >> 4) & 3u);
    s.fmsFilter = static_cast<int>((a >> 6) & 3u);
    s.pocsagFilter = static_cast<int>(b & 3u) - 1;

    const std::string file = lw::formatSettingsFile(s);
    checkTenLines(file);
    const lw::SettingsFileValues v = lw::parseSettingsFile(file);
    LW_FUZZ_CHECK(v.autostart == s.autostartChecked, "autostart lost");
    LW_FUZZ_CHECK(v.minimized == (s.minimizedChecked ? 1 : 0), "minimized lost");
    LW_FUZZ_CHECK(v.save == (s.saveFlag == 1 ? 1 : 0), "save flag lost");
    LW_FUZZ_CHECK(v.zvei == (s.zveiFilter == 1 ? 1 : 0), "ZVEI filter lost");
    LW_FUZZ_CHECK(v.fms == (s.fmsFilter == 1 ? 1 : 0), "FMS filter lost");
    LW_FUZZ_CHECK(v.pocsag == (s.pocsagFilter == 1 ? 1 : 0), "POCSAG filter lost");
    LW_FUZZ_CHECK(v.passwordInFile.empty(), "password written to the file");
    checkValueSurvives(s.ip, v.ip, kValueWidth);
    checkValueSurvives(s.port, v.port, kValueWidth);
    checkValueSurvives(s.user, v.user, kValueWidth);
    checkValueSurvives(s.remoteControlId, v.remoteControlId, kIdWidth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const lw::SettingsFileValues v = lw::parseSettingsFile(input);
    checkParsedText(v.ip, kValueWidth);
    checkParsedText(v.port, kValueWidth);
    checkParsedText(v.user, kValueWidth);
    checkParsedText(v.passwordInFile, kValueWidth);
    checkParsedText(v.remoteControlId, kIdWidth);
    for (const int digit : {v.minimized, v.save, v.zvei, v.fms, v.pocsag}) {
        checkDigit(digit);
    }
    checkRewrite(v);
    checkWrite(input);
    return 0;
}
