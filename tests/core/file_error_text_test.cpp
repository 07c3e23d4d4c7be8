// The German cause of a file error, from the system's text Qt hands on.
#include "core/file_error_text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "../support/temp_dir.h"

namespace lw {
namespace {

TEST(FileErrorText, CommonCausesInGermanOthersByTheirKindWithTheOriginal) {
    struct Case {
        QFileDevice::FileError error;
        const char* system;
        const char* german;
    };
    // A cause that is recognised from the system's text gives the German wording on its own.
    // "Something odd" is not recognised, so the kind of error supplies the wording and the
    // original follows in brackets. An empty text or "Unknown error" tells the reader nothing, so
    // there the brackets are left out.
    const Case cases[] = {
        {QFileDevice::OpenError, std::strerror(EACCES), "Keine Berechtigung"},
        {QFileDevice::OpenError, "Access is denied.", "Keine Berechtigung"},
        {QFileDevice::WriteError, std::strerror(ENOSPC),
         "Kein Speicherplatz mehr auf dem Datenträger"},
        {QFileDevice::OpenError, std::strerror(EROFS), "Dateisystem nur lesbar"},
        {QFileDevice::OpenError, std::strerror(ENOENT), "Datei oder Ordner nicht vorhanden"},
        {QFileDevice::WriteError, std::strerror(EDQUOT), "Speicherkontingent überschritten"},
        {QFileDevice::ReadError, std::strerror(EIO), "Ein-/Ausgabefehler des Datenträgers"},
        {QFileDevice::WriteError, "Something odd", "Schreibfehler (Something odd)"},
        {QFileDevice::RenameError, "", "kann nicht umbenannt werden"},
        {QFileDevice::UnspecifiedError, "Unknown error", "unbekannter Fehler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        // strerror delivers bytes in the encoding of the locale, hence the conversion from the
        // local 8-bit encoding.
        EXPECT_EQ(germanFileError(c.error, QString::fromLocal8Bit(c.system)), c.german);
    }
}

TEST(FileErrorText, AFileThatCannotBeOpenedSaysWhy) {
    test::TempDir dir;
    // The folder "fehlt" is never created, so opening fails for any user, root included, and the
    // text comes from a real QFile error instead of a table.
    QFile file(QString::fromStdString(dir.file("fehlt/AW.dat")));
    ASSERT_FALSE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(fileErrorText(file), "Datei oder Ordner nicht vorhanden");
}

}  // namespace
}  // namespace lw
