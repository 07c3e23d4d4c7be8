#pragma once
// The program as the web API sees it, for the web server's tests: a status, vehicles, the
// acknowledgements and probes asked for, and the history of a folder.
#include <string>
#include <vector>

#include "store/history_query.h"
#include "web/web_backend.h"

namespace lw::test {

class FakeBackend final : public WebBackend {
  public:
    explicit FakeBackend(std::string folder) : m_folder(std::move(folder)) {}

    QJsonObject status() override { return statusBody; }
    QJsonArray vehicles() override { return vehiclesBody; }
    std::size_t acknowledge(const std::string& id, const std::string& who) override {
        acknowledged.emplace_back(id, who);
        return id == openId || (id == "alle" && !openId.empty()) ? 1 : 0;
    }
    void probe(const std::string& who, std::function<void(const std::string&)> done) override {
        probes.push_back(who);
        done("Probealarm ausgelöst von " + who);
    }
    std::function<std::unique_ptr<HistorySource>()> historyMaker() override {
        return [folder = m_folder] { return std::make_unique<HistoryQuery>(folder); };
    }

    QJsonObject statusBody{{"phase", "verbunden"}, {"server", "127.0.0.1:9999"}};
    QJsonArray vehiclesBody;
    std::string openId;
    std::vector<std::pair<std::string, std::string>> acknowledged;
    std::vector<std::string> probes;

  private:
    std::string m_folder;
};

}  // namespace lw::test
