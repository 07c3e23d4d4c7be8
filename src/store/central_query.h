#pragma once
// Reads the central PostgreSQL history: the same filters as the local store (HistoryFilter),
// each row with the station that wrote it. Every value the user gave is bound, never part of
// the statement's text.
#include <string>
#include <vector>

#include "core/result.h"
#include "store/central_database.h"
#include "store/history_query.h"

namespace lw {

class CentralQuery {
  public:
    explicit CentralQuery(CentralServer server);
    ~CentralQuery();
    CentralQuery(const CentralQuery&) = delete;
    CentralQuery& operator=(const CentralQuery&) = delete;

    // The matches, oldest first, `station` set. Fails (German) when the pattern fits no kind
    // ("die Kennung ..."), or the server cannot be read.
    Result<std::vector<HistoryAlarm>> find(const HistoryFilter& filter);

  private:
    CentralServer m_server;
    std::string m_connection;
    bool m_open = false;
};

}  // namespace lw
