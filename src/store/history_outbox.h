#pragma once
// The alarms in verlauf.db that the broker has not acknowledged yet, in the order they came:
// the writer puts each in with its alarm, in one transaction; the forwarder takes them from
// here. Shaped like DiskQueue's reading side, so that the forwarder can take either.
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.h"

class QSqlQuery;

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

    // Fails (German) when the store cannot be opened; the next call tries again.
    Result<> open();

    // The oldest message not yet handed out since open(); what an earlier run handed out but
    // never saw acknowledged comes again. None also while the store cannot be read.
    std::optional<Message> takeNext();
    // The broker has it (or it can never be sent): it leaves the outbox. When that fails the
    // message comes again after the next open.
    Result<> acknowledge(std::uint64_t seq);

    // 0 while the store cannot be read.
    std::size_t pending();
    // Dropped from a full outbox since the last resetDropped(), across restarts.
    std::uint64_t dropped();
    Result<> resetDropped();

  private:
    // Executes the prepared statement.
    Result<> run(QSqlQuery& query);

    std::string m_path;
    std::string m_connection;
    bool m_open = false;
    std::uint64_t m_handedUpTo = 0;
};

}  // namespace lw
