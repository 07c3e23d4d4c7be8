#include "settings/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/text.h"

namespace lw {

namespace {

constexpr std::size_t kLineCount = 10;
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

std::string systemReason(int error) {
    return std::generic_category().message(error);
}

[[noreturn]] void failRead(const std::string& path, const std::string& reason) {
    throw std::runtime_error("Einstellungsdatei " + path + " kann nicht gelesen werden (" + reason +
                             "). Bitte Zugriffsrechte prüfen.");
}

[[noreturn]] void failWrite(const std::string& path, const std::string& reason) {
    throw std::runtime_error("Einstellungsdatei " + path + " kann nicht gespeichert werden (" +
                             reason + "). Die bisherige Datei bleibt unverändert.");
}

class FdCloser {
  public:
    explicit FdCloser(int fd) : m_fd(fd) {}
    ~FdCloser() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    // Closes now and reports the result, since a failed close can lose written data.
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

  private:
    int m_fd;
};

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporary files beside path are named ".<name>.<pid>.<n>.tmp", so that a leftover shows
// which process made it.
std::string temporaryPrefixOf(const std::string& path) {
    return "." + baseNameOf(path) + ".";
}

// Creates a new file beside path that no one else uses; returns its descriptor.
int createTemporaryBeside(const std::string& path, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    const std::string prefix =
        folderOf(path) + "/" + temporaryPrefixOf(path) + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = prefix + std::to_string(counter++) + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            failWrite(path, systemReason(errno));
        }
    }
    failWrite(path, "keine temporäre Datei möglich");
}

bool isDecimal(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A temporary file of a write that was killed before its rename. One of a process that
// still runs may be a write in progress and is left alone; our own process writes one file
// at a time, so its older ones are done with (or come from an earlier run with the same id).
bool isLeftOverTemporary(std::string_view name, std::string_view prefix) {
    constexpr std::string_view suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
        return false;
    }
    name.remove_prefix(prefix.size());
    name.remove_suffix(suffix.size());
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos || !isDecimal(name.substr(0, dot)) ||
        !isDecimal(name.substr(dot + 1))) {
        return false;
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dot, pid);
    if (error != std::errc() || pid <= 0) {
        return false;
    }
    return pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
}

// Best effort: a leftover that cannot be removed does not stop the save.
void removeLeftOverTemporaries(const std::string& path) {
    DIR* folder = ::opendir(folderOf(path).c_str());
    if (folder == nullptr) {
        return;
    }
    const std::string prefix = temporaryPrefixOf(path);
    std::vector<std::string> leftOvers;
    while (const dirent* entry = ::readdir(folder)) {
        if (isLeftOverTemporary(entry->d_name, prefix)) {
            leftOvers.emplace_back(entry->d_name);
        }
    }
    const int folderFd = ::dirfd(folder);
    for (const std::string& name : leftOvers) {
        struct stat info {};
        // Only plain files: something else of that name was not made by a write.
        if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            static_cast<void>(::unlinkat(folderFd, name.c_str(), 0));
        }
    }
    ::closedir(folder);
}

// Collects the first kLineCount lines of a file that comes piece by piece, each with its line
// end, of a longer line only its first kSettingsLineReadLimit bytes.
class FirstLinesCollector {
  public:
    // Takes the next piece; true when the lines are complete and no more is needed.
    bool take(std::string_view piece) {
        while (!piece.empty()) {
            if (m_afterCr) {
                // The LF of a CR LF may come with the next piece.
                m_afterCr = false;
                if (piece.front() == '\n') {
                    m_bytes += '\n';
                    piece.remove_prefix(1);
                }
                continue;
            }
            if (m_lines == kLineCount) {
                return true;
            }
            const std::size_t end = piece.find_first_of("\r\n");
            const std::string_view text = piece.substr(0, end);
            const std::size_t kept = std::min(kSettingsLineReadLimit - m_lineLength, text.size());
            m_bytes.append(text.substr(0, kept));
            m_lineLength += kept;
            if (end == std::string_view::npos) {
                return false;
            }
            m_bytes += piece[end];
            m_afterCr = piece[end] == '\r';
            ++m_lines;
            m_lineLength = 0;
            piece.remove_prefix(end + 1);
        }
        return m_lines == kLineCount && !m_afterCr;
    }

    std::string release() { return std::move(m_bytes); }

  private:
    std::string m_bytes;
    std::size_t m_lines = 0;
    std::size_t m_lineLength = 0;  // bytes of the current line kept so far
    bool m_afterCr = false;        // the last line ended with CR; an LF may follow
};

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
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

std::string readSettingsFileBytes(const std::string& path, bool& exists) {
    exists = false;
    // O_NONBLOCK: a FIFO in place of the file must not block the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return {};
        }
        // Something stands there (or may): better to report it than to start the first-run
        // question and overwrite it.
        exists = true;
        failRead(path, systemReason(error));
    }
    exists = true;
    FdCloser closer(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        failRead(path, systemReason(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        failRead(path, "keine gewöhnliche Datei");
    }
    // Pieces larger than a line's limit, so that the rest of a long line is skipped quickly.
    std::vector<char> piece(16 * kSettingsLineReadLimit);
    FirstLinesCollector lines;
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failRead(path, systemReason(errno));
        }
        if (n == 0 || lines.take(std::string_view(piece.data(), static_cast<std::size_t>(n)))) {
            break;
        }
    }
    return lines.release();
}

void writeSettingsFileBytes(const std::string& path, std::string_view bytes) {
    removeLeftOverTemporaries(path);
    std::string tempPath;
    const int fd = createTemporaryBeside(path, tempPath);
    try {
        FdCloser closer(fd);
        // Whoever restricted the old file's permissions keeps them.
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            static_cast<void>(::fchmod(fd, old.st_mode & 07777));
        }
        writeAll(fd, bytes);
        if (::fsync(fd) != 0 || closer.close() != 0) {
            throw std::system_error(errno, std::generic_category());
        }
        if (::rename(tempPath.c_str(), path.c_str()) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
    } catch (const std::system_error& e) {
        ::unlink(tempPath.c_str());
        failWrite(path, systemReason(e.code().value()));
    }
    // Makes the rename itself durable; the new file is complete either way.
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        static_cast<void>(::fsync(folder));
        ::close(folder);
    }
}

}  // namespace lw
