// leitwerk --verlauf and --verlauf-import as the function the program calls: a table of
// command lines against a store the writer filled, and AW.dat files read back.
#include "store/history_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>
#include <sstream>
#include <thread>

#include "alarms/fms_lines.h"
#include "alarms/pocsag_heading.h"
#include "alarms/pocsag_text.h"
#include "alarms/zvei_lines.h"
#include "store/aw_dat_import.h"
#include "store/history_export.h"
#include "store/history_query.h"
#include "store/history_writer.h"
#include "store_fixture.h"

namespace lw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// What a caller of the program would see. The tests expect code 0 for success, also when nothing
// matches, 1 when a store or an input file cannot be read, and 2 for a wrong option.
struct Outcome {
    int code = 0;
    std::string out;
    std::string err;
};

// Runs the command inside the test process, with string streams in place of the standard output
// and error, so both can be compared exactly.
Outcome run(const QString& folder, std::vector<std::string> args) {
    std::ostringstream out;
    std::ostringstream err;
    Outcome r;
    r.code = runHistoryCommand(args, folder.toStdString(), out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

class HistoryCommandTest : public ::testing::Test {
  protected:
    // The writer is local to this function, so it is destroyed before a test body opens the store.
    // Each test gets its own folder and the same three alarms, one per kind and one per day.
    void SetUp() override {
        HistoryWriter::Options options;
        options.folder = dir.path().toStdString();
        HistoryWriter writer(options);
        AlarmEvent z = test::zvei("12345", {"01.03.2024", "10:00:00"}, "z1");
        // Two lines, since the text format prints an alarm's stored lines and not a summary;
        // TextIsTheLines expects both, with the indentation kept.
        z.lines = {"SK1: 12-345                 01.03.2024 - 10:00:00", "     Sirenenalarm Feuer"};
        // Holds the CSV separator and quotes at once, so the field has to come out wrapped and
        // with its quotes doubled: "Wache; ""Nord""".
        z.name = "Wache; \"Nord\"";
        writer.alarm(z);
        AlarmEvent f = test::fms("62351234", '3', '0', {"02.03.2024", "11:30:00"}, "f1");
        // Alarm texts are Latin-1 here and the output is expected in UTF-8. The literal is split
        // because a hex escape takes in all hex digits that follow, and the b of the next part is
        // one.
        f.statusText =
            "Einsatz \xFC"
            "bernommen";
        writer.alarm(f);
        // Function '1' appears as the letter B behind the address, so the code is searched and
        // exported as 1234567B.
        AlarmEvent p = test::pocsag("1234567", '1', "", {"03.03.2024", "08:15:00"}, "p1");
        // The capital umlaut is there for the search for "müller", which must find it in any case,
        // and the line break for the CSV field, which must be quoted because of it.
        p.text = "Brand bei M\xDCLLER\nZeile 2";
        writer.alarm(p);
    }
    QTemporaryDir dir;
};

TEST_F(HistoryCommandTest, FiltersAndFormats) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    };
    // The bounds are the subtle rows. A day given to --bis counts to its end, so the alarm of
    // 11:30 on 02.03. is found; with a time it counts to that minute inclusive, so 11:29 misses
    // the alarm and 11:30 finds it. With --max 1 the newest match is kept, so the FMS alarm is
    // printed and the ZVEI alarm of the day before is not.
    const Case cases[] = {
        {"TextIsTheLines",
         {"--verlauf", "--art", "zvei"},
         "SK1: 12-345                 01.03.2024 - 10:00:00\n     Sirenenalarm Feuer\n"},
        {"FromDay", {"--verlauf", "--von", "03.03.2024"}, "POC 1234567\n"},
        {"UntilDayIsTheWholeDay",
         {"--verlauf", "--bis", "02.03.2024", "--max", "1"},
         "FMS 62351234\n"},
        {"UntilMinute", {"--verlauf", "--bis", "02.03.2024 11:29", "--art", "fms"}, ""},
        {"UntilMinuteInclusive",
         {"--verlauf", "--bis", "02.03.2024 11:30", "--art", "fms"},
         "FMS 62351234\n"},
        {"Pattern", {"--verlauf", "--kennung", "1234567B"}, "POC 1234567\n"},
        {"Words", {"--verlauf", "--suche", "müller"}, "POC 1234567\n"},
        {"NoMatch", {"--verlauf", "--suche", "nichts"}, ""},
        {"NamePart",
         {"--verlauf", "--name", "NORD\"", "--format", "csv"},
         "\xEF\xBB\xBFid;zeit;art;kennung;name;status;text\r\n"
         "z1;01.03.2024 10:00:00;zvei;12345;\"Wache; \"\"Nord\"\"\";;\r\n"},
        {"Csv",
         {"--verlauf", "--format", "csv"},
         "\xEF\xBB\xBFid;zeit;art;kennung;name;status;text\r\n"
         "z1;01.03.2024 10:00:00;zvei;12345;\"Wache; \"\"Nord\"\"\";;\r\n"
         "f1;02.03.2024 11:30:00;fms;62351234;;Einsatz übernommen;\r\n"
         "p1;03.03.2024 08:15:00;pocsag;1234567B;;;\"Brand bei MÜLLER\nZeile 2\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(dir.path(), c.args);
        // The error text goes into the failure message, since the code alone would not tell which
        // option was refused.
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// --art probe finds the probes alone, and a probe's line, fields and message read as it was.
TEST(HistoryCommand, ArtProbeFindsTheProbesAlone) {
    QTemporaryDir dir;
    {
        HistoryWriter::Options options;
        options.folder = dir.path().toStdString();
        HistoryWriter writer(options);
        writer.alarm(test::zvei("12345", {"01.03.2024", "10:00:00"}, "z1"));
        AlarmEvent probe = probeEvent({"01.03.2024", "10:00:05"}, "Leitstelle");
        probe.id = "t1";
        writer.alarm(probe);
        writer.alarm(test::pocsag("1234567", '1', "Probe", {"01.03.2024", "10:00:09"}, "p1"));
    }
    const struct {
        const char* format;
        std::string out;
    } cases[] = {
        {"text", "01.03.2024 10:00:05 - Probealarm ausgelöst von Leitstelle\n"},
        {"csv",
         "\xEF\xBB\xBFid;zeit;art;kennung;name;status;text\r\n"
         "t1;01.03.2024 10:00:05;probe;PROBE;Probealarm;;Probealarm ausgelöst von Leitstelle\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const Outcome r = run(dir.path(), {"--verlauf", "--art", "probe", "--format", c.format});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    const Outcome json = run(dir.path(), {"--verlauf", "--art", "probe", "--format", "json"});
    EXPECT_THAT(json.out, HasSubstr(R"("type":"probe")"));
    EXPECT_THAT(json.out, HasSubstr(R"("id":"t1")"));
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1);
}

// Reads without text translation, so line ends are compared as they are on disk. The marker for a
// missing file keeps it apart from an empty one, which would otherwise equal an empty output.
std::string fileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "(missing)";
    }
    return file.readAll().toStdString();
}

// The window's export writes what the command prints for the same filter, byte for byte.
TEST_F(HistoryCommandTest, ExportWritesWhatTheCommandPrints) {
    // Each filter below is the counterpart of the arguments beside it in the table. The comparison
    // means something only while both describe the same selection, so change them together.
    HistoryFilter fms;
    fms.kind = AlarmKind::Fms;
    HistoryFilter newest;
    newest.max = 2;
    HistoryFilter name;
    name.name = "wache";
    const struct {
        const char* name;
        HistoryFilter filter;
        std::vector<std::string> args;
    } cases[] = {
        {"All", {}, {"--verlauf"}},
        {"Kind", fms, {"--verlauf", "--art", "fms"}},
        {"Newest", newest, {"--verlauf", "--max", "2"}},
        {"Name", name, {"--verlauf", "--name", "wache"}},
    };
    for (const auto& c : cases) {
        // Both formats run for each filter and write to the same two paths again and again, so
        // from the second filter on the export also has to replace a file that is already there.
        for (const auto& [format, name] :
             {std::pair{HistoryFormat::Csv, "csv"}, std::pair{HistoryFormat::Json, "json"}}) {
            SCOPED_TRACE(std::string(c.name) + " " + name);
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--format", name});
            const QString path = dir.filePath(QString("export.") + name);
            HistoryQuery query(dir.path().toStdString());
            const Result<std::uint64_t> written =
                exportHistory(query, c.filter, format, path.toStdString(), {});
            ASSERT_TRUE(written) << written.error();
            // The command's output is the reference here; its own form is checked in
            // FiltersAndFormats.
            EXPECT_EQ(fileText(path), run(dir.path(), args).out);
        }
    }
}

// Thousands of alarms go out in pages, and the pages join as the command's one list does; a
// cancel at any page leaves the file as it was before.
TEST(HistoryExport, StreamsPagesAndCancelsWithoutHalfFile) {
    QTemporaryDir dir;
    {
        HistoryWriter::Options options;
        options.folder = dir.path().toStdString();
        HistoryWriter writer(options);
        // One alarm per second from midnight. 4500 seconds end at 01:14:59, so the times stay
        // within one day and rise with the number.
        for (int i = 0; i < 4500; ++i) {
            const QString time = QTime(0, 0).addSecs(i).toString("hh:mm:ss");
            writer.alarm(test::zvei(i % 2 ? "12345" : "54321", {"01.03.2024", time.toStdString()},
                                    "a" + std::to_string(i)));
        }
        writer.flush();  // the end does not wait long for a slow disk
    }
    const QString path = dir.filePath("export.csv");
    HistoryQuery query(dir.path().toStdString());
    std::vector<std::uint64_t> steps;
    // The callback is told the progress and decides whether to go on: true continues, false
    // cancels. The total has to be the full count at each call, not what has been written so far.
    const Result<std::uint64_t> written = exportHistory(
        query, {}, HistoryFormat::Csv, path.toStdString(), [&steps](HistoryExportProgress p) {
            EXPECT_EQ(p.total, 4500u);
            steps.push_back(p.written);
            return true;
        });
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, 4500u);
    // At least three reports prove that the alarms did not go out in one piece; the exact page
    // size is left open.
    EXPECT_GE(steps.size(), 3u);
    EXPECT_EQ(fileText(path), run(dir.path(), {"--verlauf", "--format", "csv"}).out);

    const QString fresh = dir.filePath("cancelled.json");
    // Cancelled at the first report with a target that did not exist before. The result is an
    // error, and no file may appear under that name.
    const Result<std::uint64_t> cancelled =
        exportHistory(query, {}, HistoryFormat::Json, fresh.toStdString(),
                      [](HistoryExportProgress) { return false; });
    EXPECT_FALSE(cancelled);
    EXPECT_FALSE(QFile::exists(fresh));
    int pages = 0;
    // The counter lets the first report pass and stops at the second, so the cancel comes when
    // part of the output has been produced. The target is the finished CSV file, which has to keep
    // its old content although JSON was being exported to it.
    EXPECT_FALSE(exportHistory(query, {}, HistoryFormat::Json, path.toStdString(),
                               [&pages](HistoryExportProgress) { return ++pages < 2; }));
    EXPECT_EQ(fileText(path), run(dir.path(), {"--verlauf", "--format", "csv"}).out);
    // No temporary file left beside them either.
    EXPECT_EQ(QDir(dir.path()).entryList({"*export*", "*cancelled*"}, QDir::Files),
              QStringList{"export.csv"});
}

TEST_F(HistoryCommandTest, JsonIsTheBrokersMessage) {
    const Outcome r = run(dir.path(), {"--verlauf", "--format", "json", "--art", "fms"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_THAT(r.out, StartsWith("{"));
    // Fields are looked for one by one, so their order in the object is free. The timestamp is
    // compared up to the seconds, and what follows them is not pinned down.
    for (const char* field :
         {"\"id\":\"f1\"", "\"type\":\"fms\"", "\"fms\":\"62351234\"", "\"status\":\"3\"",
          "\"direction\":\"0\"", "\"statusText\":\"Einsatz übernommen\"",
          "\"timestamp\":\"2024-03-02T11:30:00"}) {
        EXPECT_THAT(r.out, HasSubstr(field));
    }
    // One object per line: with one alarm found there is exactly one line break, at its end. A
    // break inside the object would make it unusable for a reader that goes line by line.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

TEST_F(HistoryCommandTest, BadOptionsNameTheOption) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--verlauf", "--von", "2024-03-01"}, "--von erwartet ein Datum"},
        {{"--verlauf", "--bis", "31.02.2024"}, "--bis erwartet ein Datum"},
        {{"--verlauf", "--art", "funk"}, "--art erwartet zvei, fms, pocsag oder probe"},
        {{"--verlauf", "--format", "xml"}, "--format erwartet text, csv oder json"},
        {{"--verlauf", "--max", "0"}, "--max erwartet eine Zahl ab 1"},
        {{"--verlauf", "--max"}, "--max erwartet einen Wert"},
        {{"--verlauf", "--kennung", "12x45"}, "--kennung"},
        {{"--verlauf", "--ohne"}, "unbekannte Angabe \"--ohne\""},
        {{"--verlauf-import"}, "--verlauf-import erwartet"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args.back());
        const Outcome r = run(dir.path(), args);
        EXPECT_EQ(r.code, 2);
        EXPECT_THAT(r.err, HasSubstr(message));
        EXPECT_EQ(r.out, "");
    }
}

// A missing store ends with 1, not 2: the command line was fine, the data was not there.
TEST(HistoryCommand, MissingStoreSaysSo) {
    QTemporaryDir dir;
    const Outcome r = run(dir.path(), {"--verlauf"});
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err, HasSubstr("verlauf.db kann nicht gelesen werden"));
}

// A store that opens but cannot be searched (an empty file has no tables) is a store failure,
// whatever words its folder's name holds.
TEST(HistoryCommand, StoreFailureIsNoBadPatternWhateverTheFolder) {
    QTemporaryDir dir;
    // "Kennung" is also the word the query uses in its error for a bad pattern. The path is likely
    // to turn up in a store error, so telling the two apart by searching the message for that word
    // would blame the option.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Kennung"));
    // SQLite accepts a file of zero bytes as an empty database, so opening succeeds and the
    // failure comes with the first query.
    QFile empty(dir.filePath("Kennung/verlauf.db"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const Outcome r = run(dir.filePath("Kennung"), {"--verlauf", "--kennung", "12345"});
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err, HasSubstr("verlauf.db kann nicht gelesen werden"));
    EXPECT_THAT(r.err, Not(HasSubstr("--kennung")));
}

// Lines as the formatters write them to AW.dat come back as the same alarms; a second import
// adds nothing, and lines of no alarm are counted, never fatal.
TEST(HistoryImport, FormattedLinesComeBackOnce) {
    QTemporaryDir dir;
    const Stamp s1{"01.03.2024", "10:00:00"};
    const Stamp s2{"01.03.2024", "10:00:05"};
    const Stamp s3{"01.03.2024", "10:01:00"};
    const std::string zveiMsg =
        test::message(25, {{1, "300:"}, {16, "1"}, {18, "12345"}, {24, "2"}});
    const std::string fmsMsg =
        test::message(34,
                      {{1, "310:"}, {16, "2"}, {18, "62351234"}, {27, "3"}, {31, "1"}, {33, "2"}}) +
        "4142";
    const std::string pocMsg =
        test::message(27, {{1, "320:"}, {16, "3"}, {18, "1234567"}, {26, "1"}}) +
        "Brand bei Mueller, Hauptstrasse 12, zweiter Stock links, Zufahrt ueber Hof";
    std::vector<std::string> lines;
    const ZveiLines z = zveiAlarmLines(zveiMsg, s1);
    // The ZVEI line stands twice, followed by its extra text. The three together must become one
    // alarm, and its stored lines hold the first line once.
    lines = {z.first, z.first, "     " + z.extraText};
    const FmsLines f = fmsStatusLines(fmsMsg, "", s2);
    lines.push_back(f.statusLine);
    lines.insert(lines.end(), f.textLines.begin(), f.textLines.end());
    lines.push_back("Verbindung zu FUNKWART OK");
    const PocsagHeading h = pocsagHeading(pocMsg, s3);
    lines.push_back(h.heading);
    lines.push_back(h.addressLine);
    // The number of text lines is the formatter's decision, so all it returns are taken and the
    // import has to join them to the one text again.
    for (const std::string& t : pocsagTextLines(pocsagTextPart(pocMsg), s3)) {
        lines.push_back(t);
    }
    lines.push_back("     ---------------------------------");
    // Starts with a lone Latin-1 byte, which is not valid UTF-8, so the import has to get past
    // bytes it could not decode that way.
    lines.push_back("\xE4rger");
    std::string file;
    for (const std::string& l : lines) {
        file += l + (l == f.statusLine ? "\n" : "\r\n");  // LF and CR LF alike
    }
    const QString awdat = dir.filePath("alt.dat");
    {
        // The block closes the file before the import opens it, so that no bytes are left in the
        // write buffer.
        QFile out(awdat);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.data(), static_cast<qint64>(file.size()));
    }
    const Outcome first = run(dir.path(), {"--verlauf-import", awdat.toStdString()});
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, "3 Alarme übernommen, 0 schon vorhanden, 2 Zeilen ohne Alarm\n");
    const Outcome second = run(dir.path(), {"--verlauf-import", awdat.toStdString()});
    // The same three alarms are now reported as present. The lines without an alarm are counted
    // again, because that number describes the file and not the store.
    EXPECT_EQ(second.out, "0 Alarme übernommen, 3 schon vorhanden, 2 Zeilen ohne Alarm\n");

    HistoryQuery query(dir.path().toStdString());
    const Result<std::vector<HistoryAlarm>> found = query.find({});
    ASSERT_TRUE(found) << found.error();
    const std::vector<HistoryAlarm>& rows = *found;
    ASSERT_EQ(rows.size(), 3u);
    // The events the pipeline would have had for these messages.
    const AlarmEvent want[] = {zveiEvent(zveiMsg, s1, z.first, {}),
                               fmsEvent(fmsMsg, s2, f.statusLine, {}),
                               pocsagEvent(pocMsg, s3, h.addressLine, {})};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const HistoryAlarm expected = historyAlarmOf(want[i], 0);
        EXPECT_EQ(rows[i].kind, expected.kind);
        EXPECT_EQ(rows[i].code, expected.code);
        EXPECT_EQ(rows[i].channel, expected.channel);
        EXPECT_EQ(rows[i].timeMs, expected.timeMs);
        EXPECT_EQ(rows[i].alarmType, expected.alarmType);
        EXPECT_EQ(rows[i].fmsStatus, expected.fmsStatus);
        EXPECT_EQ(rows[i].fmsDirection, expected.fmsDirection);
        EXPECT_EQ(rows[i].fmsTki, expected.fmsTki);
        EXPECT_EQ(rows[i].pocsagFunction, expected.pocsagFunction);
        EXPECT_EQ(rows[i].pocsagSub, expected.pocsagSub);
        EXPECT_EQ(rows[i].text, expected.text);
        // Imported alarms get a new id, so it cannot be compared with an expected one; 36
        // characters is the length of a UUID in text form.
        EXPECT_EQ(rows[i].id.size(), 36u);
    }
    EXPECT_EQ(rows[0].lines, z.first + "\n     " + z.extraText);
}

// A large file goes in in several transactions, every alarm once.
TEST(HistoryImport, LargeFileComesInWhole) {
    QTemporaryDir dir;
    std::string file;
    // Each alarm needs its own time or it would count as present already. The number is split into
    // day and second: 2499 gives 03.03.2024 at 00:08:19.
    for (int i = 0; i < 2500; ++i) {
        const Stamp stamp{"0" + std::to_string(1 + i / 1000) + ".03.2024",
                          QTime(0, 0).addSecs(i % 1000).toString("hh:mm:ss").toStdString()};
        const std::string line =
            zveiAlarmLines(test::message(25, {{1, "300:"}, {16, "1"}, {18, "12345"}}), stamp).first;
        // Written twice as in the smaller test, so 5000 lines must give 2500 alarms. A pair has to
        // stay one alarm also where one transaction ends and the next begins.
        file += line + "\r\n" + line + "\r\n";
    }
    const QString awdat = dir.filePath("AW.dat");
    QFile out(awdat);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file.data(), static_cast<qint64>(file.size()));
    out.close();
    const Outcome r = run(dir.path(), {"--verlauf-import", awdat.toStdString()});
    EXPECT_EQ(r.out, "2500 Alarme übernommen, 0 schon vorhanden, 0 Zeilen ohne Alarm\n") << r.err;
    // The ids are generated, so the output is compared by length. The sample row stands for any
    // row, since id, time, kind and code have the same width in all of them: the header plus 2500
    // rows, with nothing missing or doubled.
    EXPECT_EQ(run(dir.path(), {"--verlauf", "--format", "csv"}).out.size(),
              std::string("\xEF\xBB\xBFid;zeit;art;kennung;name;status;text\r\n").size() +
                  2500 * std::string("0193c1f2-7a3b-7c4d-9e8f-0123456789ab;01.03.2024 00:00:00;"
                                     "zvei;12345;;;\r\n")
                             .size());
}

// An import while the client stores its alarms: both go on, neither fails on the other's
// writes, and every alarm of both is there once.
TEST(HistoryImport, RunsWhileTheClientWrites) {
    QTemporaryDir dir;
    std::string file;
    // A code other than that of the live alarms, so that no imported alarm can be taken for one of
    // those.
    for (int i = 0; i < 5000; ++i) {
        const Stamp stamp{"01.03.2024", QTime(0, 0).addSecs(i).toString("hh:mm:ss").toStdString()};
        file += zveiAlarmLines(test::message(25, {{1, "300:"}, {16, "1"}, {18, "23456"}}), stamp)
                    .first +
                "\r\n";
    }
    const QString awdat = dir.filePath("alt.dat");
    QFile out(awdat);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file.data(), static_cast<qint64>(file.size()));
    out.close();
    // Declared outside the block so that it outlives the writer, whose report function refers to
    // it. It is read after the block, when no writer is left that could still add to it.
    std::vector<std::string> said;
    {
        HistoryWriter::Options options;
        options.folder = dir.path().toStdString();
        options.report = [&said](const std::string& line) { said.push_back(line); };
        HistoryWriter writer(options);
        // Stored and flushed before the two sides start, so that the import meets a store already
        // in use and not one being created.
        writer.alarm(test::zvei("12345", {"14.12.2026", "10:00:00"}, "first"));
        writer.flush();
        // These alarms share code and second and differ in their ids alone, and still each of them
        // has to be kept.
        std::thread live([&writer] {
            for (int i = 0; i < 3000; ++i) {
                writer.alarm(
                    test::zvei("12345", {"14.12.2026", "10:00:01"}, "live-" + std::to_string(i)));
                // A pause of 2 ms after each hundred, about 60 ms in all, spreads the alarms out
                // so that they overlap with the import and do not all arrive before it.
                if (i % 100 == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            }
        });
        const Result<ImportCounts> counts =
            importAwDat({awdat.toStdString()}, dir.path().toStdString());
        // Joined before the first ASSERT: a failed one returns from the function, and destroying a
        // thread that is still joinable ends the whole program.
        live.join();
        ASSERT_TRUE(counts.ok()) << counts.error();
        EXPECT_EQ(counts->added, 5000U);
        writer.flush();
    }
    EXPECT_THAT(said,
                ::testing::Not(::testing::Contains(::testing::HasSubstr("nicht geschrieben"))));
    HistoryQuery query(dir.path().toStdString());
    const Result<std::uint64_t> all = query.count({});
    ASSERT_TRUE(all.ok()) << all.error();
    // 1 alarm stored first, 3000 live ones and 5000 from the file.
    EXPECT_EQ(*all, 8001U);
}

TEST(HistoryImport, UnreadableFileIsAnErrorNotACrash) {
    QTemporaryDir dir;
    // The path is in a folder that exists, so the input file is the one thing missing and the
    // message has to name it.
    const Outcome r =
        run(dir.path(), {"--verlauf-import", dir.filePath("fehlt.dat").toStdString()});
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err, HasSubstr("fehlt.dat kann nicht gelesen werden"));
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

// A field reaches a German spreadsheet as one cell with its text: quoted where it holds the
// separator, a quote or a line break, and never read as a formula (a pager text is outside
// input).
TEST(CsvField, KeepsSeparatorsAndFormulasOutOfTheSpreadsheet) {
    // A text starting with =, +, - or @ gets an apostrophe in front, which makes a spreadsheet
    // take it as text. That comes before the quoting, so in the formula row the apostrophe stands
    // inside the outer quotes, while "+49 171" needs no quotes at all.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Brand Halle 3", "Brand Halle 3"},
        {"A;B", "\"A;B\""},
        {"sagt \"hallo\"", "\"sagt \"\"hallo\"\"\""},
        {"zwei\nZeilen", "\"zwei\nZeilen\""},
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+49 171", "'+49 171"},
        {"-Brand", "'-Brand"},
        {"@SUMME(A1)", "'@SUMME(A1)"},
        {"", ""},
    };
    for (const auto& [text, field] : cases) {
        EXPECT_EQ(csvField(text), field) << text;
    }
}

}  // namespace
}  // namespace lw
