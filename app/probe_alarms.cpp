/*
 * Sends a probe alarm through the dispatcher and gathers the links' answers in one report line.
 * The dispatcher hands the probe's event to a callback, which creates the report, ties it to the
 * broker's delivery signal and passes it to the alerts. The finished line goes to the log, the
 * info line and the caller's callback, usually after raise() has returned.
 */
#include "probe_alarms.h"

#include <exception>

#include "alerting/probe_report.h"
#include "core/cp1252_from_utf8.h"

namespace lw {

ProbeAlarms::ProbeAlarms(MessageDispatcher& dispatcher, AlarmAlerts& alerts,
                         MqttForwarder* forwarder, std::function<void(const std::string&)> log,
                         TextControl& infoLine)
    : m_dispatcher(dispatcher),
      m_alerts(alerts),
      m_forwarder(forwarder),
      m_log(std::move(log)),
      m_infoLine(infoLine) {}

void ProbeAlarms::raise(const std::string& who, Done done) {
    // Still null in the catch below if dispatchProbe throws before calling follow; then there is
    // no report to note the failure in.
    ProbeReport* report = nullptr;
    // Before the probe reaches anything, so that no link answers unheard.
    const auto follow = [&](const AlarmEvent& probe) {
        report = new ProbeReport(probe.id, kAnswerLimitMs,
                                 [this, done = std::move(done)](const std::string& line) {
                                     m_log(line);
                                     // The line is UTF-8 and only this copy is converted; the log
                                     // and done get it unchanged.
                                     m_infoLine.setText(cp1252FromUtf8(line));
                                     if (done) {
                                         done(line);
                                     }
                                 });
        // The parent deletes reports still under way together with this object. A finished one
        // goes through deleteLater, because it must not be destroyed inside its own signal.
        report->setParent(&m_running);
        QObject::connect(report, &ProbeReport::finished, report, &QObject::deleteLater);
        if (m_forwarder != nullptr) {
            report->expect(ProbeReport::Link::Mqtt);
            if (!m_forwarder->connected()) {
                report->settle(ProbeReport::Link::Mqtt,
                               "fehlt (Broker nicht verbunden, die Meldung wartet)");
            }
            // With the report as context the connection ends when the report is deleted. The id
            // check keeps deliveries of other alarms from settling this probe.
            QObject::connect(m_forwarder, &MqttForwarder::alarmDelivered, report,
                             [report](const QString& id, qint64 ms) {
                                 if (id.toStdString() == report->alarmId()) {
                                     report->settle(
                                         ProbeReport::Link::Mqtt,
                                         "ok (nach " + std::to_string(ms) + " ms bestätigt)");
                                 }
                             });
        }
        m_alerts.follow(*report);
    };
    try {
        m_dispatcher.dispatchProbe(who, follow);
    } catch (const std::exception& e) {
        if (report != nullptr) {
            report->logFailed(e.what());
        }
        throw;
    }
}

}  // namespace lw
