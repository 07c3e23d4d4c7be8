#pragma once
// One station of the central history for tests: its folder, its writer that marks every alarm,
// its sync, and the lines the sync said.
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store/central_sync.h"
#include "store/history_database.h"
#include "store/history_writer.h"

namespace lw::test {

// What the sync said, from its thread.
class Lines {
  public:
    CentralSync::Report report() {
        return [this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        };
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    std::size_t containing(const std::string& part) const {
        std::size_t n = 0;
        for (const std::string& line : lines()) {
            n += line.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// One station: its folder, its writer that marks every alarm, its sync.
struct Station {
    Station(const CentralServer& server, Lines& lines, int retryMs = 1000) {
        CentralSync::Options sync;
        sync.folder = folder.path().toStdString();
        sync.server = server;
        sync.report = lines.report();
        sync.pollMilliseconds = 100;
        sync.retryMilliseconds = retryMs;
        sync.longestRetryMilliseconds = 4 * retryMs;
        central = std::make_unique<CentralSync>(std::move(sync));
        HistoryWriter::Options options;
        options.folder = folder.path().toStdString();
        options.central = true;
        options.centralAdded = central->waker();
        writer = std::make_unique<HistoryWriter>(std::move(options));
        central->start(writer->centralAcknowledger());
    }
    ~Station() {
        central.reset();
        writer.reset();
    }
    std::size_t pendingMarks() {
        writer->flush();
        const QString name = "lw_test_pending";
        std::size_t count = 0;
        {
            auto db = openHistory(folder.filePath(kHistoryFileName), name, false);
            if (db) {
                QSqlQuery q(*db);
                if (q.exec("SELECT count(*) FROM central_pending") && q.next()) {
                    count = q.value(0).toULongLong();
                }
            }
        }
        closeHistory(name);
        return count;
    }

    QTemporaryDir folder;
    std::unique_ptr<CentralSync> central;
    std::unique_ptr<HistoryWriter> writer;
};

}  // namespace lw::test
