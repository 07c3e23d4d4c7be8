#pragma once
// The alarms in verlauf.db that the broker has not acknowledged yet, in the order they came:
// the writer puts each in with its alarm, in one transaction; the forwarder takes them from
// here. Shaped like DiskQueue's reading side, so that the forwarder can take either.
#include <cstdint>
#include <optional>
#include <string>

namespace lw {

class HistoryOutbox {
  public:
    struct Message {
        std::uint64_t seq = 0;  // for acknowledge()
        std::string topic;
        std::string payload;
    };

    // `folder` of verlauf.db. Use from one thread only: the connection is that thread's.
    explicit HistoryOutbox(std::string folder);
    ~HistoryOutbox();
    HistoryOutbox(const HistoryOutbox&) = delete;
    HistoryOutbox& operator=(const HistoryOutbox&) = delete;

    // False with error() set when the store cannot be opened; the next call tries again.
    bool open();
    const std::string& error() const { return m_error; }

    // The oldest message not yet handed out since open(); what an earlier run handed out but
    // never saw acknowledged comes again.
    std::optional<Message> takeNext();
    // The broker has it (or it can never be sent): it leaves the outbox.
    void acknowledge(std::uint64_t seq);

    std::size_t pending();
    // Dropped from a full outbox since the last resetDropped(), across restarts.
    std::uint64_t dropped();
    void resetDropped();

  private:
    std::string m_path;
    std::string m_connection;
    std::string m_error;
    bool m_open = false;
    std::uint64_t m_handedUpTo = 0;
};

}  // namespace lw
