#include "core/journal_stream.h"

namespace lw {

// Only systemd hands out a journal stream.
bool stderrIsJournal() {
    return false;
}

}  // namespace lw
