#include "core/log_file.h"

#include <QFile>
#include <QString>

#include "core/text.h"

namespace lw {

namespace {

std::string failure(const char* what, const std::string& path, const QFile& file) {
    return std::string(what) + " " + path + ": " + file.errorString().toStdString();
}

}  // namespace

void appendLineToFile(const std::string& path, std::string_view line) {
    std::string record(line);
    record += kCrLf;
    QFile file(QString::fromStdString(path));
    // Unbuffered: the record goes to the system in one write, not in pieces of a buffer.
    constexpr QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;
    if (!file.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther)) {
        throw LogWriteError(failure("Kann nicht öffnen:", path, file));
    }
    // Opened for appending, the file stands at its end: its old size, without asking for it.
    const qint64 before = file.pos();
    const auto total = static_cast<qint64>(record.size());
    // A short write does not say why; writing on shows the cause (a full disk, say).
    qint64 written = 0;
    while (written < total) {
        const qint64 n = file.write(record.data() + written, total - written);
        if (n <= 0) {
            break;
        }
        written += n;
    }
    if (written != total) {
        const std::string message = failure("Kann nicht schreiben:", path, file);
        // A torn line would read as a garbled alarm: take back what part of it got in. A
        // device or pipe has no size to go back to.
        if (written > 0 && !file.isSequential()) {
            file.resize(before);
        }
        throw LogWriteError(message);
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        throw LogWriteError(failure("Kann nicht schließen:", path, file));
    }
}

}  // namespace lw
