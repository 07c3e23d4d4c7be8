#include "core/output_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lw {

namespace {

std::string failure(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

}  // namespace

void appendLineToFile(const std::string& path, std::string_view line) {
    std::string record(line);
    record += kCrLf;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw LogWriteError(failure("Kann nicht öffnen:", path, errno));
    }
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    // A short write does not say why; writing on shows the cause (a full disk, say).
    std::size_t written = 0;
    int error = 0;
    while (written < record.size()) {
        const ssize_t n = ::write(fd, record.data() + written, record.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
    }
    if (written != record.size()) {
        const std::string message = failure("Kann nicht schreiben:", path, error);
        // A torn line would read as a garbled alarm: take back what part of it got in.
        if (written > 0 && sized && S_ISREG(before.st_mode)) {
            [[maybe_unused]] const int ignored = ::ftruncate(fd, before.st_size);
        }
        ::close(fd);
        throw LogWriteError(message);
    }
    if (::close(fd) != 0) {
        throw LogWriteError(failure("Kann nicht schließen:", path, errno));
    }
}

void OutputPath::ShowOutputLine() {
    m_list.addEntry(m_state.OutputLine);
    m_list.selectEntry(m_list.entryCount() - 1);
    AppendToLog();
}

void OutputPath::AppendToLog() {
    if (m_state.SaveFlag != 1) {
        return;
    }
    m_append(m_logPath, m_state.OutputLine);
}

void OutputPath::logOnceMore() noexcept {
    if (m_state.SaveFlag == 1) {
        return;
    }
    try {
        m_append(m_logPath, m_state.OutputLine);
    } catch (const std::exception&) {
        // The alarm is on screen; this extra copy is not worth an error box.
    }
}

}  // namespace lw
