#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "core/text.h"

namespace lw {

namespace {

constexpr std::size_t kLineCount = 10;
constexpr std::size_t kValueWidth = 15;     // characters of a value that are read back
constexpr std::size_t kIdWidth = 8;         // characters of the remote-control id read back
constexpr std::size_t kCommentColumn = 21;  // every comment starts here when the value fits

// The first kLineCount lines, without their ends. Work stops at the end of the last of them,
// so whatever follows in a large file costs nothing.
std::array<std::string_view, kLineCount> firstLines(std::string_view bytes) {
    std::array<std::string_view, kLineCount> lines{};
    std::size_t pos = 0;
    for (std::size_t n = 0; n < kLineCount && pos < bytes.size(); ++n) {
        const std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            lines[n] = bytes.substr(pos);
            break;
        }
        lines[n] = bytes.substr(pos, end - pos);
        const bool crLf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
        pos = end + (crLf ? 2 : 1);
    }
    return lines;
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

// Creates a new file beside path that no one else uses; returns its descriptor.
int createTemporaryBeside(const std::string& path, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    const std::string prefix =
        folderOf(path) + "/." + baseNameOf(path) + "." + std::to_string(::getpid()) + ".";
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
    const auto lines = firstLines(bytes);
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

std::string formatSettingsFile(const SettingsToWrite& s) {
    std::string out;
    out += oneLine(s.appDir);
    out += "\\TELNET.INI ";
    out += oneLine(s.stamp);
    out += kCrLf;
    appendLine(out, trimBlanks(oneLine(s.ip)), "//IP-Adr. Server");
    appendLine(out, trimBlanks(oneLine(s.port)), "//Port FUNKWART");
    appendLine(out, trimBlanks(oneLine(s.user)), "//User");
    appendLine(out, "", "//Passwort");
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
    std::string bytes(kSettingsFileReadLimit, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failRead(path, systemReason(errno));
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

void writeSettingsFileBytes(const std::string& path, std::string_view bytes) {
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
