// The name files: any bytes read as each alias file and as fms_status.csv, and looked up with
// keys taken from the input; the lines of the input as alias keys, looked up through the
// table's index and by a scan of every key, which must agree.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../names/alias_scan.h"
#include "core/cp1252_from_utf8.h"
#include "fuzz_check.h"
#include "names/alias_file.h"
#include "names/file_problems.h"
#include "names/fms_status_file.h"
#include "names/pocsag_name.h"

namespace {

constexpr std::string_view kFileName = "f.csv";
// Row messages up to the cap and the count of the rest; a header or size message comes alone.
constexpr std::size_t kMaxMessages = lw::FileProblems::kMaxRowMessages + 1;
// As many lines as keysOf takes keys from: the keys meet themselves, and the scan stays quick.
constexpr std::size_t kMaxIndexKeys = 64;

bool isUndefinedInCp1252(unsigned char c) {
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// What the client shows beside an alarm: one line, trimmed, Windows-1252 only.
void checkShownText(const std::string& text, std::size_t longest) {
    LW_FUZZ_CHECK(!text.empty(), "empty text found");
    LW_FUZZ_CHECK(text.size() <= longest, "text longer than allowed");
    LW_FUZZ_CHECK(text.front() != ' ' && text.back() != ' ', "text not trimmed");
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        LW_FUZZ_CHECK(byte >= 0x20 && byte != 0x7F, "control character in a text");
        LW_FUZZ_CHECK(!isUndefinedInCp1252(byte), "byte without a Windows-1252 character");
    }
}

void checkProblems(const std::vector<std::string>& problems, std::string_view fileName) {
    LW_FUZZ_CHECK(problems.size() <= kMaxMessages, "more messages than the cap");
    for (const std::string& p : problems) {
        LW_FUZZ_CHECK(p.starts_with(fileName), "message does not name its file");
        LW_FUZZ_CHECK(p.find_first_of("\r\n") == std::string::npos, "line break in a message");
    }
}

void checkFound(const std::optional<std::string>& found, std::size_t longest) {
    if (found) {
        checkShownText(*found, longest);
    }
}

// The start of every line of the input, as long as the keys of the kinds: what a user would
// most likely have named.
std::vector<std::string> keysOf(std::string_view input) {
    std::vector<std::string> keys;
    while (!input.empty() && keys.size() < 64) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        for (const std::size_t length : {5, 7, 8}) {
            keys.emplace_back(line.substr(0, length));
        }
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    return keys;
}

std::size_t lineCount(std::string_view input) {
    return static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1;
}

void checkIndex(std::string_view input, lw::AliasKind kind, const std::vector<std::string>& keys) {
    lw::AliasTable table;
    lw::test::AliasScan scan;
    std::vector<std::string> added;
    for (std::size_t n = 0; !input.empty() && n < kMaxIndexKeys; ++n) {
        const std::size_t end = input.find('\n');
        const std::optional<lw::AliasKey> key = lw::AliasKey::parse(input.substr(0, end), kind);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        if (!key) {
            continue;
        }
        const std::optional<std::size_t> earlier = table.indexOf(*key);
        const auto same = std::find(added.begin(), added.end(), key->text());
        LW_FUZZ_CHECK(earlier.has_value() == (same != added.end()), "duplicate not told");
        LW_FUZZ_CHECK(!earlier || *earlier == static_cast<std::size_t>(same - added.begin()),
                      "duplicate at the wrong place");
        const std::string description = std::to_string(n);
        LW_FUZZ_CHECK(table.add(*key, description) == !earlier, "add disagrees with indexOf");
        if (!earlier) {
            scan.add(*key, description);
            added.push_back(key->text());
        }
    }
    for (const std::string& key : keys) {
        for (const lw::AliasTable::KeyFilter use :
             {lw::test::anyKey, lw::test::openKey, lw::test::sevenCharacters}) {
            LW_FUZZ_CHECK(table.find(key, use) == scan.find(key, use),
                          "index finds another row than a scan");
        }
    }
}

void checkConverter(std::string_view input) {
    const std::string converted = lw::cp1252FromUtf8(input);
    LW_FUZZ_CHECK(converted.size() <= input.size(), "conversion made the text longer");
    if (lw::isValidUtf8(input)) {
        std::size_t characters = 0;
        for (const char c : input) {
            characters += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
        }
        LW_FUZZ_CHECK(converted.size() == characters, "not one byte per character");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> keys = keysOf(input);

    for (const lw::AliasKind kind :
         {lw::AliasKind::Zvei, lw::AliasKind::Fms, lw::AliasKind::Pocsag}) {
        const lw::AliasFile file = lw::readAliasFile(input, kind, kFileName);
        checkProblems(file.problems, kFileName);
        LW_FUZZ_CHECK(file.table.size() < lineCount(input), "more rows than lines");
        for (const std::string& key : keys) {
            checkFound(file.table.find(key), lw::kMaxDescriptionLength);
        }
        if (kind == lw::AliasKind::Pocsag) {
            for (const std::string& key : keys) {
                const std::string_view address = std::string_view(key).substr(0, 7);
                const char letter = key.size() > 7 ? key[7] : 'A';
                // Two names and the blank between them.
                checkFound(lw::pocsagName(file.table, address, letter),
                           2 * lw::kMaxDescriptionLength + 1);
            }
        }
        checkIndex(input, kind, keys);
    }

    const lw::FmsStatusFile status = lw::readFmsStatusFile(input, kFileName);
    checkProblems(status.problems, kFileName);
    for (const char direction : {lw::kFmsToControlRoom, lw::kFmsToVehicle}) {
        for (int status_char = 0; status_char < 128; ++status_char) {
            checkFound(status.texts.text(direction, static_cast<char>(status_char)),
                       lw::kMaxDescriptionLength);
        }
    }

    checkConverter(input);
    return 0;
}
