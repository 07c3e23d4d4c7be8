#pragma once
// Standard error as the journal's stream: systemd hands a service a stream whose device and
// inode it puts in JOURNAL_STREAM, and reads a "<N>" in front of each line as its priority, so
// that `journalctl -p warning` shows the problems. On a terminal or into a file nothing is put
// in front.
#include <string>
#include <string_view>

namespace lw {

// The syslog levels the lines use.
enum class JournalPriority { Error = 3, Warning = 4, Info = 6 };

// True when JOURNAL_STREAM ("device:inode", decimal) names exactly this device and inode.
bool journalStreamMatches(std::string_view journalStream, unsigned long long device,
                          unsigned long long inode);

// True when standard error is the stream JOURNAL_STREAM names; asks the system each time.
bool stderrIsJournal();

// "<3>", "<4>" or "<6>".
std::string priorityPrefix(JournalPriority priority);

// The priority's prefix when standard error went to the journal at the program's start, else
// "". For lines written on standard error directly, beside the face's writer.
std::string stderrPrefix(JournalPriority priority);

// The priority of a UTF-8 text the info line shows, which carries none of its own: errors,
// what does not work, and what is fine again or merely under way.
JournalPriority infoPriority(std::string_view text);

}  // namespace lw
