/*
 * Repeats write() on the stream's descriptor, since one call may take only part of the bytes.
 */
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "headless/console_stream.h"

namespace lw {

std::size_t writeToStream(std::FILE* stream, std::string_view bytes) {
    const int fd = ::fileno(stream);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // A stream left non-blocking by whoever started the program.
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, -1);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // What got out before the error still counts, so ConsoleWriter reports only the lines
            // in the rest as missing.
            break;
        }
    }
    return done;
}

}  // namespace lw
