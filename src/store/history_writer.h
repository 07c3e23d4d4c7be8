#pragma once
// Keeps every alarm in verlauf.db beside AW.dat, and with it the outbox of what the broker has
// not acknowledged yet. The event thread only appends the alarm to a list; a thread of its own
// writes what came in, one transaction a batch, and serves the forwarder's requests. A store
// that cannot be written costs no alarm on the screen or in AW.dat: the writer says so once,
// keeps what it could not write in memory (bounded) and tries again every few seconds; a
// damaged file is set aside and a new one begun.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alarms/alarm_event.h"
#include "store/history_alarm.h"
#include "store/history_outbox.h"

namespace lw {

// What the event table keeps besides alarms: the connection's story, and what became of open
// alarms.
enum class ConnectionEventKind { Start, Stop, Lost, Restored, Silence, Acknowledged, Escalated };

class HistoryWriter final : public AlarmSink {
  public:
    using Report = std::function<void(const std::string&)>;
    using ToOutbox = std::function<std::optional<OutboxMessage>(const AlarmEvent&)>;
    using Recorded = std::function<void(std::uint64_t alarms)>;
    using OutboxChanged = std::function<void(std::size_t pending)>;
    using Fetched = std::function<void(std::vector<OutboxEntry>)>;

    struct Options {
        std::string folder;  // of AW.dat
        // German lines for AW.dat and the info line. Called on the writer's thread: hand them
        // to the event thread by a queued call.
        Report report;
        // When set, every alarm it gives a message for goes into the outbox, in the same
        // transaction as the alarm.
        ToOutbox outbox;
        std::size_t outboxLimit = 100000;  // beyond it the oldest are dropped and counted
        // Every alarm stored is also marked for the central database (central_pending), in
        // the same transaction; `centralAdded` is called on the writer's thread after such a
        // commit.
        bool central = false;
        std::function<void()> centralAdded;
        // After each round, with how many alarms handed over so far are kept: written, or held
        // in memory while the file fails.
        Recorded recorded;
        // After a round that added to the outbox or took from it, with what it holds now.
        OutboxChanged outboxChanged;
        int retentionDays = 0;  // 0: kept for ever
        int retryMilliseconds = 5000;
        std::size_t heldLimit = 100000;  // alarms kept in memory while the file fails
    };

    explicit HistoryWriter(Options options);
    // Writes what was handed over (one try) and ends the thread. A write that does not finish
    // within a few seconds (a disk or share that hangs) is not waited for: the thread ends by
    // itself, and the end of the program is not held up.
    ~HistoryWriter() override;
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Event thread: a copy into the list, nothing more.
    void alarm(const AlarmEvent& event) override;
    void connectionEvent(ConnectionEventKind kind, std::string text);

    // The outbox, for the forwarder. Asks for up to `count` messages after `seq`, oldest first;
    // `done` gets them on the writer's thread once there are any and what was handed over
    // before is written: at once, or with the commit that adds the next. Never called when the
    // writer ends first.
    void fetchOutbox(std::uint64_t seq, std::size_t count, Fetched done);
    // The broker has it (or it can never be sent): deleted in the next round, before the
    // answer to any later fetch.
    void acknowledgeOutbox(std::uint64_t seq);

    // The central database has every pending alarm up to `seq`: their marks are deleted in the
    // next round.
    void acknowledgeCentral(std::uint64_t seq);
    // The same as a function that may outlive the writer (CentralSync::start).
    std::function<void(std::uint64_t seq)> centralAcknowledger() const;

    // Waits until everything handed over so far was written or, failing that, is held.
    void flush();
    // Alarms waiting in memory for the file to be writable again.
    std::size_t held() const;
    // Messages in the outbox as of the last round.
    std::size_t outboxPending() const;
    std::string path() const;

  private:
    class Core;
    // Shared with the thread, so that a thread stuck on the disk can be left behind at the end.
    std::shared_ptr<Core> m_core;
};

}  // namespace lw
