#include "core/journal_stream.h"

#include <charconv>

namespace lw {

namespace {

bool readNumber(std::string_view text, unsigned long long& value) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && at == end;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

bool journalStreamMatches(std::string_view journalStream, unsigned long long device,
                          unsigned long long inode) {
    const std::size_t colon = journalStream.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    unsigned long long namedDevice = 0;
    unsigned long long namedInode = 0;
    return readNumber(journalStream.substr(0, colon), namedDevice) &&
           readNumber(journalStream.substr(colon + 1), namedInode) && namedDevice == device &&
           namedInode == inode;
}

std::string priorityPrefix(JournalPriority priority) {
    // One digit, as every priority of syslog is; built by hand, since "<" + to_string() + ">"
    // trips GCC 12's false -Wrestrict in the Windows build.
    std::string prefix(3, '<');
    prefix[1] = static_cast<char>('0' + static_cast<int>(priority));
    prefix[2] = '>';
    return prefix;
}

std::string stderrPrefix(JournalPriority priority) {
    // Decided once: the stream does not change under a running program.
    static const bool journal = stderrIsJournal();
    return journal ? priorityPrefix(priority) : std::string();
}

JournalPriority infoPriority(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    const std::string_view trimmed = first == std::string_view::npos ? "" : text.substr(first);
    if (trimmed.starts_with("Fehler")) {
        return JournalPriority::Error;
    }
    // What is fine again is news, not a problem, whatever words it repeats.
    if (trimmed.starts_with("Selbsttest behoben")) {
        return JournalPriority::Info;
    }
    for (const std::string_view problem :
         {"nicht", "ungültig", "Selbsttest:", "fehlt", "neuer Versuch", "Warnung", "verloren",
          "Stille", "unterbrochen", "abgebrochen", "kein"}) {
        if (contains(trimmed, problem)) {
            return JournalPriority::Warning;
        }
    }
    return JournalPriority::Info;
}

}  // namespace lw
