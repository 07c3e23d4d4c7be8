#include "store/central_sync.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "store/history_database.h"

namespace lw {

namespace {

// How long the end waits for a thread stuck on the network.
constexpr int kEndWaitMs = 500;

QString serialName(const char* base) {
    static std::atomic<int> serial{0};
    return QString("%1_%2").arg(base).arg(++serial);
}

}  // namespace

class CentralSync::Core {
  public:
    explicit Core(Options options)
        : m_options(std::move(options)),
          m_localName(serialName("lw_central_local")),
          m_centralName(serialName("lw_central_server")),
          m_path(QDir(QString::fromStdString(m_options.folder)).filePath(kHistoryFileName)) {}

    void run();
    void stop();
    bool waitEnded(int ms);
    void wake();

    // One batch: false when there was nothing to send or it failed.
    bool sendBatch();
    bool readBatch(std::vector<HistoryAlarm>& alarms, std::uint64_t& last);
    void serverFailed(const std::string& reason);
    void closeLocal();
    void closeServer();

    Options m_options;
    Acknowledge m_acknowledge;
    QString m_localName;
    QString m_centralName;
    QString m_path;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    bool m_woken = false;
    bool m_stop = false;
    bool m_ended = false;
    std::atomic<std::uint64_t> m_sent{0};
    std::atomic<bool> m_reachable{false};

    // The sync's thread alone.
    bool m_localOpen = false;
    bool m_serverOpen = false;
    bool m_away = false;
    int m_retryMs = 0;
    std::uint64_t m_lastSent = 0;  // marks up to it are on the server
};

CentralSync::CentralSync(Options options) : m_core(std::make_shared<Core>(std::move(options))) {}

void CentralSync::start(Acknowledge acknowledge) {
    if (m_started) {
        return;
    }
    m_started = true;
    m_core->m_acknowledge = std::move(acknowledge);
    std::thread([core = m_core] { core->run(); }).detach();
}

CentralSync::~CentralSync() {
    if (m_started) {
        m_core->stop();
        m_core->waitEnded(kEndWaitMs);
    }
}

std::function<void()> CentralSync::waker() const {
    return [core = std::weak_ptr<Core>(m_core)] {
        if (const std::shared_ptr<Core> alive = core.lock()) {
            alive->wake();
        }
    };
}

void CentralSync::wake() {
    m_core->wake();
}

std::uint64_t CentralSync::sent() const {
    return m_core->m_sent.load();
}

bool CentralSync::reachable() const {
    return m_core->m_reachable.load();
}

void CentralSync::Core::wake() {
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_one();
}

void CentralSync::Core::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
}

bool CentralSync::Core::waitEnded(int ms) {
    std::unique_lock lock(m_mutex);
    return m_done.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_ended; });
}

void CentralSync::Core::run() {
    m_retryMs = m_options.retryMilliseconds;
    for (;;) {
        // Batch after batch while there are marks and the server takes them.
        bool more = true;
        while (more) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stop) {
                    break;
                }
            }
            more = sendBatch();
        }
        {
            std::unique_lock lock(m_mutex);
            const int waitMs = m_away ? m_retryMs : m_options.pollMilliseconds;
            m_wake.wait_for(lock, std::chrono::milliseconds(waitMs),
                            [this] { return m_stop || (m_woken && !m_away); });
            m_woken = false;
            if (m_stop) {
                break;
            }
        }
    }
    closeServer();
    closeLocal();
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_done.notify_all();
}

void CentralSync::Core::closeLocal() {
    if (m_localOpen) {
        closeHistory(m_localName);
        m_localOpen = false;
    }
}

void CentralSync::Core::closeServer() {
    if (m_serverOpen) {
        closeHistory(m_centralName);
        m_serverOpen = false;
    }
}

bool CentralSync::Core::readBatch(std::vector<HistoryAlarm>& alarms, std::uint64_t& last) {
    if (!m_localOpen) {
        // The writer makes the file; until it has, there is nothing to send.
        Result<QSqlDatabase, HistoryFailure> opened = openHistory(m_path, m_localName, false);
        if (!opened) {
            closeHistory(m_localName);
            return false;
        }
        m_localOpen = true;
    }
    QSqlQuery q(QSqlDatabase::database(m_localName, false));
    q.setForwardOnly(true);
    // An alarm deleted meanwhile (by [Verlauf] Tage) leaves its mark without a row: skipped.
    q.prepare("SELECT p.seq, " + alarmColumns("a") +
              " FROM central_pending p LEFT JOIN alarm a ON a.rowid = p.alarm_rowid WHERE p.seq > "
              "? ORDER BY p.seq LIMIT ?");
    q.addBindValue(QVariant::fromValue<qulonglong>(m_lastSent));
    q.addBindValue(QVariant::fromValue<qulonglong>(m_options.batch));
    if (!q.exec()) {
        // A file of an older schema until the writer has opened it, or one set aside: anew.
        q = QSqlQuery();
        closeLocal();
        return false;
    }
    while (q.next()) {
        last = q.value(0).toULongLong();
        if (!q.value(1).isNull()) {
            alarms.push_back(alarmFromColumns(q, 1));  // after the mark's seq
        }
    }
    return true;
}

bool CentralSync::Core::sendBatch() {
    std::vector<HistoryAlarm> alarms;
    std::uint64_t last = m_lastSent;
    if (!readBatch(alarms, last)) {
        return false;
    }
    if (last == m_lastSent) {
        // Nothing new. The file is opened anew for the next look: one the writer set aside as
        // damaged stays open here under its new name, and the new one counts its marks from
        // the start again. A mark sent but not yet deleted may go once more; the server keeps
        // its first copy.
        closeLocal();
        m_lastSent = 0;
        return false;
    }
    if (!m_serverOpen) {
        Result<QSqlDatabase> opened = openCentral(m_options.server, m_centralName, true);
        if (!opened) {
            serverFailed(opened.error());
            return false;
        }
        m_serverOpen = true;
    }
    QSqlDatabase db = QSqlDatabase::database(m_centralName, false);
    QSqlError error;
    std::size_t added = 0;
    if (!db.transaction()) {
        error = db.lastError();
    } else if (!insertCentral(db, alarms, m_options.server.station, added, error)) {
        db.rollback();
    } else if (!db.commit()) {
        error = db.lastError();
    }
    if (error.isValid()) {
        db = QSqlDatabase();
        serverFailed(centralReasonOf(error));
        return false;
    }
    m_lastSent = last;
    m_sent += added;
    m_reachable = true;
    m_retryMs = m_options.retryMilliseconds;
    if (m_away) {
        m_away = false;
        if (m_options.report) {
            m_options.report("Zentraler Verlauf " + m_options.server.shown() +
                             " wieder erreichbar; wartende Alarme werden nachgetragen");
        }
    }
    if (m_acknowledge) {
        m_acknowledge(last);
    }
    return true;
}

void CentralSync::Core::serverFailed(const std::string& reason) {
    // A connection that failed once is not trusted again: the next try connects anew.
    closeServer();
    m_reachable = false;
    if (m_away) {
        m_retryMs = std::min(m_retryMs * 2, m_options.longestRetryMilliseconds);
        return;
    }
    m_away = true;
    if (m_options.report) {
        m_options.report("Zentraler Verlauf " + m_options.server.shown() +
                         " nicht erreichbar: " + reason + "; Alarme warten im lokalen Verlauf");
    }
}

}  // namespace lw
