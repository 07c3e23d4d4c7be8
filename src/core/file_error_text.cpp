/*
 * Turns a failed file operation into one German phrase, in two stages. The system's wording is
 * looked up first, because it names the actual cause; the QFileDevice error code only says which
 * kind of operation failed and serves as the fallback. Nothing is kept between calls, so the
 * result depends on the arguments alone.
 */
#include "core/file_error_text.h"

#include <utility>

namespace lw {

namespace {

// The system's texts (glibc, and Windows as Qt words them) with their German meaning.
constexpr std::pair<const char*, const char*> kCauses[] = {
    {"Permission denied", "Keine Berechtigung"},
    {"Access is denied.", "Keine Berechtigung"},
    {"Operation not permitted", "Vorgang nicht erlaubt"},
    {"No such file or directory", "Datei oder Ordner nicht vorhanden"},
    {"The system cannot find the file specified.", "Datei nicht vorhanden"},
    {"The system cannot find the path specified.", "Ordner nicht vorhanden"},
    {"No space left on device", "Kein Speicherplatz mehr auf dem Datenträger"},
    {"There is not enough space on the disk.", "Kein Speicherplatz mehr auf dem Datenträger"},
    {"Disk quota exceeded", "Speicherkontingent überschritten"},
    {"Read-only file system", "Dateisystem nur lesbar"},
    {"Is a directory", "Ist ein Ordner"},
    {"Not a directory", "Ein Teil des Pfades ist kein Ordner"},
    {"File too large", "Datei zu groß"},
    {"Input/output error", "Ein-/Ausgabefehler des Datenträgers"},
    {"Too many open files", "Zu viele offene Dateien"},
    {"Device or resource busy", "Gerät oder Datei belegt"},
    {"Text file busy", "Datei wird gerade ausgeführt"},
    {"The process cannot access the file because it is being used by another process.",
     "Datei wird von einem anderen Programm benutzt"},
    {"File name too long", "Dateiname zu lang"},
    {"Stale file handle", "Netzlaufwerk nicht mehr erreichbar"},
};

const char* kindText(QFileDevice::FileError error) {
    switch (error) {
        case QFileDevice::NoError:
            return "kein Fehler";
        case QFileDevice::ReadError:
            return "Lesefehler";
        case QFileDevice::WriteError:
            return "Schreibfehler";
        case QFileDevice::FatalError:
            return "schwerer Fehler";
        case QFileDevice::ResourceError:
            return "zu wenig Speicher oder Platz";
        case QFileDevice::OpenError:
            return "kann nicht geöffnet werden";
        case QFileDevice::AbortError:
            return "abgebrochen";
        case QFileDevice::TimeOutError:
            return "Zeitüberschreitung";
        case QFileDevice::RemoveError:
            return "kann nicht entfernt werden";
        case QFileDevice::RenameError:
            return "kann nicht umbenannt werden";
        case QFileDevice::PositionError:
            return "Position nicht erreichbar";
        case QFileDevice::ResizeError:
            return "Größe nicht änderbar";
        case QFileDevice::PermissionsError:
            return "Rechte nicht änderbar";
        case QFileDevice::CopyError:
            return "kann nicht kopiert werden";
        case QFileDevice::UnspecifiedError:
            // Leaves the switch to share the return below with values outside the enumeration.
            // Without a default label, a compiler can warn when an enumerator has no case.
            break;
    }
    return "unbekannter Fehler";
}

}  // namespace

std::string germanFileError(QFileDevice::FileError error, const QString& systemText) {
    const QString text = systemText.trimmed();
    for (const auto& [english, german] : kCauses) {
        // The whole text must match, apart from case: "permission denied" is found, but the same
        // words with a path added are not and go on to the fallback. The English keys are read as
        // Latin-1, so keep them ASCII; only the German side may hold UTF-8.
        if (text.compare(QLatin1String(english), Qt::CaseInsensitive) == 0) {
            return german;
        }
    }
    const std::string kind = kindText(error);
    // These texts would add nothing in brackets. Any other unmatched text is kept, so ReadError
    // with "Bad address" gives "Lesefehler (Bad address)".
    if (text.isEmpty() || text == QLatin1String("Unknown error")) {
        return kind;
    }
    return kind + " (" + text.toStdString() + ")";
}

// Reads the error the file holds at this moment, so call it before another operation on the same
// file can replace it; appendLinesToFile builds its message before it resizes.
std::string fileErrorText(const QFileDevice& file) {
    return germanFileError(file.error(), file.errorString());
}

}  // namespace lw
