#pragma once
// A forwarder with the history writer whose outbox it sends, wired as the program wires them:
// the writer's news reaches the forwarder on the event thread.
#include <QCoreApplication>
#include <QDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forward/mqtt_forwarder.h"
#include "store/history_writer.h"

namespace lw::test {

class Forwarding {
    // Before the writer, whose callbacks hold it; gone with the rest, and with it what the
    // writer's thread still handed over.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

  public:
    // `folder`: of verlauf.db, made when missing. `recorded`: on the writer's thread, as in
    // HistoryWriter::Options.
    Forwarding(const MqttOptions& options, const std::string& folder,
               HistoryWriter::Recorded recorded = {},
               std::chrono::milliseconds maxRetry = std::chrono::seconds(30))
        : writer(writerOptions(options, folder, std::move(recorded))),
          forwarder(options, "", writer,
                    [this](const std::string& line) { reports.push_back(line); }) {
        forwarder.setMaxRetryDelay(maxRetry);
    }

    std::vector<std::string> reports;  // the forwarder's and the writer's lines
    HistoryWriter writer;
    MqttForwarder forwarder;

  private:
    HistoryWriter::Options writerOptions(const MqttOptions& options, const std::string& folder,
                                         HistoryWriter::Recorded recorded) {
        QDir().mkpath(QString::fromStdString(folder));
        HistoryWriter::Options o;
        o.folder = folder;
        o.outbox = MqttForwarder::outboxFor(options);
        o.outboxLimit = static_cast<std::size_t>(options.queueLimit);
        o.recorded = std::move(recorded);
        o.report = [this, alive = std::weak_ptr<int>(m_alive)](const std::string& line) {
            onEventThread(alive, [this, line] { reports.push_back(line); });
        };
        o.outboxChanged = [this, alive = std::weak_ptr<int>(m_alive)](std::size_t pending) {
            onEventThread(alive, [this, pending] { forwarder.outboxChanged(pending); });
        };
        return o;
    }
    static void onEventThread(const std::weak_ptr<int>& alive, std::function<void()> call) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, call = std::move(call)] {
                if (alive.lock()) {
                    call();
                }
            },
            Qt::QueuedConnection);
    }
};

}  // namespace lw::test
