#pragma once
// Keeps every alarm in verlauf.db beside AW.dat. The event thread only appends the alarm to a
// list; a thread of its own writes what came in, one transaction a batch. A store that cannot
// be written costs no alarm on the screen or in AW.dat: the writer says so once, keeps what it
// could not write in memory (bounded) and tries again every few seconds; a damaged file is set
// aside and a new one begun.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "alarms/alarm_event.h"
#include "store/history_alarm.h"

namespace lw {

enum class ConnectionEventKind { Start, Stop, Lost, Restored, Silence };

// What goes to the broker for one alarm; kept in the outbox until the broker has it.
struct OutboxMessage {
    std::string topic;
    std::string payload;
};

class HistoryWriter final : public AlarmSink {
  public:
    using Report = std::function<void(const std::string&)>;
    using ToOutbox = std::function<std::optional<OutboxMessage>(const AlarmEvent&)>;

    struct Options {
        std::string folder;  // of AW.dat
        // German lines for AW.dat and the info line. Called on the writer's thread: hand them
        // to the event thread by a queued call.
        Report report;
        // When set, every alarm it gives a message for goes into the outbox, in the same
        // transaction as the alarm.
        ToOutbox outbox;
        std::size_t outboxLimit = 100000;  // beyond it the oldest are dropped and counted
        int retentionDays = 0;             // 0: kept for ever
        int retryMilliseconds = 5000;
        std::size_t heldLimit = 100000;  // alarms kept in memory while the file fails
    };

    explicit HistoryWriter(Options options);
    // Writes what was handed over (one try), then ends the thread.
    ~HistoryWriter() override;
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Event thread: a copy into the list, nothing more.
    void alarm(const AlarmEvent& event) override;
    void connectionEvent(ConnectionEventKind kind, std::string text);

    // Waits until everything handed over so far was written or, failing that, is held.
    void flush();
    // Alarms waiting in memory for the file to be writable again.
    std::size_t held() const;
    std::string path() const { return m_path; }

  private:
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

    // The writer's thread alone.
    std::deque<Item> m_held;
    bool m_open = false;
    bool m_failing = false;
    std::int64_t m_retryAt = 0;  // steady ms
    std::size_t m_lost = 0;      // dropped from a full memory in this episode
    std::size_t m_outboxCount = 0;
    std::int64_t m_retentionAt = 0;  // steady ms of the next pass
    bool m_retentionRunning = false;

    std::thread m_thread;  // last: started when everything else is ready
};

}  // namespace lw
