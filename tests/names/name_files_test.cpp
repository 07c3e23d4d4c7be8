// The name files read from a folder, and the example files of the repository.
#include "names/name_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/temp_dir.h"
#include "name_file_text.h"
#include "names/pocsag_name.h"
#include "names/table_file.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using test::w;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// These tests write name files into a temporary folder, load them one by one with loadAliasFile or
// loadFmsStatusFile and check both the table and the list of problems that come back. A missing
// file is silent, while a folder in its place or a file over the size limit is refused with a
// German message. The status texts have built-in defaults, which stay in force when their file is
// missing or refused. The last test loads the example files instead.
void put(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

TEST(NameFiles, MissingFilesGiveEmptyTablesAndNoMessage) {
    const test::TempDir dir;
    // The second folder does not exist at all, which has to look the same to the caller as an
    // existing folder without name files.
    for (const fs::path& folder : {dir.path(), dir.path() / "nicht-da"}) {
        SCOPED_TRACE(folder.string());
        for (const AliasKind kind : {AliasKind::Zvei, AliasKind::Fms, AliasKind::Pocsag}) {
            const AliasFile file = loadAliasFile(folder, kind);
            EXPECT_TRUE(file.table.empty());
            EXPECT_THAT(file.problems, IsEmpty());
        }
        const FmsStatusFile status = loadFmsStatusFile(folder);
        EXPECT_THAT(status.problems, IsEmpty());
        // With no file read, the built-in text answers; the next test replaces this same entry, L
        // and 3, from a file.
        EXPECT_EQ(status.texts.text('L', '3'), w("Einsatz übernommen"));
    }
}

TEST(NameFiles, ReadsEachKindFromItsFile) {
    const test::TempDir dir;
    // This file alone ends its lines with CR LF. The lookup expects exactly "Zug 1", so a CR left
    // on the description would fail it.
    put(dir.path() / "zvei.csv", "zvei,description\r\n12345,Zug 1\r\n");
    put(dir.path() / "fms.csv", "fms,description\n65421234,HLF\n");
    put(dir.path() / "poc.csv", "ric,description\n1234567,Wehr\n");
    put(dir.path() / "fms_status.csv", "richtung,status,text\nL,3,Ab\n");
    EXPECT_EQ(loadAliasFile(dir.path(), AliasKind::Zvei).table.find("12345"), "Zug 1");
    EXPECT_EQ(loadAliasFile(dir.path(), AliasKind::Fms).table.find("65421234"), "HLF");
    EXPECT_EQ(loadAliasFile(dir.path(), AliasKind::Pocsag).table.find("1234567"), "Wehr");
    EXPECT_EQ(loadFmsStatusFile(dir.path()).texts.text('L', '3'), "Ab");
}

TEST(NameFiles, FolderInPlaceOfAFileIsReported) {
    const test::TempDir dir;
    fs::create_directory(dir.path() / "zvei.csv");
    fs::create_directory(dir.path() / "fms_status.csv");
    EXPECT_THAT(loadAliasFile(dir.path(), AliasKind::Zvei).problems,
                ElementsAre("zvei.csv ist keine normale Datei und wird nicht verwendet"));
    const FmsStatusFile status = loadFmsStatusFile(dir.path());
    EXPECT_THAT(status.problems,
                ElementsAre("fms_status.csv ist keine normale Datei und wird nicht verwendet"));
    // The refused status file leaves the built-in texts usable, so a lookup still finds an answer
    // beside the message.
    EXPECT_EQ(status.texts.text('F', '0'), "Statusabfrage");
}

// The loader reads one byte beyond the limit to tell the two apart.
TEST(NameFiles, FileOnDiskAtTheLimitIsReadOneByteMoreRejected) {
    const test::TempDir dir;
    // The row 65420000,Ende is looked up after loading: finding it shows that the padded file was
    // read through to that row and not merely accepted.
    const std::string atLimit =
        test::paddedToSize("fms,description\n65421234,HLF\n", "65420000,Ende", kMaxNameFileBytes);
    put(dir.path() / "fms.csv", atLimit);
    const AliasFile read = loadAliasFile(dir.path(), AliasKind::Fms);
    EXPECT_THAT(read.problems, IsEmpty());
    EXPECT_EQ(read.table.find("65420000"), "Ende");

    // Opening the file again truncates it, so it now holds the same bytes plus one line feed. That
    // single byte costs the whole table, including 65421234, which was a good row before.
    put(dir.path() / "fms.csv", atLimit + "\n");
    const AliasFile rejected = loadAliasFile(dir.path(), AliasKind::Fms);
    EXPECT_THAT(rejected.problems,
                ElementsAre(w("fms.csv: Datei ist größer als 10 MB und wird nicht verwendet")));
    EXPECT_TRUE(rejected.table.empty());
}

// The files in examples/ read without a message and name what tools/scripts/demo.txt sends.
TEST(ExampleNameFiles, ReadCleanlyAndNameTheDemoAlarms) {
    const fs::path examples = LW_EXAMPLES_DIR;
    const AliasFile zvei = loadAliasFile(examples, AliasKind::Zvei);
    const AliasFile fms = loadAliasFile(examples, AliasKind::Fms);
    const AliasFile poc = loadAliasFile(examples, AliasKind::Pocsag);
    const FmsStatusFile status = loadFmsStatusFile(examples);
    EXPECT_THAT(zvei.problems, IsEmpty());
    EXPECT_THAT(fms.problems, IsEmpty());
    EXPECT_THAT(poc.problems, IsEmpty());
    EXPECT_THAT(status.problems, IsEmpty());

    // Only the presence of a name is checked, so the descriptions in the examples can be reworded
    // without touching this test.
    for (const char* code : {"23456", "12345", "54321"}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(zvei.table.find(code).has_value());
    }
    EXPECT_TRUE(fms.table.find("65421234").has_value());
    // Function digits 0, 1 and 3 show as the sub-addresses A, B and D.
    EXPECT_TRUE(pocsagName(poc.table, "1234567", 'A').has_value());
    // A name for the address alone also satisfies this, since pocsagName falls back to it when the
    // sub-address has none.
    EXPECT_TRUE(pocsagName(poc.table, "1234567", 'B').has_value());
    EXPECT_TRUE(pocsagName(poc.table, "7654321", 'D').has_value());
}

}  // namespace
}  // namespace lw
