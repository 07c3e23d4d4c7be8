#include "core/log_file.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <iterator>

#include "core/file_error_text.h"
#include "core/text.h"

namespace lw {

namespace {

// "AW.dat kann nicht geschrieben werden: Keine Berechtigung (/pfad/AW.dat)": the file, the
// cause in German, where it is.
std::string failure(const std::string& path, const QFile& file) {
    const QString name = QString::fromStdString(path);
    return QFileInfo(name).fileName().toStdString() +
           " kann nicht geschrieben werden: " + fileErrorText(file) + " (" + path + ")";
}

}  // namespace

LogAppendResult appendLinesToFile(const std::string& path, const std::vector<std::string>& lines) {
    // Where each line ends in the records, to go back to the last whole line.
    std::vector<qint64> ends;
    ends.reserve(lines.size());
    std::string records;
    for (const std::string& line : lines) {
        records += line;
        records += kCrLf;
        ends.push_back(static_cast<qint64>(records.size()));
    }
    QFile file(QString::fromStdString(path));
    // Unbuffered: the records go to the system in one write, not in pieces of a buffer.
    constexpr QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;
    if (!file.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther)) {
        return Failure{LogWriteFailure{failure(path, file)}};
    }
    // Opened for appending, the file stands at its end: its old size, without asking for it.
    const qint64 before = file.pos();
    const auto total = static_cast<qint64>(records.size());
    // A short write does not say why; writing on shows the cause (a full disk, say).
    qint64 written = 0;
    while (written < total) {
        const qint64 n = file.write(records.data() + written, total - written);
        if (n <= 0) {
            break;
        }
        written += n;
    }
    if (written != total) {
        const std::string message = failure(path, file);
        // A torn line would read as a garbled alarm: take back what part of one got in. A
        // device or pipe has no size to go back to.
        const auto whole = std::upper_bound(ends.begin(), ends.end(), written);
        const qint64 keep = whole == ends.begin() ? 0 : *std::prev(whole);
        if (written > keep && !file.isSequential()) {
            file.resize(before + keep);
        }
        return Failure{LogWriteFailure{message, static_cast<std::size_t>(whole - ends.begin())}};
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        // Written but perhaps not kept: counted as missing, the safe side.
        return Failure{LogWriteFailure{failure(path, file)}};
    }
    return {};
}

}  // namespace lw
