// The writer against real files: what goes in comes out as rows, and each way a store can
// fail costs no alarm once the fault is gone.
#include "store/history_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>

#include "store/history_database.h"
#include "store/history_export.h"
#include "store/history_query.h"
#include "store_fixture.h"

namespace lw {
namespace {

using test::eventually;
using ::testing::HasSubstr;

// Nearly every fixed alarm here carries this one stamp, so the row order the tests check cannot
// come from the time alone. The text has whole seconds only and is read as local time.
const Stamp kStamp{"12.03.2011", "18:05:12"};

// Collects the writer's report lines for the tests. The writer calls the sink from its own thread
// while the test reads, hence the mutex. The sink keeps a pointer to this object, so a Reports
// must be declared before the writer that uses it and so be destroyed after it.
struct Reports {
    std::mutex mutex;
    std::vector<std::string> lines;
    HistoryWriter::Report sink() {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        };
    }
    // Copies the lines out under the lock, each ended by a newline. With no report the result is
    // the empty string, which the retention test uses to check that nothing was reported.
    std::string all() {
        std::lock_guard lock(mutex);
        std::string out;
        for (const std::string& l : lines) {
            out += l + "\n";
        }
        return out;
    }
};

// Options for a store in the given folder, with anything else left at its default. The retry of 50
// ms lets a writer recover from a fault within the time a test waits. Without a report argument
// the report function stays empty.
HistoryWriter::Options optionsFor(const QString& folder, HistoryWriter::Report report = {}) {
    HistoryWriter::Options options;
    options.folder = folder.toStdString();
    options.report = std::move(report);
    options.retryMilliseconds = 50;
    return options;
}

// Reads the store through a HistoryQuery of its own with an empty filter, so it sees what is in
// the file and not what a writer still holds in memory. A failed search is recorded as a test
// failure and gives an empty list; callers therefore check the size or use at() before they read a
// row.
std::vector<HistoryAlarm> everything(const QString& folder) {
    HistoryQuery query(folder.toStdString());
    Result<std::vector<HistoryAlarm>> rows = query.find({});
    EXPECT_TRUE(rows) << rows.error();
    return rows ? *std::move(rows) : std::vector<HistoryAlarm>{};
}

TEST(HistoryWriter, AlarmsComeBackAsRows) {
    QTemporaryDir dir;
    // A repeat is still an alarm with its own id. The duplicate flag set here must come back as
    // the row's repeat flag, and the row must not be merged with id-1, which has the same code and
    // stamp.
    AlarmEvent repeat = test::zvei("12345", kStamp, "id-5");
    repeat.duplicate = true;
    // The byte DC is a single-byte Ü, not UTF-8. The rows below are expected in UTF-8, so text and
    // lines must both be converted on the way into the store.
    AlarmEvent shownLines = test::pocsag("1234567", '1', "Brand bei M\xDCLLER", kStamp, "id-4");
    shownLines.text = "Brand bei M\xDCLLER";
    shownLines.lines = {"     Pocsag (x)", "3  1234567 B", "     Brand bei M\xDCLLER"};
    {
        HistoryWriter writer(optionsFor(dir.path()));
        writer.alarm(test::zvei("12345", kStamp, "id-1"));
        // Lower-case hex digits in the code: the row's code is expected as 6235ABCD, while its
        // line keeps 6235abcd as received.
        writer.alarm(test::fms("6235abcd", '3', '0', kStamp, "id-2"));
        writer.alarm(test::fms("62351234", '7', '1', kStamp, "id-3"));
        writer.alarm(shownLines);
        writer.alarm(repeat);
        writer.connectionEvent(ConnectionEventKind::Lost, "Verbindung verloren");
        // Returns once the writer's thread has dealt with what was handed before, so held(), the
        // number of alarms still waiting in memory, must be 0.
        writer.flush();
        EXPECT_EQ(writer.held(), 0u);
    }
    const std::vector<HistoryAlarm> rows = everything(dir.path());
    // Five rows for six calls: the connection event goes to a table of its own. This has to be an
    // ASSERT because the loop below indexes the expected table by row number.
    ASSERT_EQ(rows.size(), 5u);
    const std::int64_t stampMs =
        QDateTime::fromString("12.03.2011 18:05:12", "dd.MM.yyyy hh:mm:ss").toMSecsSinceEpoch();
    struct Expected {
        const char* id;
        AlarmKind kind;
        const char* code;
        const char* detail;  // type; status, direction, TKI; function and sub-address
        const char* text;
        const char* lines;
        bool repeat;
    };
    // In the order the alarms were handed over, since all share one stamp. The detail joins the
    // parts of a kind: id-3 was sent with status 7 and direction 1, and with TKI 3 that gives 713;
    // id-4 has function 1 and sub-address B, hence 1B.
    const Expected expected[] = {
        {"id-1", AlarmKind::Zvei, "12345", "2", "", "1  12345  18:05:12", false},
        {"id-2", AlarmKind::Fms, "6235ABCD", "303", "", "FMS 6235abcd", false},
        {"id-3", AlarmKind::Fms, "62351234", "713", "", "FMS 62351234", false},
        {"id-4", AlarmKind::Pocsag, "1234567", "1B", "Brand bei MÜLLER",
         "     Pocsag (x)\n3  1234567 B\n     Brand bei MÜLLER", false},
        {"id-5", AlarmKind::Zvei, "12345", "2", "", "1  12345  18:05:12", true},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HistoryAlarm& row = rows[i];
        const Expected& want = expected[i];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(row.id, want.id);
        EXPECT_EQ(row.kind, want.kind);
        EXPECT_EQ(row.code, want.code);
        // Folds the fields that belong to the row's kind into one string, so that one table can
        // check all three kinds.
        const std::string detail = row.kind == AlarmKind::Zvei ? row.alarmType
                                   : row.kind == AlarmKind::Fms
                                       ? row.fmsStatus + row.fmsDirection + row.fmsTki
                                       : std::to_string(row.pocsagFunction) + row.pocsagSub;
        EXPECT_EQ(detail, want.detail);
        EXPECT_EQ(row.text, want.text);
        EXPECT_EQ(row.lines, want.lines);
        EXPECT_EQ(row.repeat, want.repeat);
        // Compared in whole seconds, as the stamp has nothing finer. The expected value was
        // computed by Qt from the same local time, so the check does not depend on the time zone
        // of the machine.
        EXPECT_EQ(row.timeMs / 1000, stampMs / 1000);
        EXPECT_EQ(localTimeText(row), "12.03.2011 18:05:12");
    }
    // The words of the text, whatever their case and accents.
    HistoryQuery query(dir.path().toStdString());
    // The store holds "Brand bei MÜLLER". Each spelling must find that one alarm: other case, the
    // same case, no umlaut, and another word of the same text.
    for (const char* word : {"müller", "MÜLLER", "Muller", "brand"}) {
        HistoryFilter filter;
        filter.words = word;
        const Result<std::vector<HistoryAlarm>> found = query.find(filter);
        ASSERT_TRUE(found) << found.error();
        ASSERT_EQ(found->size(), 1u) << word;
        EXPECT_EQ((*found)[0].id, "id-4");
    }
    {
        // A connection of its own, past the writer and HistoryQuery, to see what the file itself
        // holds. The block ends the life of db and its query before the connection is removed; Qt
        // warns about a connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(dir.filePath("verlauf.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT kind, text FROM event"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "lost");
        EXPECT_EQ(q.value(1).toString(), "Verbindung verloren");
        // SQLite keeps the WAL mode in the database file, so a new connection sees what the writer
        // has set. The same holds for user_version, which carries the schema version.
        ASSERT_TRUE(q.exec("PRAGMA journal_mode"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "wal");
        ASSERT_TRUE(q.exec("PRAGMA user_version"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), kHistorySchemaVersion);
    }
    // The name must be free again: the probe test below adds a connection called "check" too.
    QSqlDatabase::removeDatabase("check");
}

// A store written before there were probes takes one without any change, keeps it as kind 3,
// and gives it back as a probe: in a search by kind, in the exports and as the event it was.
TEST(HistoryWriter, ProbeInAStoreFromBeforeProbesComesBackAsAProbe) {
    QTemporaryDir dir;
    {
        HistoryWriter writer(optionsFor(dir.path()));
        writer.alarm(test::zvei("12345", kStamp, "id-1"));
        writer.flush();
    }
    // The name is given in UTF-8 here and must come back unchanged, unlike the single-byte text of
    // the POCSAG alarm in the test above. The id is set by hand so that the row can be found by
    // it.
    AlarmEvent probe = probeEvent(kStamp, "J\xC3\xBCrgen");
    probe.id = "id-2";
    {
        HistoryWriter writer(optionsFor(dir.path()));
        writer.alarm(probe);
        // A POCSAG alarm whose text is "Probe": a search by kind must go by the stored kind and
        // not by the words.
        writer.alarm(test::pocsag("1234567", '1', "Probe", kStamp, "id-3"));
        writer.flush();
        EXPECT_EQ(writer.held(), 0u);
    }
    const std::vector<HistoryAlarm> rows = everything(dir.path());
    ASSERT_EQ(rows.size(), 3u);
    const HistoryAlarm& row = rows[1];
    EXPECT_EQ(row.kind, AlarmKind::Probe);
    EXPECT_EQ(row.code, "PROBE");
    EXPECT_EQ(row.name, "Probealarm");
    EXPECT_EQ(row.text, "Probealarm ausgelöst von Jürgen");
    EXPECT_EQ(row.lines, "12.03.2011 18:05:12 - Probealarm ausgelöst von Jürgen");
    EXPECT_TRUE(row.shown);
    EXPECT_EQ(row.pocsagFunction, -1);
    EXPECT_EQ(localTimeText(row), "12.03.2011 18:05:12");
    // The way back: the event rebuilt from the row must have the kind, line and text of the event
    // that was handed in.
    const AlarmEvent back = eventOf(row);
    EXPECT_EQ(back.kind, AlarmKind::Probe);
    EXPECT_EQ(back.line, probe.line);
    EXPECT_EQ(back.text, probe.text);

    HistoryQuery query(dir.path().toStdString());
    const std::pair<AlarmKind, const char*> byKind[] = {
        {AlarmKind::Zvei, "id-1"}, {AlarmKind::Probe, "id-2"}, {AlarmKind::Pocsag, "id-3"}};
    for (const auto& [kind, id] : byKind) {
        HistoryFilter filter;
        filter.kind = kind;
        const Result<std::vector<HistoryAlarm>> found = query.find(filter);
        ASSERT_TRUE(found) << found.error();
        ASSERT_EQ(found->size(), 1u) << alarmKindName(kind);
        EXPECT_EQ((*found)[0].id, id);
    }
    // Name and text are separated by an empty field, which keeps its place as two semicolons. The
    // line ends in CR LF.
    EXPECT_EQ(historyCsvLine(row),
              "id-2;12.03.2011 18:05:12;probe;PROBE;Probealarm;;Probealarm ausgelöst von "
              "Jürgen\r\n");
    EXPECT_THAT(historyJsonLine(row), HasSubstr(R"("type":"probe")"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(dir.filePath("verlauf.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT kind FROM alarm WHERE id = 'id-2'"));
        ASSERT_TRUE(q.next());
        // The bare number in the file. Stores already written contain it, so the kinds cannot be
        // renumbered without misreading those.
        EXPECT_EQ(q.value(0).toInt(), 3);
    }
    QSqlDatabase::removeDatabase("check");
}

// More alarms in one millisecond than it has keys: none is lost, all in the order handed.
TEST(HistoryWriter, CrowdedMillisecondKeepsEveryAlarm) {
    QTemporaryDir dir;
    {
        HistoryWriter writer(optionsFor(dir.path()));
        // The ids run from same-ms-10000 to same-ms-11099. Starting at 10000 keeps them all the
        // same length, so their order as text is also the order they were handed in.
        for (int i = 0; i < 1100; ++i) {
            writer.alarm(test::zvei("12345", kStamp, "same-ms-" + std::to_string(10000 + i)));
        }
        // Handed last but stamped one second earlier, so it must come first: rows are sorted by
        // time, and only alarms of the same time by the order of arrival. There is no flush here;
        // the end of the block relies on the writer's destructor to write what is still waiting.
        writer.alarm(test::zvei("12345", {"12.03.2011", "18:05:11"}, "earlier"));
    }
    const std::vector<HistoryAlarm> rows = everything(dir.path());
    ASSERT_EQ(rows.size(), 1101u);
    EXPECT_EQ(rows.front().id, "earlier");
    EXPECT_EQ(rows[1].id, "same-ms-10000");
    EXPECT_EQ(rows.back().id, "same-ms-11099");
}

// The same alarm handed twice (a retry after a failed commit) is one row.
TEST(HistoryWriter, SameIdIsOneRow) {
    QTemporaryDir dir;
    {
        HistoryWriter writer(optionsFor(dir.path()));
        writer.alarm(test::zvei("12345", kStamp, "same"));
        // Commits the first alarm before the second is handed over, so the second meets a row
        // already in the file and not just a neighbour in the same round.
        writer.flush();
        writer.alarm(test::zvei("12345", kStamp, "same"));
    }
    EXPECT_EQ(everything(dir.path()).size(), 1u);
}

// Turns the writer's callback into a plain return value. Only entries with a sequence number above
// `after` are asked for, at most 100. The promise is shared with the callback because an answer
// may come after the wait has been given up and this function has returned; a promise on the stack
// would be gone by then.
std::vector<OutboxEntry> fetched(HistoryWriter& writer, std::uint64_t after) {
    auto answer = std::make_shared<std::promise<std::vector<OutboxEntry>>>();
    std::future<std::vector<OutboxEntry>> result = answer->get_future();
    writer.fetchOutbox(after, 100,
                       [answer](std::vector<OutboxEntry> entries) { answer->set_value(entries); });
    // A writer that does not answer gives a failure and an empty list after five seconds, instead
    // of hanging the whole test run.
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "no answer from the writer";
        return {};
    }
    return result.get();
}

std::vector<std::string> topicsOf(const std::vector<OutboxEntry>& entries) {
    std::vector<std::string> topics;
    for (const OutboxEntry& entry : entries) {
        topics.push_back(entry.message.topic);
    }
    return topics;
}

// The outbox goes with the alarms: in order, only what the outbox function gives a message for,
// bounded with the oldest dropped and counted across a restart ("voll" once, "wieder frei"
// with the number when there is room), and what was not acknowledged comes again after one.
TEST(HistoryWriter, OutboxKeepsUnacknowledgedAlarmsInOrder) {
    QTemporaryDir dir;
    Reports reports;
    HistoryWriter::Options options = optionsFor(dir.path(), reports.sink());
    // Six alarms against a limit of three: 99999 gets no message, which leaves five, so 10001 and
    // 10002 are dropped and 10003 to 10005 stay. The two dropped ones are the number in the report
    // at the end.
    options.outboxLimit = 3;
    options.outbox = [](const AlarmEvent& e) -> std::optional<OutboxMessage> {
        if (e.code == "99999") {
            return std::nullopt;
        }
        return OutboxMessage{"lw/alarm/zvei/" + e.code, "{\"id\":\"" + e.id + "\"}"};
    };
    {
        HistoryWriter writer(options);
        for (const char* code : {"10001", "10002", "99999", "10003", "10004", "10005"}) {
            writer.alarm(test::zvei(code, kStamp, std::string("id-") + code));
            // Flushing after each alarm gives each a round of its own, so the limit is passed one
            // message at a time and not in a single batch.
            writer.flush();
        }
        EXPECT_EQ(writer.outboxPending(), 3u);
        const std::vector<OutboxEntry> first = fetched(writer, 0);
        EXPECT_THAT(topicsOf(first),
                    ::testing::ElementsAre("lw/alarm/zvei/10003", "lw/alarm/zvei/10004",
                                           "lw/alarm/zvei/10005"));
        // The sequence number passed is excluded: asking after that of 10003 starts with 10004.
        EXPECT_THAT(topicsOf(fetched(writer, first[0].seq)),
                    ::testing::ElementsAre("lw/alarm/zvei/10004", "lw/alarm/zvei/10005"));
    }
    // The limit applies to the outbox alone. The history keeps all six alarms, with the dropped
    // ones and the one that had no message.
    EXPECT_EQ(everything(dir.path()).size(), 6u);
    EXPECT_THAT(reports.all(), HasSubstr("MQTT-Warteschlange voll (3 Alarme)"));
    EXPECT_THAT(reports.all(), ::testing::Not(HasSubstr("wieder frei")));

    // A second writer on the same folder and the same reports. The entries it finds, and the count
    // of dropped alarms it reports later, can only come from the file.
    HistoryWriter again(options);
    const std::vector<OutboxEntry> left = fetched(again, 0);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].message.payload, "{\"id\":\"id-10003\"}");
    // Takes the outbox from three entries to two, below the limit. Only this makes the room that
    // the "wieder frei" report tells of; it was checked above that the first writer had not sent
    // it.
    again.acknowledgeOutbox(left[0].seq);
    EXPECT_THAT(topicsOf(fetched(again, 0)),
                ::testing::ElementsAre("lw/alarm/zvei/10004", "lw/alarm/zvei/10005"));
    again.flush();
    EXPECT_EQ(again.outboxPending(), 2u);
    EXPECT_THAT(reports.all(),
                HasSubstr("MQTT-Warteschlange wieder frei; 2 ältere Alarme wurden nicht "
                          "weitergeleitet"));
}

// The rounds tell how many alarms are kept: the count the actions wait for.
TEST(HistoryWriter, RoundsCountTheAlarmsKept) {
    QTemporaryDir dir;
    std::atomic<std::uint64_t> recorded{0};
    HistoryWriter::Options options = optionsFor(dir.path());
    // The value is stored and not added up, so the callback must pass a running total: if the five
    // alarms fell into rounds of three and two, a count per round would leave 2 here. It is atomic
    // because the call comes from the writer's thread.
    options.recorded = [&recorded](std::uint64_t count) { recorded = count; };
    HistoryWriter writer(options);
    for (int i = 0; i < 5; ++i) {
        writer.alarm(test::zvei("12345", kStamp, "r-" + std::to_string(i)));
    }
    // Goes through the same writer but is no alarm, so the total stays at 5.
    writer.connectionEvent(ConnectionEventKind::Lost, "Verbindung verloren");
    writer.flush();
    EXPECT_EQ(recorded.load(), 5u);
}

// [Verlauf] Tage: older alarms leave the store, in steps, and the newer ones stay.
TEST(HistoryWriter, RetentionDeletesOlderAlarmsInSteps) {
    QTemporaryDir dir;
    // Stamps are made relative to now, because the age limit is measured against the current time;
    // a fixed date would sooner or later fall on the wrong side of it.
    const auto stampDaysAgo = [](int days, int seconds = 0) {
        const QDateTime t = QDateTime::currentDateTime().addDays(-days).addSecs(-seconds);
        return Stamp{t.toString("dd.MM.yyyy").toStdString(), t.toString("hh:mm:ss").toStdString()};
    };
    {
        HistoryWriter writer(optionsFor(dir.path()));
        for (int i = 0; i < 2500; ++i) {
            // One second apart, the 2500 alarms reach back about 42 minutes from ten days ago, so
            // all of them are well past the limit of five days. The alarm to be kept is four days
            // old.
            writer.alarm(test::zvei("12345", stampDaysAgo(10, i), "old-" + std::to_string(i)));
        }
        writer.alarm(test::zvei("54321", stampDaysAgo(4), "kept"));
    }
    ASSERT_EQ(everything(dir.path()).size(), 2501u);
    Reports reports;
    HistoryWriter::Options options = optionsFor(dir.path(), reports.sink());
    options.retentionDays = 5;
    HistoryWriter writer(options);
    // No alarm is handed to this writer: it must delete on its own after the start. The rows go in
    // the background, so the test polls through a separate reader until one is left.
    EXPECT_TRUE(eventually([&] { return everything(dir.path()).size() == 1; }));
    EXPECT_EQ(everything(dir.path()).at(0).id, "kept");
    EXPECT_EQ(reports.all(), "");
    HistoryQuery query(dir.path().toStdString());
    HistoryFilter word;
    // The code of the deleted alarms; the one that was kept has 54321 and cannot match.
    word.words = "12345";
    const Result<std::vector<HistoryAlarm>> rows = query.find(word);
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());  // gone from the word index too
}

// The end does not wait for a writer's thread that is stuck (here in its report, as it would
// be on a disk that hangs): the program ends all the same, and the thread later by itself.
TEST(HistoryWriter, EndDoesNotWaitForAStuckThread) {
    QTemporaryDir root;
    const QString folder = root.filePath("datei");
    // A plain file where the folder should be: the store cannot be opened, which makes the writer
    // call its report.
    QFile file(folder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto stuck = std::make_shared<std::atomic<bool>>(false);
    // The lambda holds copies of the future and the flag and no reference to a local, because the
    // writer's thread may still be inside it after the writer is destroyed.
    auto writer =
        std::make_unique<HistoryWriter>(optionsFor(folder, [released, stuck](const std::string&) {
            stuck->store(true);
            released.wait();
        }));
    writer->alarm(test::zvei("12345", kStamp, "id"));
    // Waits until the thread is really inside the report. Without this the destructor could run
    // first and the test would measure an ordinary end.
    ASSERT_TRUE(eventually([&] { return stuck->load(); }));
    // Within the two seconds SIGTERM may take, with the output writers' second beside it.
    const auto start = std::chrono::steady_clock::now();
    writer.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    // Lets the thread leave the report and finish.
    release->set_value();
}

// Two groups, and the test treats them differently. With FolderIsFile and ReadOnlyFolder there is
// nowhere to write, so alarms wait in memory until the folder is usable. In the other three
// something unusable lies in the place of the store; it is moved aside and a new store begun. A
// new value needs a case in the switch and falls into the second group unless it is added to both
// conditions.
enum class Fault { FolderIsFile, ReadOnlyFolder, DamagedFile, DamagedPages, FileIsFolder };

// The name becomes the end of the test's name, where googletest accepts only letters, digits and
// underscores. The message is a part of the expected report, not all of it.
struct FaultCase {
    const char* name;
    Fault fault;
    const char* message;
};

class HistoryWriterFault : public ::testing::TestWithParam<FaultCase> {};

// Writes a real store and spoils its first two pages (header and schema) or, with `pages`, all
// but the first: then it opens, and the damage shows only when the writer writes.
void makeDamagedStore(const QString& folder, bool pages) {
    {
        // The block closes the store before the file is spoiled. SQLite moves the WAL into the
        // database file when the last connection closes, so the bytes overwritten below are those
        // the next writer will read.
        HistoryWriter writer(optionsFor(folder));
        for (int i = 0; i < 200; ++i) {
            writer.alarm(test::zvei("12345", kStamp, "old-" + std::to_string(i)));
        }
    }
    QFile file(QDir(folder).filePath("verlauf.db"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // More than two pages of 4096 bytes, so that both kinds of damage have something to overwrite.
    // The 200 alarms are there to reach that size.
    ASSERT_GT(file.size(), 8192);
    // With `pages` a file of 40960 bytes keeps its first 4096 and loses the other 36864; otherwise
    // the first 8192 bytes go.
    file.seek(pages ? 4096 : 0);
    file.write(QByteArray(pages ? static_cast<int>(file.size() - 4096) : 8192, '\x5a'));
}

TEST_P(HistoryWriterFault, ReportsKeepsAndRecovers) {
    const FaultCase& c = GetParam();
    QTemporaryDir root;
    const QString folder = root.filePath("daten");
    switch (c.fault) {
        case Fault::FolderIsFile: {
            QFile file(folder);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            break;
        }
        case Fault::ReadOnlyFolder:
            // Permissions do not hold root back, so the fault would not occur and the test would
            // fail for no reason.
            if (geteuid() == 0) {
                GTEST_SKIP() << "root writes into a read-only folder";
            }
            QDir().mkpath(folder);
            // Without the write right the folder can still be entered and listed, but no file can
            // be created in it.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            break;
        case Fault::DamagedFile:
        case Fault::DamagedPages:
            QDir().mkpath(folder);
            makeDamagedStore(folder, c.fault == Fault::DamagedPages);
            break;
        case Fault::FileIsFolder:
            QDir().mkpath(folder + "/verlauf.db");
            break;
    }
    Reports reports;
    HistoryWriter::Options options = optionsFor(folder, reports.sink());
    // What waited in memory reaches the outbox too, for the broker.
    options.outbox = [](const AlarmEvent& e) -> std::optional<OutboxMessage> {
        return OutboxMessage{"lw/alarm/zvei/" + e.code, e.id};
    };
    HistoryWriter writer(options);
    writer.alarm(test::zvei("11111", kStamp, "new-1"));
    // Must return although the store cannot be written. The alarm is then either held or already
    // in a new store, and the report has been made.
    writer.flush();
    EXPECT_THAT(reports.all(), HasSubstr(c.message));
    if (c.fault == Fault::FolderIsFile || c.fault == Fault::ReadOnlyFolder) {
        EXPECT_EQ(writer.held(), 1u);
        // A second alarm during the fault must join the first: held() goes from 1 to 2, so a
        // failed attempt neither drops nor replaces what is waiting.
        writer.alarm(test::zvei("22222", kStamp, "new-2"));
        writer.flush();
        EXPECT_EQ(writer.held(), 2u);
        // Removes the cause while the same writer goes on running. No further alarm is handed
        // over, so its own retry has to notice that the folder can be used again.
        if (c.fault == Fault::FolderIsFile) {
            QFile::remove(folder);
            QDir().mkpath(folder);
        } else {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        EXPECT_TRUE(eventually([&] { return writer.held() == 0; }));
        EXPECT_THAT(reports.all(), HasSubstr("wird wieder geschrieben"));
    } else {
        // Set aside, and a new store begun.
        const QStringList aside =
            QDir(folder).entryList({"verlauf.db.defekt-*"}, QDir::Files | QDir::Dirs);
        // Exactly one, so the damaged store was moved once and not again on a later attempt.
        // Folders are listed too because in FileIsFolder the thing moved is one.
        EXPECT_EQ(aside.size(), 1) << aside.join(",").toStdString();
        EXPECT_TRUE(eventually([&] { return writer.held() == 0; }));
    }
    writer.flush();
    std::vector<std::string> ids;
    for (const HistoryAlarm& row : everything(folder)) {
        ids.push_back(row.id);
    }
    if (c.fault == Fault::FolderIsFile || c.fault == Fault::ReadOnlyFolder) {
        // Both alarms that waited are there, in the order they were handed over, and each has one
        // message in the outbox: the failed attempts left nothing twice.
        EXPECT_THAT(ids, ::testing::ElementsAre("new-1", "new-2"));
        EXPECT_EQ(writer.outboxPending(), 2u);
    } else {
        // None of the 200 old alarms appears, as they stay in the file set aside. The alarm that
        // met the damage is the first row of the new store.
        EXPECT_THAT(ids, ::testing::ElementsAre("new-1"));
        EXPECT_EQ(writer.outboxPending(), 1u);
    }
}

// The messages are matched as parts of the report. Those for a damaged store stop at "defekt-"
// because the rest of the name varies. DamagedFile and DamagedPages differ in the reason given: a
// spoiled header means the file is no database, while spoiled pages behind a good header mean
// damaged content.
INSTANTIATE_TEST_SUITE_P(
    Faults, HistoryWriterFault,
    ::testing::Values(
        FaultCase{"FolderIsFile", Fault::FolderIsFile,
                  "Verlauf verlauf.db kann nicht geschrieben werden: die Datei kann nicht "
                  "geöffnet oder angelegt werden - Alarme werden weiter angezeigt und in AW.dat "
                  "geschrieben"},
        FaultCase{"ReadOnlyFolder", Fault::ReadOnlyFolder, "kann nicht geschrieben werden"},
        FaultCase{"DamagedFile", Fault::DamagedFile,
                  "Verlauf verlauf.db ist beschädigt (die Datei ist keine Datenbank) und wurde in "
                  "verlauf.db.defekt-"},
        FaultCase{"DamagedPages", Fault::DamagedPages,
                  "Verlauf verlauf.db ist beschädigt (der Inhalt ist beschädigt) und wurde in "
                  "verlauf.db.defekt-"},
        FaultCase{"FileIsFolder", Fault::FileIsFolder,
                  "ist beschädigt (an seiner Stelle liegt ein Ordner)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lw
