#pragma once
// Reads the central PostgreSQL history: the same filters and pages as the local store
// (HistoryFilter), each row with the station that wrote it. Every value the user gave is bound,
// never part of the statement's text.
#include <QVariantList>
#include <string>
#include <vector>

#include "core/result.h"
#include "store/central_database.h"
#include "store/history_source.h"

class QString;

namespace lw {

class CentralQuery final : public HistorySource {
  public:
    explicit CentralQuery(CentralServer server);
    ~CentralQuery() override;
    CentralQuery(const CentralQuery&) = delete;
    CentralQuery& operator=(const CentralQuery&) = delete;

    // The matches, oldest first, `station` set. Fails (German) when the pattern fits no kind
    // ("die Kennung ..."), or the server cannot be read.
    Result<std::vector<HistoryAlarm>> find(const HistoryFilter& filter);

    // Pages ordered by time and then id; each row's rowid is its time, the key's other half
    // its id (HistoryPageRequest::keyId).
    Result<std::vector<HistoryAlarm>> page(const HistoryFilter& filter,
                                           const HistoryPageRequest& request) override;
    Result<std::uint64_t> count(const HistoryFilter& filter) override;

  private:
    Result<> ensureOpen();
    Result<std::vector<HistoryAlarm>> select(const QString& sql, const QVariantList& binds);
    std::string readFailure(const std::string& reason) const;

    CentralServer m_server;
    std::string m_connection;
    bool m_open = false;
};

}  // namespace lw
