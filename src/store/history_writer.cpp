#include "store/history_writer.h"
#include "core/cp1252_from_utf8.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "store/history_database.h"

namespace lw {

namespace {

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
// Small steps, so that deleting old alarms never holds new ones back for long.
constexpr int kRetentionStep = 1000;
// How long the end waits for the last write: within the two seconds a stop may take, beside the
// second the output writers get.
constexpr int kEndWaitMs = 800;

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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
    }
    return "start";
}

QString connectionName() {
    static std::atomic<int> serial{0};
    return QString("lw_history_writer_%1").arg(++serial);
}

}  // namespace

class HistoryWriter::Core {
  public:
    explicit Core(Options options);

    struct Incoming {
        bool isAlarm = true;
        AlarmEvent event;
        std::int64_t receivedMs = 0;
        ConnectionEventKind kind = ConnectionEventKind::Start;
        std::string text;
    };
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
    void takeIncoming(std::vector<Incoming>& incoming);
    bool ensureOpen();
    void writeHeld();
    bool writeBatch(std::size_t count);
    void retentionStep();
    void failed(const std::string& reason, bool damaged);
    void setAsideDamaged(const std::string& reason);
    void say(const std::string& line);

    Options m_options;
    std::string m_path;
    std::string m_connection;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<Incoming> m_incoming;
    std::uint64_t m_handed = 0;
    std::uint64_t m_tried = 0;
    std::size_t m_heldCount = 0;
    bool m_stop = false;
    bool m_ended = false;

    // The writer's thread alone.
    std::deque<Item> m_held;
    bool m_open = false;
    bool m_failing = false;
    std::int64_t m_retryAt = 0;  // steady ms
    std::size_t m_lost = 0;      // dropped from a full memory in this episode
    std::size_t m_outboxCount = 0;
    std::int64_t m_retentionAt = 0;  // steady ms of the next pass
    bool m_retentionRunning = false;
};

HistoryWriter::Core::Core(Options options)
    : m_options(std::move(options)),
      m_path(
          QDir(QString::fromStdString(m_options.folder)).filePath(kHistoryFileName).toStdString()),
      m_connection(connectionName().toStdString()) {}

HistoryWriter::HistoryWriter(Options options) : m_core(std::make_shared<Core>(std::move(options))) {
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
    return m_done.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_ended; });
}

void HistoryWriter::Core::alarm(const AlarmEvent& event) {
    Incoming incoming;
    incoming.event = event;
    incoming.receivedMs = QDateTime::currentMSecsSinceEpoch();
    hand(std::move(incoming));
}

void HistoryWriter::Core::connectionEvent(ConnectionEventKind kind, std::string text) {
    Incoming incoming;
    incoming.isAlarm = false;
    incoming.receivedMs = QDateTime::currentMSecsSinceEpoch();
    incoming.kind = kind;
    incoming.text = std::move(text);
    hand(std::move(incoming));
}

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

void HistoryWriter::Core::run() {
    std::vector<Incoming> incoming;
    for (;;) {
        bool stop = false;
        std::uint64_t taken = 0;
        {
            std::unique_lock lock(m_mutex);
            const std::int64_t now = steadyMs();
            std::int64_t waitMs = 1000;
            if (!m_held.empty()) {
                waitMs = std::max<std::int64_t>(0, m_retryAt - now);
            } else if (m_retentionRunning) {
                waitMs = 0;
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(waitMs),
                            [&] { return m_stop || !m_incoming.empty(); });
            incoming.swap(m_incoming);
            taken = m_handed;
            stop = m_stop;
        }
        for (Incoming& in : incoming) {
            Item item;
            item.isAlarm = in.isAlarm;
            if (in.isAlarm) {
                item.alarm = historyAlarmOf(in.event, in.receivedMs);
                if (m_options.outbox) {
                    item.outbox = m_options.outbox(in.event);
                }
            } else {
                item.alarm.timeMs = in.receivedMs;
                item.alarm.utcOffsetMinutes =
                    QDateTime::fromMSecsSinceEpoch(in.receivedMs).offsetFromUtc() / 60;
                item.kind = in.kind;
                item.text = std::move(in.text);
            }
            m_held.push_back(std::move(item));
        }
        incoming.clear();
        while (m_held.size() > m_options.heldLimit) {
            m_held.pop_front();
            if (m_lost++ == 0) {
                say("Verlauf verlauf.db: zu viele Alarme warten im Speicher - die ältesten gehen "
                    "dem Verlauf "
                    "verloren (in AW.dat stehen sie)");
            }
        }
        if (!m_held.empty() && (stop || steadyMs() >= m_retryAt || !m_failing)) {
            writeHeld();
        } else if (m_held.empty() && m_options.retentionDays > 0 && steadyMs() >= m_retentionAt) {
            retentionStep();
        }
        {
            std::lock_guard lock(m_mutex);
            m_tried = taken;
            m_heldCount = m_held.size();
        }
        m_done.notify_all();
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
        m_ended = true;
    }
    m_done.notify_all();
}

bool HistoryWriter::Core::ensureOpen() {
    if (m_open) {
        return true;
    }
    const QString connection = QString::fromStdString(m_connection);
    Result<QSqlDatabase, HistoryFailure> opened =
        openHistory(QString::fromStdString(m_path), connection, true);
    if (opened) {
        m_open = true;
        QSqlQuery count(*opened);
        if (count.exec("SELECT count(*) FROM outbox") && count.next()) {
            m_outboxCount = count.value(0).toULongLong();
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
            return true;
        }
        closeHistory(connection);
        failure = again.error();
    }
    failed(failure.reason, false);
    return false;
}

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

bool HistoryWriter::Core::writeBatch(std::size_t count) {
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(m_connection), false);
    const auto fail = [&](const QSqlError& error) {
        const HistoryFailure failure = failureOf(error);
        (void)execSql(db, "ROLLBACK");
        db = QSqlDatabase();
        failed(failure.reason, failure.fault == HistoryFault::Damaged);
        return false;
    };
    if (!db.transaction()) {
        return fail(db.lastError());
    }
    QSqlQuery insert(db);
    insert.prepare(kInsertAlarmSql);
    QSqlQuery words(db);
    words.prepare(kInsertWordsSql);
    QSqlQuery lastKey(db);
    lastKey.prepare(kLastKeySql);
    QSqlQuery outbox(db);
    outbox.prepare("INSERT INTO outbox(alarm_rowid, alarm_id, topic, payload) VALUES (?,?,?,?)");
    QSqlQuery event(db);
    event.prepare("INSERT INTO event(time_ms, utc_offset, kind, text) VALUES (?,?,?,?)");
    std::size_t added = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Item& item = m_held[i];
        HistoryAlarm& a = item.alarm;
        if (!item.isAlarm) {
            event.addBindValue(QVariant::fromValue<qint64>(a.timeMs));
            event.addBindValue(a.utcOffsetMinutes);
            event.addBindValue(QString(eventKindName(item.kind)));
            event.addBindValue(QString::fromStdString(utf8FromCp1252(item.text)));
            if (!event.exec()) {
                return fail(event.lastError());
            }
            continue;
        }
        bool inserted = false;
        if (!insertAlarm(insert, words, lastKey, a, inserted)) {
            return fail(lastKey.lastError().isValid()  ? lastKey.lastError()
                        : insert.lastError().isValid() ? insert.lastError()
                                                       : words.lastError());
        }
        if (item.outbox && inserted) {
            outbox.addBindValue(insert.lastInsertId());
            outbox.addBindValue(QString::fromStdString(a.id));
            outbox.addBindValue(QString::fromStdString(item.outbox->topic));
            outbox.addBindValue(QByteArray::fromStdString(item.outbox->payload));
            if (!outbox.exec()) {
                return fail(outbox.lastError());
            }
            ++added;
        }
    }
    if (added > 0 && m_outboxCount + added > m_options.outboxLimit) {
        // The count kept here only grows; the broker's acknowledgements shrink the table.
        QSqlQuery count(db);
        if (!count.exec("SELECT count(*) FROM outbox") || !count.next()) {
            return fail(count.lastError());
        }
        const std::size_t rows = count.value(0).toULongLong();
        count.finish();
        if (rows > m_options.outboxLimit) {
            const std::size_t excess = rows - m_options.outboxLimit;
            QSqlQuery drop(db);
            drop.prepare(
                "DELETE FROM outbox WHERE seq IN (SELECT seq FROM outbox ORDER BY seq LIMIT ?)");
            drop.addBindValue(QVariant::fromValue<qulonglong>(excess));
            QSqlQuery dropped(db);
            dropped.prepare(
                "INSERT INTO meta(key, value) VALUES ('outbox_dropped', ?) ON CONFLICT(key)"
                " DO UPDATE SET value = value + excluded.value");
            dropped.addBindValue(QVariant::fromValue<qulonglong>(excess));
            if (!drop.exec()) {
                return fail(drop.lastError());
            }
            if (!dropped.exec()) {
                return fail(dropped.lastError());
            }
            m_outboxCount = m_options.outboxLimit;
        } else {
            m_outboxCount = rows;
        }
    } else {
        m_outboxCount += added;
    }
    if (!db.commit()) {
        return fail(db.lastError());
    }
    return true;
}

void HistoryWriter::Core::retentionStep() {
    if (!ensureOpen()) {
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(m_connection), false);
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
    m_retentionRunning = alarmsDeleted >= kRetentionStep || eventsDeleted >= kRetentionStep;
    if (!m_retentionRunning) {
        m_retentionAt = steadyMs() + kDayMs;
    }
}

}  // namespace lw
