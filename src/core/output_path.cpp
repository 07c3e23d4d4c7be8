#include "core/output_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lw {

namespace {

std::string failure(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

void appendLineToFile(const std::string& path, std::string_view line) {
    std::string record(line);
    record += kCrLf;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw LogWriteError(failure("Kann nicht öffnen:", path));
    }
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    const ssize_t written = ::write(fd, record.data(), record.size());
    if (written != static_cast<ssize_t>(record.size())) {
        const std::string message = failure("Kann nicht schreiben:", path);
        // A torn line would read as a garbled alarm: take back what part of it got in.
        if (written > 0 && sized && S_ISREG(before.st_mode)) {
            [[maybe_unused]] const int ignored = ::ftruncate(fd, before.st_size);
        }
        ::close(fd);
        throw LogWriteError(message);
    }
    if (::close(fd) != 0) {
        throw LogWriteError(failure("Kann nicht schließen:", path));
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
