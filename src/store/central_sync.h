#pragma once
// Copies the alarms of verlauf.db to the central PostgreSQL history. The local store stays the
// buffer: the writer marks every alarm it stores (central_pending, in the alarm's transaction);
// this thread reads the marks in order over a read-only connection of its own, sends them in
// batches, and only after the server's commit has the writer delete them. The alarm's id is
// the key there, so a batch sent again after a failure is stored once. While the server is
// away it tries again with a growing pause and says so once, and once when it is back.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "store/central_database.h"

namespace lw {

class CentralSync {
  public:
    using Report = std::function<void(const std::string&)>;

    struct Options {
        std::string folder;  // of verlauf.db
        CentralServer server;
        // German lines for AW.dat and the info line, on the sync's thread: hand them over.
        Report report;
        std::size_t batch = 1000;
        int pollMilliseconds = 1000;   // a look for new marks when nobody wakes it
        int retryMilliseconds = 1000;  // first pause after a failure; doubled up to the most
        int longestRetryMilliseconds = 30000;
    };

    using Acknowledge = std::function<void(std::uint64_t seq)>;

    // Starts nothing yet: the writer that makes the marks takes waker() first.
    explicit CentralSync(Options options);
    // Ends the thread; one stuck on the network is not waited for long.
    ~CentralSync();
    CentralSync(const CentralSync&) = delete;
    CentralSync& operator=(const CentralSync&) = delete;

    // Starts the thread. `acknowledge` is called on it once the server has every mark up to
    // `seq` (HistoryWriter::centralAcknowledger()).
    void start(Acknowledge acknowledge);

    // New marks may be there (any thread).
    void wake();
    // The same as a function that may outlive this object (HistoryWriter::Options::centralAdded).
    std::function<void()> waker() const;
    // Alarms this run added to the server (not those it had already).
    std::uint64_t sent() const;
    // Whether the last try reached the server.
    bool reachable() const;

  private:
    class Core;
    std::shared_ptr<Core> m_core;
    bool m_started = false;
};

}  // namespace lw
