#pragma once
// The web server of both faces ([Web] in leitwerk.ini): the web API answered from the running
// program, the live feed fed by the alarm pipeline, the acknowledgements and the status, and
// the FMS vehicles' board. The one place the engine meets src/web.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "alerting/open_alarms.h"
#include "alerting/vehicle_board.h"
#include "connection/connection_sequence.h"
#include "core/result.h"
#include "pipeline/alarm_pipeline.h"
#include "probe_alarms.h"
#include "program_self_test.h"
#include "settings/web_options.h"
#include "web/web_api.h"
#include "web/web_backend.h"

namespace lw {

struct WebParts {
    ConnectionSequence& sequence;
    OpenAlarms& openAlarms;
    ProbeAlarms& probes;
    ProgramSelfTest& selfTest;
    AlarmPipeline& alarms;
    std::string historyFolder;  // of verlauf.db
};

class ProgramWeb final : public WebBackend {
  public:
    ProgramWeb(WebParts parts, VehicleBoard& vehicles);
    QJsonObject status() override;
    QJsonArray vehicles() override;
    std::size_t acknowledge(const std::string& id, const std::string& who) override;
    void probe(const std::string& who, std::function<void(const std::string&)> done) override;
    std::function<std::unique_ptr<HistorySource>()> historyMaker() override;

  private:
    WebParts m_parts;
    VehicleBoard& m_vehicles;
};

class WebFace {
  public:
    // Nothing listens until start(); the board is fed from now on.
    WebFace(const WebOptions& options, WebParts parts);

    // Listens when [Web] Port is set. Fails (German, without the token) when the web server
    // must not or cannot start; the program goes on without it.
    Result<> start();
    // Null until started.
    WebApi* api() { return m_api.get(); }
    VehicleBoard& vehicles() { return m_vehicles; }

  private:
    WebOptions m_options;
    WebParts m_parts;
    VehicleBoard m_vehicles;
    ProgramWeb m_backend;
    std::unique_ptr<WebApi> m_api;
    // Forwards each alarm to the live feed once it is listening.
    class Feed final : public AlarmSink {
      public:
        explicit Feed(WebFace& face) : m_face(face) {}
        void alarm(const AlarmEvent& event) override;

      private:
        WebFace& m_face;
    };
    Feed m_feed{*this};
    QObject m_context;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace lw
