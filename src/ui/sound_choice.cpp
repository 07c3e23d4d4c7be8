/*
 * Picks the sound source for a configured file name by a chain of checks: empty name, kind of
 * file, opening, first bytes. The first check that fails returns the built-in sound with a German
 * text saying why; an empty name returns it without a text. Only a file that passes them all comes
 * back as an absolute local URL.
 */
#include "ui/sound_choice.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>

#include "core/regular_file.h"

namespace lw {

SoundChoice chooseSound(const QString& file) {
    const QUrl builtIn(QString::fromLatin1(kBuiltInSound));
    if (file.isEmpty()) {
        return {builtIn, {}};
    }
    const QString shown = QFileInfo(file).fileName();
    const FileKind kind = fileKindAt(std::filesystem::path(file.toStdU16String()));
    if (kind == FileKind::Missing) {
        return {
            builtIn,
            QStringLiteral("Tondatei %1 fehlt - es erklingt der eingebaute Alarmton").arg(shown)};
    }
    // Never opened: a FIFO would hold up the alarm until someone writes to it.
    if (kind == FileKind::NotRegular) {
        return {builtIn, QStringLiteral("Tondatei %1 - es erklingt der eingebaute Alarmton")
                             .arg(QString::fromStdString(notRegularFileText(shown.toStdString())))};
    }
    QFile wav(file);
    if (!wav.open(QIODevice::ReadOnly)) {
        return {builtIn,
                QStringLiteral("Tondatei %1 ist nicht lesbar - es erklingt der eingebaute Alarmton")
                    .arg(shown)};
    }
    const QByteArray head = wav.read(12);
    // The size test catches a file that ends within the header. Bytes 4 to 7, the length field,
    // are not compared.
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") {
        return {
            builtIn,
            QStringLiteral("Tondatei %1 ist keine WAV-Datei - es erklingt der eingebaute Alarmton")
                .arg(shown)};
    }
    return {QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()), {}};
}

}  // namespace lw
