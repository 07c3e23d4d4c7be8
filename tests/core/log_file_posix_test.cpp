// Cases of the log writer that need POSIX means to make a write fail half-way.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "../support/memory_list.h"
#include "core/log_file.h"
#include "output_path_fixture.h"

namespace lw {
namespace {

using test::OutputPathTest;

TEST_F(OutputPathTest, FullDeviceLeavesNoPartialLine) {
    const std::string link = dir.file("AW.dat");
    std::filesystem::create_symlink("/dev/full", link);
    state.SaveFlag = 1;
    EXPECT_THROW(show("SK2: 12-345"), LogWriteError);
}

// A write cut short (here by the file size limit, as by a disk that fills up mid-line) names
// its real cause, not whatever an earlier call left in errno, and takes back what got in of
// the line it cut; the lines before it stay.
TEST(AppendLinesToFile, ShortWriteNamesItsCauseAndLeavesNoPartOfALine) {
    test::TempDir dir;
    const std::string path = dir.file("AW.dat");
    std::ofstream(path, std::ios::binary) << "alt\r\n";
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 5 + 5 + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const LogAppendResult appended =
        appendLinesToFile(path, {"erst", "SK2: 12-345                 13.12.2026 - 08:15:00"});
    const LogWriteFailure failure = appended ? LogWriteFailure{{}, 99} : appended.error();
    const std::string& message = failure.message;
    const std::size_t whole = failure.linesWritten;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(message, "AW.dat kann nicht geschrieben werden: Datei zu groß (" + path + ")");
    EXPECT_EQ(test::readFile(path), "alt\r\nerst\r\n");
    EXPECT_EQ(whole, 1u) << "the lines that got in, so that only the rest count as missing";
}

// A device that takes nothing has no size to go back to; the cause is still named.
TEST(AppendLinesToFile, FullDeviceNamesTheFullDevice) {
    test::TempDir dir;
    const std::string link = dir.file("AW.dat");
    std::filesystem::create_symlink("/dev/full", link);
    const LogAppendResult appended = appendLinesToFile(link, {"SK2: 12-345"});
    const std::string message = appended ? std::string() : appended.error().message;
    EXPECT_EQ(message,
              "AW.dat kann nicht geschrieben werden: Kein Speicherplatz mehr auf dem "
              "Datenträger (" +
                  link + ")");
}

// Lines that could not be logged leave a gap; the first write that works again says first how
// many are missing, in the log and in the list, once.
TEST(OutputPathGap, FirstWriteAfterAFailureTellsHowManyLinesAreMissing) {
    struct Case {
        const char* name;
        void (*breakLog)(const std::filesystem::path& folder);
        void (*mendLog)(const std::filesystem::path& folder);
    };
    const Case cases[] = {
        {"folder gone",
         [](const std::filesystem::path& folder) {
             std::filesystem::rename(folder, folder.string() + "-weg");
         },
         [](const std::filesystem::path& folder) {
             std::filesystem::rename(folder.string() + "-weg", folder);
         }},
        {"disk full",
         [](const std::filesystem::path& folder) {
             std::filesystem::rename(folder / "AW.dat", folder / "AW.alt");
             std::filesystem::create_symlink("/dev/full", folder / "AW.dat");
         },
         [](const std::filesystem::path& folder) {
             std::filesystem::remove(folder / "AW.dat");
             std::filesystem::rename(folder / "AW.alt", folder / "AW.dat");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::filesystem::path folder = dir.file("log");
        std::filesystem::create_directory(folder);
        ProgramState state;
        state.SaveFlag = 1;
        test::MemoryList list;
        FixedClock clock({"14.12.2026", "08:15:00"});
        OutputPath path(state, list, (folder / "AW.dat").string(), appendLinesToFile, &clock);
        const auto show = [&](const std::string& line) {
            state.OutputLine = line;
            path.ShowOutputLine();
        };
        show("eins");
        c.breakLog(folder);
        EXPECT_THROW(show("zwei"), LogWriteError);
        path.beginBatch();
        show("drei");
        show("f\xFCnf");
        EXPECT_THROW(path.endBatch(), LogWriteError);
        EXPECT_EQ(path.missingLines(), 3u);
        c.mendLog(folder);
        clock.set({"14.12.2026", "08:16:30"});
        show("sechs");
        show("sieben");
        const std::string gap =
            "14.12.2026 08:16:30 - 3 Zeilen konnten nicht in AW.dat "
            "geschrieben werden";
        EXPECT_EQ(test::readFile((folder / "AW.dat").string()),
                  "eins\r\n" + gap + "\r\nsechs\r\nsieben\r\n");
        EXPECT_EQ(list.entries, (std::vector<std::string>{"eins", "zwei", "drei", "f\xFCnf",
                                                          "sechs", gap, "sieben"}));
        EXPECT_EQ(list.selected, 6);
        EXPECT_EQ(path.missingLines(), 0u);
    }
}

// When the line about the gap gets in but a later line does not, the gap is told and only the
// later line is missing; when nothing gets in, the count grows by the lines alone.
TEST(OutputPathGap, CountsOnlyTheLinesThatDidNotGetIn) {
    test::TempDir dir;
    const std::string log = dir.file("AW.dat");
    std::ofstream(log, std::ios::binary) << "alt\r\n";
    ProgramState state;
    state.SaveFlag = 1;
    test::MemoryList list;
    FixedClock clock({"14.12.2026", "08:15:00"});
    OutputPath path(state, list, log, appendLinesToFile, &clock);
    const auto batch = [&](std::initializer_list<const char*> lines) {
        path.beginBatch();
        for (const char* line : lines) {
            state.OutputLine = line;
            path.ShowOutputLine();
        }
        path.endBatch();
    };
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 5;  // full with "alt": nothing more gets in
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(batch({"a", "b"}), LogWriteError);
    const std::size_t afterFirst = path.missingLines();
    EXPECT_THROW(batch({"c"}), LogWriteError);
    const std::size_t afterSecond = path.missingLines();
    // Room for the gap line (75 bytes with CR LF) and two bytes of the line after it.
    small.rlim_cur = 5 + 75 + 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(batch({"langer Text"}), LogWriteError);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(afterFirst, 2u);
    EXPECT_EQ(afterSecond, 3u);
    EXPECT_EQ(path.missingLines(), 1u);
    EXPECT_EQ(test::readFile(log),
              "alt\r\n14.12.2026 08:15:00 - 3 Zeilen konnten nicht in AW.dat geschrieben "
              "werden\r\n");
}

}  // namespace
}  // namespace lw
