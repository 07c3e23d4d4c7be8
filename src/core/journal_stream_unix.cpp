/*
 * Compares the descriptor behind standard error with the device and inode in JOURNAL_STREAM.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/journal_stream.h"

namespace lw {

bool stderrIsJournal() {
    const char* named = std::getenv("JOURNAL_STREAM");
    if (named == nullptr) {
        return false;
    }
    // Child processes inherit the variable even when their standard error is redirected, so its
    // presence alone proves nothing.
    struct stat status {};
    if (::fstat(STDERR_FILENO, &status) != 0) {
        return false;
    }
    return journalStreamMatches(named, static_cast<unsigned long long>(status.st_dev),
                                static_cast<unsigned long long>(status.st_ino));
}

}  // namespace lw
