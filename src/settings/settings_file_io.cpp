// Reading and replacing telnet.ini through Qt Core, so that it works alike on every system.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/file_error_text.h"
#include "core/regular_file.h"
#include "settings/settings_file.h"

namespace lw {

namespace {

// A younger leftover may be the save of another client in the same folder, under way.
constexpr qint64 kStaleSaveSeconds = 60;

Failure<std::string> failRead(const std::string& path, const std::string& reason) {
    return fail("Einstellungsdatei " + path + " kann nicht gelesen werden (" + reason +
                "). Bitte Zugriffsrechte prüfen.");
}

Failure<std::string> failWrite(const std::string& path, const std::string& reason) {
    return fail("Einstellungsdatei " + path + " kann nicht gespeichert werden (" + reason +
                "). Die bisherige Datei bleibt unverändert.");
}

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// QSaveFile writes into "<name>.XXXXXX" beside the file, six ASCII letters chosen at random,
// unless the system offers an unnamed temporary file (Linux on most file systems). A save that
// was killed before its rename leaves that file behind.
bool isSaveTemporaryName(const QString& entry, const QString& fileName) {
    constexpr qsizetype kRandomLetters = 6;
    if (entry.size() != fileName.size() + 1 + kRandomLetters || !entry.startsWith(fileName) ||
        entry[fileName.size()] != u'.') {
        return false;
    }
    const QString random = entry.right(kRandomLetters);
    return std::all_of(random.begin(), random.end(), isAsciiLetter);
}

// Best effort: a leftover that cannot be removed does not stop the save. Only plain files:
// something else of that name was not made by a save.
void removeStaleSaveTemporaries(const QString& path) {
    const QFileInfo target(path);
    const QString fileName = target.fileName();
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfoList entries = target.absoluteDir().entryInfoList(
        {fileName + ".??????"}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (isSaveTemporaryName(entry.fileName(), fileName) &&
            entry.lastModified().secsTo(now) >= kStaleSaveSeconds) {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

// Collects the first kSettingsLineCount lines of a file that comes piece by piece, each with
// its line end, of a longer line only its first kSettingsLineReadLimit bytes.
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
            if (m_lines == kSettingsLineCount) {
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
        return m_lines == kSettingsLineCount && !m_afterCr;
    }

    std::string release() { return std::move(m_bytes); }

  private:
    std::string m_bytes;
    std::size_t m_lines = 0;
    std::size_t m_lineLength = 0;  // bytes of the current line kept so far
    bool m_afterCr = false;        // the last line ended with CR; an LF may follow
};

}  // namespace

Result<std::optional<std::string>> readSettingsFileBytes(const std::string& path) {
    const QString name = QString::fromStdString(path);
    const FileKind kind = fileKindAt(std::filesystem::path(name.toStdU16String()));
    // Not even its kind can be seen (no permission on the folder): taken as missing, as ever.
    if (kind == FileKind::Missing || kind == FileKind::Inaccessible) {
        return std::nullopt;
    }
    // Something stands there: better to report it than to start the first-run question and
    // overwrite it.
    // A FIFO in place of the file would block the program, a device might never end.
    if (kind == FileKind::NotRegular) {
        return fail("Einstellungsdatei " + path + " kann nicht gelesen werden: " +
                    notRegularFileText(QFileInfo(name).fileName().toStdString()) +
                    ". Bitte entfernen oder durch eine gewöhnliche telnet.ini ersetzen.");
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return failRead(path, fileErrorText(file));
    }
    // Pieces larger than a line's limit, so that the rest of a long line is skipped quickly.
    std::vector<char> piece(16 * kSettingsLineReadLimit);
    FirstLinesCollector lines;
    for (;;) {
        const qint64 n = file.read(piece.data(), static_cast<qint64>(piece.size()));
        if (n < 0) {
            return failRead(path, fileErrorText(file));
        }
        if (n == 0 || lines.take(std::string_view(piece.data(), static_cast<std::size_t>(n)))) {
            break;
        }
    }
    return lines.release();
}

Result<> writeSettingsFileBytes(const std::string& path, std::string_view bytes) {
    const QString name = QString::fromStdString(path);
    removeStaleSaveTemporaries(name);
    // QSaveFile writes a temporary file beside the old one, syncs it and renames it over the
    // old file on commit; until then the old file stays as it is, with its permissions.
    // Unbuffered, so that a write cut short shows here: a buffered one that breaks off at the
    // commit is renamed over the old file all the same (Qt 6.4), half written.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return failWrite(path, fileErrorText(file));
    }
    // A short write does not say why; writing on shows the cause (a full disk, say).
    const auto size = static_cast<qint64>(bytes.size());
    qint64 written = 0;
    while (written < size) {
        const qint64 n = file.write(bytes.data() + written, size - written);
        if (n <= 0) {
            const std::string reason = fileErrorText(file);
            file.cancelWriting();
            return failWrite(path, reason);
        }
        written += n;
    }
    if (!file.commit()) {
        return failWrite(path, fileErrorText(file));
    }
    return {};
}

}  // namespace lw
