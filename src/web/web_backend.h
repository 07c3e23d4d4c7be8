#pragma once
// What the web API asks of the running program; the wiring answers from the engine, tests
// from a fake. Event thread.
#include <QJsonArray>
#include <QJsonObject>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "store/history_source.h"

namespace lw {

class WebBackend {
  public:
    virtual ~WebBackend() = default;
    // The body of GET /api/status (web_api.h).
    virtual QJsonObject status() = 0;
    // The body of GET /api/fahrzeuge.
    virtual QJsonArray vehicles() = 0;
    // Acknowledges the open alarm `id` (lower case) or every one ("alle") for `who`; how many.
    virtual std::size_t acknowledge(const std::string& id, const std::string& who) = 0;
    // Raises a probe alarm for `who`; `done` with its line once every link answered.
    virtual void probe(const std::string& who, std::function<void(const std::string&)> done) = 0;
    // Makes the history the API reads; called once, on the reading thread.
    virtual std::function<std::unique_ptr<HistorySource>()> historyMaker() = 0;
};

}  // namespace lw
