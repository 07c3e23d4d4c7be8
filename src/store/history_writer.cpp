/*
 * Moves alarm and connection events off the calling thread into a SQLite history, together with
 * the outbox and the marks for the central database. Calls append an entry to a list under a mutex
 * and wake one detached thread, which works in rounds: take the list, do one database job, answer
 * fetches, tell the callbacks, publish the counters. Fields below the mutex are shared, while the
 * held items and outbox bookkeeping belong to the thread and need no lock. Items and
 * acknowledgements leave memory after their transaction has committed, so a failed round is simply
 * repeated.
 */
#include "store/history_writer.h"
#include "core/cp1252_from_utf8.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "store/alarm_inserter.h"
#include "store/history_database.h"
#include "store/queue_takeover.h"

namespace lw {

namespace {

// One day is 86,400,000 ms; it serves both the age limit of the rows and the pause between two
// retention passes.
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
// Small steps, so that deleting old alarms never holds new ones back for long.
constexpr int kRetentionStep = 1000;
// How long the end waits for the last write: within the two seconds a stop may take, beside the
// second the output writers get.
constexpr int kEndWaitMs = 800;

// Retry and retention times use the steady clock, so setting the system clock neither delays nor
// rushes them. The times stored in rows come from the wall clock instead.
std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// These words are stored in the kind column of the event table, so a changed word would no longer
// match the rows already written. The return after the switch is reached only by a value outside
// the enum.
const char* eventKindName(ConnectionEventKind kind) {
    switch (kind) {
        case ConnectionEventKind::Start:
            return "start";
        case ConnectionEventKind::Stop:
            return "stop";
        case ConnectionEventKind::Lost:
            return "lost";
        case ConnectionEventKind::Restored:
            return "restored";
        case ConnectionEventKind::Silence:
            return "silence";
        case ConnectionEventKind::Acknowledged:
            return "acknowledged";
        case ConnectionEventKind::Escalated:
            return "escalated";
    }
    return "start";
}

// Qt keeps database connections by name for the whole process, so two writers must not share one.
// The first gets lw_history_writer_1, the second lw_history_writer_2; the counter is atomic
// because writers may be made on different threads.
QString connectionName() {
    static std::atomic<int> serial{0};
    return QString("lw_history_writer_%1").arg(++serial);
}

}  // namespace

// Holds all state of the writer, owned jointly by the HistoryWriter and its thread. The mutex
// guards the fields from m_incoming to m_ended; everything from m_held on is touched by the thread
// alone.
class HistoryWriter::Core {
  public:
    explicit Core(Options options);

    // Alarm and Event become items to be written in the order they came. The other three are
    // requests that take() sorts into fields of their own, so they never count against the limit
    // of held items.
    enum class Ask { Alarm, Event, Fetch, Acknowledge, CentralDone };
    // One entry of the list for every kind of request; which fields carry a value depends on
    // `ask`.
    struct Incoming {
        Ask ask = Ask::Alarm;
        AlarmEvent event;
        std::int64_t receivedMs = 0;
        ConnectionEventKind kind = ConnectionEventKind::Start;
        std::string text;
        std::uint64_t seq = 0;  // Fetch: after it; Acknowledge: this one
        std::size_t count = 0;
        Fetched done;
    };
    struct Fetch {
        std::uint64_t seq = 0;
        std::size_t count = 0;
        Fetched done;
        // A fresh fetch is looked up in the next round in any case; afterwards it is looked up
        // again only in rounds that touched the outbox, which spares a query every round.
        bool fresh = true;  // not yet looked up
    };
    // An alarm or an event waiting to be written. For an event, `alarm` carries just the time and
    // the UTC offset. The outbox message is made once, when the item is taken in, and reused at
    // every retry.
    struct Item {
        bool isAlarm = true;
        HistoryAlarm alarm;
        std::optional<OutboxMessage> outbox;
        ConnectionEventKind kind = ConnectionEventKind::Start;
        std::string text;
    };

    void run();
    void alarm(const AlarmEvent& event);
    void connectionEvent(ConnectionEventKind kind, std::string text);
    void flush();
    std::size_t held() const;
    void stop();
    // Waits up to `ms` for the thread's end; false when it has not ended.
    bool waitEnded(int ms);
    void hand(Incoming incoming);
    // Sorts what came in: alarms and events to m_held, acknowledgements and fetches aside.
    // Returns the number of alarms among them.
    std::uint64_t take(std::vector<Incoming>& incoming);
    bool ensureOpen();
    void writeHeld();
    bool writeBatch(std::size_t count);
    // Deletes the acknowledged messages when nothing else is to be written.
    void writeAcknowledged();
    bool removeAcknowledged(OutboxTable& outbox);
    // Deletes the marks the central database acknowledged; false with `error` on failure.
    bool removeCentralDone(QSqlDatabase& db, QSqlError& error);
    bool limitOutbox(OutboxTable& outbox, std::size_t added);
    void answerFetches();
    void tellRound(std::uint64_t alarms);
    // After a commit: its lines said, the acknowledgements done. false: rolled back.
    void committed(bool done);
    void retentionStep();
    void failed(const std::string& reason, bool damaged);
    void setAsideDamaged(const std::string& reason);
    void say(const std::string& line);

    // Must stay declared before m_path, which is initialised from its folder.
    Options m_options;
    std::string m_path;
    std::string m_connection;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<Incoming> m_incoming;
    // Counts every entry ever handed over, requests included. Together with m_tried it lets
    // flush() wait for a position in the list instead of for an empty list.
    std::uint64_t m_handed = 0;
    // The value m_handed had when the last finished round took the list: everything up to it has
    // had its attempt.
    std::uint64_t m_tried = 0;
    // Copies of the thread's own counts, refreshed at the end of each round, so that other threads
    // can ask without touching m_held or m_outboxCount.
    std::size_t m_heldCount = 0;
    std::size_t m_outboxPending = 0;
    bool m_stop = false;
    bool m_ended = false;

    // The writer's thread alone.
    std::deque<Item> m_held;
    bool m_open = false;
    // Set by the first failure and cleared by the next successful batch, so that an episode is
    // reported once at its start and once at its end.
    bool m_failing = false;
    std::int64_t m_retryAt = 0;  // steady ms
    std::size_t m_lost = 0;      // dropped from a full memory in this episode
    // Kept by adding and subtracting rather than by counting rows each round. It changes before
    // the commit, so every rollback has to restore it and m_outboxDropped.
    std::size_t m_outboxCount = 0;
    bool m_outboxTouched = false;       // in this round
    bool m_tookOver = false;            // the queue file of earlier versions
    std::uint64_t m_outboxDropped = 0;  // in the current episode of a full outbox
    // Sequence numbers stay here until a commit has deleted their rows; after a rollback the next
    // round tries them again.
    std::vector<std::uint64_t> m_acknowledged;
    std::uint64_t m_centralAcknowledged = 0;  // marks up to it may go
    std::uint64_t m_centralRemoved = 0;       // marks up to it are gone
    std::vector<std::string> m_afterCommit;   // lines true only once the transaction is
    std::vector<Fetch> m_fetches;
    std::uint64_t m_alarmsTaken = 0;
    std::int64_t m_retentionAt = 0;  // steady ms of the next pass
    bool m_retentionRunning = false;
};

HistoryWriter::Core::Core(Options options)
    : m_options(std::move(options)),
      m_path(
          QDir(QString::fromStdString(m_options.folder)).filePath(kHistoryFileName).toStdString()),
      m_connection(connectionName().toStdString()) {}

HistoryWriter::HistoryWriter(Options options) : m_core(std::make_shared<Core>(std::move(options))) {
    // The thread holds its own shared pointer to the core, so the core outlives this object if the
    // thread is still busy when the destructor gives up waiting.
    std::thread([core = m_core] { core->run(); }).detach();
}

HistoryWriter::~HistoryWriter() {
    m_core->stop();
    m_core->waitEnded(kEndWaitMs);
}

void HistoryWriter::alarm(const AlarmEvent& event) {
    m_core->alarm(event);
}

void HistoryWriter::connectionEvent(ConnectionEventKind kind, std::string text) {
    m_core->connectionEvent(kind, std::move(text));
}

void HistoryWriter::flush() {
    m_core->flush();
}

std::size_t HistoryWriter::held() const {
    return m_core->held();
}

std::string HistoryWriter::path() const {
    return m_core->m_path;
}

void HistoryWriter::Core::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
}

bool HistoryWriter::Core::waitEnded(int ms) {
    std::unique_lock lock(m_mutex);
    // The predicate covers a thread that ended before the wait began, whose notification would
    // otherwise be missed; on a timeout it yields false.
    return m_done.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_ended; });
}

void HistoryWriter::fetchOutbox(std::uint64_t seq, std::size_t count, Fetched done) {
    Core::Incoming incoming;
    incoming.ask = Core::Ask::Fetch;
    incoming.seq = seq;
    incoming.count = count;
    incoming.done = std::move(done);
    m_core->hand(std::move(incoming));
}

void HistoryWriter::acknowledgeOutbox(std::uint64_t seq) {
    Core::Incoming incoming;
    incoming.ask = Core::Ask::Acknowledge;
    incoming.seq = seq;
    m_core->hand(std::move(incoming));
}

void HistoryWriter::acknowledgeCentral(std::uint64_t seq) {
    Core::Incoming incoming;
    incoming.ask = Core::Ask::CentralDone;
    incoming.seq = seq;
    m_core->hand(std::move(incoming));
}

std::function<void(std::uint64_t)> HistoryWriter::centralAcknowledger() const {
    // The weak pointer keeps this function from prolonging the core's life. Once the core is gone
    // an acknowledgement does nothing, and the marks stay in the table.
    return [core = std::weak_ptr<Core>(m_core)](std::uint64_t seq) {
        if (const std::shared_ptr<Core> alive = core.lock()) {
            Core::Incoming incoming;
            incoming.ask = Core::Ask::CentralDone;
            incoming.seq = seq;
            alive->hand(std::move(incoming));
        }
    };
}

std::size_t HistoryWriter::outboxPending() const {
    std::lock_guard lock(m_core->m_mutex);
    return m_core->m_outboxPending;
}

void HistoryWriter::Core::alarm(const AlarmEvent& event) {
    Incoming incoming;
    incoming.event = event;
    // The time is taken at the handover, not at the write, so waiting for a failing file does not
    // shift it.
    incoming.receivedMs = QDateTime::currentMSecsSinceEpoch();
    hand(std::move(incoming));
}

void HistoryWriter::Core::connectionEvent(ConnectionEventKind kind, std::string text) {
    Incoming incoming;
    incoming.ask = Ask::Event;
    incoming.receivedMs = QDateTime::currentMSecsSinceEpoch();
    incoming.kind = kind;
    incoming.text = std::move(text);
    hand(std::move(incoming));
}

// The one way into the list. Entry and counter change under the same lock, which keeps m_handed
// equal to the position of the last entry.
void HistoryWriter::Core::hand(Incoming incoming) {
    {
        std::lock_guard lock(m_mutex);
        m_incoming.push_back(std::move(incoming));
        ++m_handed;
    }
    m_wake.notify_one();
}

void HistoryWriter::Core::flush() {
    std::unique_lock lock(m_mutex);
    // Later arrivals do not prolong the wait: with 12 entries handed over it returns once m_tried
    // reaches 12, even if a 13th has come by then. It must not be called from a callback on the
    // writer's thread, which would wait for itself.
    const std::uint64_t target = m_handed;
    m_wake.notify_one();
    m_done.wait(lock, [&] { return m_tried >= target; });
}

std::size_t HistoryWriter::Core::held() const {
    std::lock_guard lock(m_mutex);
    return m_heldCount;
}

void HistoryWriter::Core::say(const std::string& line) {
    if (m_options.report) {
        m_options.report(line);
    }
}

// The thread's whole life. The database connection is opened, used and closed in here because a Qt
// connection may only be used by the thread that made it.
void HistoryWriter::Core::run() {
    std::vector<Incoming> incoming;
    // At once: a store that cannot work is news before the first alarm, and the outbox an
    // earlier run left is known to the forwarder.
    if (ensureOpen()) {
        {
            std::lock_guard lock(m_mutex);
            m_outboxPending = m_outboxCount;
        }
        m_outboxTouched = true;
        tellRound(0);
    }
    for (;;) {
        bool stop = false;
        std::uint64_t taken = 0;
        {
            std::unique_lock lock(m_mutex);
            const std::int64_t now = steadyMs();
            // An idle thread still wakes every second, to notice a due retention pass and to retry
            // acknowledgements. With items held it sleeps until the retry time, for example 3200
            // ms if that much is left; during a retention pass it does not sleep at all.
            std::int64_t waitMs = 1000;
            if (!m_held.empty()) {
                waitMs = std::max<std::int64_t>(0, m_retryAt - now);
            } else if (m_retentionRunning) {
                waitMs = 0;
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(waitMs),
                            [&] { return m_stop || !m_incoming.empty(); });
            // Swapping keeps the lock short, so the event thread never waits for the disk.
            // `incoming` is empty here because take() clears it.
            incoming.swap(m_incoming);
            // Read under the same lock as the swap, so it covers exactly the entries taken so far
            // and flush() is not released too early.
            taken = m_handed;
            stop = m_stop;
        }
        const std::uint64_t alarms = take(incoming);
        // Applied after the new items are in and before the write, so the newest survive: with a
        // limit of 100000 and 100003 held, the three oldest go.
        while (m_held.size() > m_options.heldLimit) {
            m_held.pop_front();
            if (m_lost++ == 0) {
                say("Verlauf verlauf.db: zu viele Alarme warten im Speicher - die ältesten gehen "
                    "dem Verlauf verloren (in AW.dat stehen sie)");
            }
        }
        // While the file fails, new arrivals wake the thread but do not cause a write before the
        // retry time. A stop overrides this, so the held items get one last try.
        const bool due = stop || steadyMs() >= m_retryAt || !m_failing;
        // At most one of the three jobs runs in a round. Acknowledgements lose nothing by coming
        // second, because a batch deletes them in its own transaction; retention runs only when
        // neither of the others is due.
        if (!m_held.empty() && due) {
            writeHeld();
        } else if ((!m_acknowledged.empty() || m_centralAcknowledged > m_centralRemoved) && due) {
            writeAcknowledged();
        } else if (m_held.empty() && m_options.retentionDays > 0 && steadyMs() >= m_retentionAt) {
            retentionStep();
        }
        // Must come before tellRound(), which resets m_outboxTouched; the other way round, waiting
        // fetches would never learn of new messages.
        answerFetches();
        tellRound(alarms);
        {
            std::lock_guard lock(m_mutex);
            m_tried = taken;
            m_heldCount = m_held.size();
            m_outboxPending = m_outboxCount;
        }
        m_done.notify_all();
        // Checked at the end of the round, so whatever was handed over before the stop still gets
        // its attempt.
        if (stop) {
            break;
        }
    }
    if (m_open) {
        closeHistory(QString::fromStdString(m_connection));
        m_open = false;
    }
    {
        std::lock_guard lock(m_mutex);
        // Set only after the connection is closed, so a destructor that sees it knows the thread
        // has finished with the file.
        m_ended = true;
    }
    m_done.notify_all();
}

std::uint64_t HistoryWriter::Core::take(std::vector<Incoming>& incoming) {
    std::uint64_t alarms = 0;
    for (Incoming& in : incoming) {
        Item item;
        switch (in.ask) {
            case Ask::Fetch:
                m_fetches.push_back({in.seq, in.count, std::move(in.done), true});
                continue;
            case Ask::Acknowledge:
                m_acknowledged.push_back(in.seq);
                continue;
            case Ask::CentralDone:
                // Acknowledgements cover everything up to their number, so the highest is enough:
                // 40 followed by a late 38 stays 40.
                m_centralAcknowledged = std::max(m_centralAcknowledged, in.seq);
                continue;
            case Ask::Alarm:
                item.alarm = historyAlarmOf(in.event, in.receivedMs);
                if (m_options.outbox) {
                    item.outbox = m_options.outbox(in.event);
                }
                ++alarms;
                break;
            case Ask::Event:
                item.isAlarm = false;
                item.alarm.timeMs = in.receivedMs;
                // The offset that held at that moment, in minutes, so daylight saving is accounted
                // for: 7200 seconds give 120.
                item.alarm.utcOffsetMinutes =
                    QDateTime::fromMSecsSinceEpoch(in.receivedMs).offsetFromUtc() / 60;
                item.kind = in.kind;
                item.text = std::move(in.text);
                break;
        }
        m_held.push_back(std::move(item));
    }
    incoming.clear();
    return alarms;
}

// `recorded` gets a running total, not the number of this round: rounds with 3 and 2 alarms report
// 3 and then 5. Rounds without an alarm do not call it.
void HistoryWriter::Core::tellRound(std::uint64_t alarms) {
    if (alarms > 0) {
        m_alarmsTaken += alarms;
        if (m_options.recorded) {
            m_options.recorded(m_alarmsTaken);
        }
    }
    if (m_outboxTouched && m_options.outboxChanged) {
        m_options.outboxChanged(m_outboxCount);
    }
    m_outboxTouched = false;
}

void HistoryWriter::Core::answerFetches() {
    // A fetch that finds nothing waits for a round that adds to the outbox: the forwarder
    // keeps one open and gets a new alarm's message with the commit that stores it.
    for (auto it = m_fetches.begin(); it != m_fetches.end();) {
        if (!it->fresh && !m_outboxTouched) {
            ++it;
            continue;
        }
        it->fresh = false;
        std::vector<OutboxEntry> entries;
        if (m_open && !m_failing) {
            OutboxTable outbox(QSqlDatabase::database(QString::fromStdString(m_connection), false));
            if (!outbox.after(it->seq, it->count, entries)) {
                // A read that broke off halfway delivers nothing; the fetch stays in the list.
                entries.clear();
                failed(reasonOf(outbox.lastError()),
                       faultOf(outbox.lastError()) == HistoryFault::Damaged);
            }
        }
        if (entries.empty()) {
            ++it;
            continue;
        }
        // The mutex is not held here, so the callback may fetch or acknowledge at once: that only
        // appends to m_incoming and leaves m_fetches, and this iterator, alone.
        it->done(std::move(entries));
        it = m_fetches.erase(it);
    }
}

// Opens the file if it is not open and brings the outbox counters in line with it. A damaged file
// is set aside and a new one tried in the same call; any other failure goes to failed(), which
// sets the next retry time.
bool HistoryWriter::Core::ensureOpen() {
    if (m_open) {
        return true;
    }
    const QString connection = QString::fromStdString(m_connection);
    Result<QSqlDatabase, HistoryFailure> opened =
        openHistory(QString::fromStdString(m_path), connection, true);
    if (opened) {
        m_open = true;
        if (m_options.outbox && !m_tookOver) {
            // Once a run: a file that could not be taken over waits for the next start.
            m_tookOver = true;
            QSqlDatabase db = *opened;
            if (const std::optional<std::string> line =
                    takeOverOldQueue(db, m_options.folder, m_options.central)) {
                say(*line);
            }
        }
        // Counted after the takeover, so rows it brought into the outbox are included.
        OutboxTable outbox(*opened);
        if (!outbox.rows(m_outboxCount) || !outbox.dropped(m_outboxDropped)) {
            m_outboxCount = 0;
            m_outboxDropped = 0;
        }
        return true;
    }
    closeHistory(connection);
    HistoryFailure failure = opened.error();
    if (failure.fault == HistoryFault::Damaged) {
        setAsideDamaged(failure.reason);
        Result<QSqlDatabase, HistoryFailure> again =
            openHistory(QString::fromStdString(m_path), connection, true);
        if (again) {
            m_open = true;
            m_outboxCount = 0;
            m_outboxDropped = 0;
            return true;
        }
        closeHistory(connection);
        failure = again.error();
    }
    // Passed as not damaged because the file has already been set aside above if it was; true
    // would rename a second time.
    failed(failure.reason, false);
    return false;
}

// The connection must be closed before this is called, as both callers do, since an open file
// cannot be renamed on every platform. The time in the new name keeps files set aside earlier
// apart.
void HistoryWriter::Core::setAsideDamaged(const std::string& reason) {
    const QString path = QString::fromStdString(m_path);
    const QString aside =
        path + ".defekt-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss");
    const bool moved = QFile::rename(path, aside) || QDir().rename(path, aside);
    if (moved) {
        // The journal belongs to the damaged file; it must not be applied to the new one.
        QFile::rename(path + "-wal", aside + "-wal");
        QFile::remove(path + "-shm");
        say("Verlauf verlauf.db ist beschädigt (" + reason + ") und wurde in " +
            QFileInfo(aside).fileName().toStdString() +
            " umbenannt; ein neuer Verlauf wird begonnen");
    }
}

// The common end of every failure: closes the connection first, so that the file can be renamed,
// then sets the retry time. With 5000 ms, items held now are tried again five seconds later on a
// newly opened file.
void HistoryWriter::Core::failed(const std::string& reason, bool damaged) {
    if (m_open) {
        closeHistory(QString::fromStdString(m_connection));
        m_open = false;
    }
    m_retryAt = steadyMs() + m_options.retryMilliseconds;
    if (damaged) {
        // Set aside at the next try, which opens the file anew.
        setAsideDamaged(reason);
    }
    if (!m_failing) {
        m_failing = true;
        say("Verlauf verlauf.db kann nicht geschrieben werden: " + reason +
            " - Alarme werden weiter angezeigt und in AW.dat geschrieben");
    }
}

void HistoryWriter::Core::writeHeld() {
    if (!ensureOpen()) {
        return;
    }
    const std::size_t count = m_held.size();
    if (!writeBatch(count)) {
        return;
    }
    // Erased only after the commit. A failed batch stays whole and in order, and since only this
    // thread changes m_held, the first `count` items are still the ones written.
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(count));
    if (m_failing) {
        m_failing = false;
        std::string line = "Verlauf verlauf.db wird wieder geschrieben";
        if (m_lost > 0) {
            line += "; " + std::to_string(m_lost) + " Alarme fehlen darin";
        }
        say(line);
        m_lost = 0;
    }
}

// Writes the first `count` items, the acknowledged deletions and the outbox limit in one
// transaction: either all of it is in the file or none. On false the transaction is rolled back,
// the counters stand as before and failed() has been called.
bool HistoryWriter::Core::writeBatch(std::size_t count) {
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(m_connection), false);
    const auto fail = [&](const QSqlError& error) {
        // The error is turned into a failure before the rollback, whose own result could replace
        // it. The handle is let go before failed() closes the connection.
        const HistoryFailure failure = failureOf(error);
        (void)execSql(db, "ROLLBACK");
        db = QSqlDatabase();
        failed(failure.reason, failure.fault == HistoryFault::Damaged);
        return false;
    };
    if (QSqlError error; !beginWrite(db, error)) {
        return fail(error);
    }
    AlarmInserter inserter(db, m_options.central);
    OutboxTable outbox(db);
    QSqlQuery event(db);
    event.prepare("INSERT INTO event(time_ms, utc_offset, kind, text) VALUES (?,?,?,?)");
    std::size_t added = 0;
    std::size_t centralAdded = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Item& item = m_held[i];
        HistoryAlarm& a = item.alarm;
        if (!item.isAlarm) {
            event.addBindValue(QVariant::fromValue<qint64>(a.timeMs));
            event.addBindValue(a.utcOffsetMinutes);
            event.addBindValue(QString(eventKindName(item.kind)));
            // The text arrives in code page 1252, while the QString is built from UTF-8.
            event.addBindValue(QString::fromStdString(utf8FromCp1252(item.text)));
            if (!event.exec()) {
                return fail(event.lastError());
            }
            continue;
        }
        bool inserted = false;
        if (!inserter.insert(a, inserted)) {
            return fail(inserter.lastError());
        }
        // An alarm the inserter did not insert gets no outbox message and no central count, so it
        // is not forwarded a second time.
        if (item.outbox && inserted) {
            if (!outbox.add(QVariant::fromValue<qint64>(a.rowid), a.id, *item.outbox)) {
                return fail(outbox.lastError());
            }
            ++added;
        }
        if (m_options.central && inserted) {
            ++centralAdded;
        }
    }
    const std::size_t countBefore = m_outboxCount;
    const std::uint64_t droppedBefore = m_outboxDropped;
    QSqlError centralError;
    // Acknowledged rows go first, so that the space they free counts before the limit. With a
    // limit of 100000, a full outbox, 3 acknowledged and 5 added, the count goes to 99997, then
    // 100002, and only 2 are dropped.
    if (!removeAcknowledged(outbox) || !limitOutbox(outbox, added) ||
        !removeCentralDone(db, centralError)) {
        m_outboxCount = countBefore;
        m_outboxDropped = droppedBefore;
        committed(false);
        return fail(centralError.isValid() ? centralError : outbox.lastError());
    }
    if (!db.commit()) {
        m_outboxCount = countBefore;
        m_outboxDropped = droppedBefore;
        committed(false);
        return fail(db.lastError());
    }
    committed(true);
    // Both tests are needed: one message added and one acknowledged leave the count unchanged, yet
    // there is something new to fetch.
    m_outboxTouched = m_outboxTouched || added > 0 || m_outboxCount != countBefore;
    // Called after the commit, so that whoever reads the marks in response finds them in the file.
    if (centralAdded > 0 && m_options.centralAdded) {
        m_options.centralAdded();
    }
    return true;
}

// Used in rounds without held items. It keeps to the same rule as a batch: counters are saved
// first and restored if any step up to the commit fails.
void HistoryWriter::Core::writeAcknowledged() {
    if (!ensureOpen()) {
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(m_connection), false);
    const std::size_t countBefore = m_outboxCount;
    const std::uint64_t droppedBefore = m_outboxDropped;
    OutboxTable outbox(db);
    QSqlError centralError;
    if (!beginWrite(db, centralError) || !removeAcknowledged(outbox) ||
        !removeCentralDone(db, centralError) || !db.commit()) {
        // The steps report through different objects, so the first one holding a valid error is
        // taken: begin and central marks, then the database, then the outbox.
        const QSqlError error = centralError.isValid()     ? centralError
                                : db.lastError().isValid() ? db.lastError()
                                                           : outbox.lastError();
        (void)execSql(db, "ROLLBACK");
        m_outboxCount = countBefore;
        m_outboxDropped = droppedBefore;
        committed(false);
        db = QSqlDatabase();
        failed(reasonOf(error), faultOf(error) == HistoryFault::Damaged);
        return;
    }
    committed(true);
    m_outboxTouched = m_outboxTouched || m_outboxCount != countBefore;
}

// Closes either outcome of a transaction. After a rollback the pending lines are discarded,
// because the retry produces them again; the acknowledgements are kept.
void HistoryWriter::Core::committed(bool done) {
    if (done) {
        m_acknowledged.clear();
        m_centralRemoved = m_centralAcknowledged;
        for (const std::string& line : m_afterCommit) {
            say(line);
        }
    }
    m_afterCommit.clear();
}

bool HistoryWriter::Core::removeAcknowledged(OutboxTable& outbox) {
    for (const std::uint64_t seq : m_acknowledged) {
        bool removed = false;
        if (!outbox.remove(seq, removed)) {
            return false;
        }
        // Only a row that was really there lowers the count, so a message acknowledged twice, or
        // already dropped by the limit, is not subtracted again.
        if (removed && m_outboxCount > 0) {
            --m_outboxCount;
        }
    }
    // One free place ends the episode: with a limit of 100000 and 250 dropped, a single
    // acknowledgement brings the count to 99999, and the line then reports the 250.
    if (m_outboxDropped > 0 && m_outboxCount < m_options.outboxLimit) {
        if (!outbox.resetDropped()) {
            return false;
        }
        m_afterCommit.push_back("MQTT-Warteschlange wieder frei; " +
                                std::to_string(m_outboxDropped) +
                                " ältere Alarme wurden nicht weitergeleitet");
        m_outboxDropped = 0;
    }
    return true;
}

// Deletes every mark up to the highest acknowledged number. With 35 removed and 40 acknowledged,
// the marks 36 to 40 go; once that is committed both stand at 40 and further rounds skip the
// query.
bool HistoryWriter::Core::removeCentralDone(QSqlDatabase& db, QSqlError& error) {
    if (m_centralAcknowledged <= m_centralRemoved) {
        return true;
    }
    QSqlQuery remove(db);
    remove.prepare("DELETE FROM central_pending WHERE seq <= ?");
    remove.addBindValue(QVariant::fromValue<qulonglong>(m_centralAcknowledged));
    if (!remove.exec()) {
        error = remove.lastError();
        return false;
    }
    return true;
}

bool HistoryWriter::Core::limitOutbox(OutboxTable& outbox, std::size_t added) {
    m_outboxCount += added;
    if (m_outboxCount <= m_options.outboxLimit) {
        return true;
    }
    // The count kept here can miss rows of an earlier run the broker took meanwhile: ask.
    if (!outbox.rows(m_outboxCount)) {
        return false;
    }
    if (m_outboxCount <= m_options.outboxLimit) {
        return true;
    }
    // The new rows are already in the table within this transaction, so they are part of the count
    // and the excess comes off the oldest end.
    const std::size_t excess = m_outboxCount - m_options.outboxLimit;
    if (!outbox.dropOldest(excess)) {
        return false;
    }
    // Said only for the first drop of an episode; later ones just add to the count.
    if (m_outboxDropped == 0) {
        m_afterCommit.push_back(
            "MQTT-Warteschlange voll (" + std::to_string(m_options.outboxLimit) +
            " Alarme): die ältesten werden verworfen, bis der Broker wieder erreichbar ist");
    }
    m_outboxDropped += excess;
    m_outboxCount = m_options.outboxLimit;
    return true;
}

// Deletes at most 1000 alarms and 1000 events, then returns to the loop so that new alarms get
// their turn. It opens no transaction around the two statements, so deleted alarms stay deleted
// even if the events fail.
void HistoryWriter::Core::retentionStep() {
    if (!ensureOpen()) {
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(m_connection), false);
    // The wall clock minus the days to keep: 30 days put the limit 2,592,000,000 ms back. Alarms
    // are compared by rowid with timeKey() of it, events by their time directly.
    const std::int64_t before = QDateTime::currentMSecsSinceEpoch() -
                                static_cast<std::int64_t>(m_options.retentionDays) * kDayMs;
    QSqlQuery alarms(db);
    alarms.prepare(
        "DELETE FROM alarm WHERE rowid IN (SELECT rowid FROM alarm WHERE rowid < ?"
        " ORDER BY rowid LIMIT ?)");
    alarms.addBindValue(QVariant::fromValue<qint64>(timeKey(before)));
    alarms.addBindValue(kRetentionStep);
    QSqlQuery events(db);
    events.prepare(
        "DELETE FROM event WHERE rowid IN (SELECT rowid FROM event WHERE time_ms < ?"
        " ORDER BY time_ms LIMIT ?)");
    events.addBindValue(QVariant::fromValue<qint64>(before));
    events.addBindValue(kRetentionStep);
    // The count of changes is the connection's, of its last statement: read it right away.
    if (!alarms.exec()) {
        failed(reasonOf(alarms.lastError()), faultOf(alarms.lastError()) == HistoryFault::Damaged);
        return;
    }
    const int alarmsDeleted = alarms.numRowsAffected();
    if (!events.exec()) {
        failed(reasonOf(events.lastError()), faultOf(events.lastError()) == HistoryFault::Damaged);
        return;
    }
    const int eventsDeleted = events.numRowsAffected();
    // A full step means there may be more. 2500 old alarms take three steps of 1000, 1000 and 500;
    // the short one ends the pass, and the next begins a day later.
    m_retentionRunning = alarmsDeleted >= kRetentionStep || eventsDeleted >= kRetentionStep;
    if (!m_retentionRunning) {
        m_retentionAt = steadyMs() + kDayMs;
    }
}

}  // namespace lw
