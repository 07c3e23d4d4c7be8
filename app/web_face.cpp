/*
 * Turns the running program's state into JSON for the web API and passes alarms and state changes
 * on to it. ProgramWeb reads the connection phase, self-test, open alarms and vehicle board afresh
 * at every request. WebFace hooks the board and the feed into the alarm pipeline when it is built,
 * while the server itself comes up in start(). Until that has succeeded m_api is null and the feed
 * drops what it gets. Afterwards acknowledgements, phase changes and self-test warnings each end
 * in statusChanged().
 */
#include "web_face.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include "core/command_options.h"
#include "core/cp1252.h"
#include "program_control.h"
#include "store/history_query.h"

namespace lw {

namespace {

// "dd.MM.yyyy" "hh:mm:ss" as local time, in ISO 8601 with its offset; "" when no time.
QString isoOf(const Stamp& stamp) {
    QDateTime at = QDateTime::fromString(QString::fromLatin1(stamp.date + ' ' + stamp.time),
                                         "dd.MM.yyyy hh:mm:ss");
    if (!at.isValid()) {
        return {};
    }
    // A local QDateTime prints without its offset in Qt::ISODate, so it is first turned into one
    // with a fixed offset: 13.12.2010 08:15:00 at one hour ahead of UTC gives
    // 2010-12-13T08:15:00+01:00.
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate);
}

QString isoOf(const QDateTime& at) {
    return at.isValid() ? at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate) : QString();
}

}  // namespace

ProgramWeb::ProgramWeb(WebParts parts, VehicleBoard& vehicles)
    : m_parts(std::move(parts)), m_vehicles(vehicles) {}

QJsonObject ProgramWeb::status() {
    const SelfTest& test = m_parts.selfTest.selfTest();
    QJsonArray warnings;
    for (const std::string& warning : test.warnings()) {
        warnings.append(QString::fromStdString(warning));
    }
    QJsonArray open;
    for (const OpenAlarm& alarm : m_parts.openAlarms.alarms()) {
        open.append(QJsonObject{{"id", QString::fromStdString(alarm.event.id)},
                                {"zeit", isoOf(alarm.event.stamp)},
                                {"name", alarm.label},
                                {"text", fromCp1252(alarm.event.text)},
                                {"art", alarmKindName(alarm.event.kind)}});
    }
    return QJsonObject{
        {"phase", phaseText(m_parts.sequence.phase())},
        {"server", QString::fromStdString(m_parts.sequence.currentServer())},
        {"ersatzserver", m_parts.sequence.onSecondServer()},
        {"selbsttest", QJsonObject{{"ok", warnings.isEmpty()}, {"warnungen", warnings}}},
        {"offen", open},
        {"version", QString::fromStdString(versionText())},
    };
}

QJsonArray ProgramWeb::vehicles() {
    QJsonArray all;
    for (const Vehicle& vehicle : m_vehicles.vehicles()) {
        // A blank status stands for none known yet: the page then gets an empty status and the
        // group "sonst", and vehicleStatusGroup() is not asked.
        const bool known = vehicle.status != ' ';
        all.append(QJsonObject{
            {"kennung", QString::fromLatin1(vehicle.code)},
            {"name", fromCp1252(vehicle.name)},
            {"status", known ? QString(QChar::fromLatin1(vehicle.status)) : QString()},
            {"statusText", fromCp1252(vehicle.statusText)},
            {"seit", isoOf(vehicle.since)},
            {"gruppe", known ? vehicleStatusGroup(vehicle.status) : "sonst"},
        });
    }
    return all;
}

std::size_t ProgramWeb::acknowledge(const std::string& id, const std::string& who) {
    return m_parts.openAlarms.acknowledge(id, who);
}

void ProgramWeb::probe(const std::string& who, std::function<void(const std::string&)> done) {
    m_parts.probes.raise(who, std::move(done));
}

std::function<std::unique_ptr<HistorySource>()> ProgramWeb::historyMaker() {
    // The maker holds its own copy of the folder, so it does not reach back into this object, and
    // each call opens a HistoryQuery of its own.
    return [folder = m_parts.historyFolder] { return std::make_unique<HistoryQuery>(folder); };
}

WebFace::WebFace(const WebOptions& options, WebParts parts)
    : m_options(options), m_parts(parts), m_backend(parts, m_vehicles) {
    // Every FMS message, shown or not: the board shows what the vehicles said.
    m_parts.alarms.add(AlarmStage::Act, &m_vehicles, AlarmPipeline::Takes::Every);
    // After the record: a client resuming from the store finds what the feed sent before.
    m_parts.alarms.add(AlarmStage::Show, &m_feed, AlarmPipeline::Takes::Every);
}

void WebFace::Feed::alarm(const AlarmEvent& event) {
    if (m_face.m_api) {
        m_face.m_api->alarm(event);
        if (event.kind != AlarmKind::Fms) {
            m_face.m_api->statusChanged();  // it may have opened an alarm
        }
    }
}

// Call it once: the listeners added below keep a plain pointer to the WebApi, which a second
// successful start would destroy.
Result<> WebFace::start() {
    // A web server that is switched off counts as success; m_api stays null.
    if (!m_options.enabled()) {
        return {};
    }
    auto api = std::make_unique<WebApi>(m_options, m_backend);
    if (Result<> started = api->start(); !started) {
        return started;
    }
    // Kept only after a successful start, so a failed one leaves no listeners behind and the feed
    // stays quiet.
    m_api = std::move(api);
    WebApi* web = m_api.get();
    // The open alarms and the self-test may outlive this face: their calls check it is there.
    m_parts.openAlarms.addAcknowledgedListener(
        [web, alive = std::weak_ptr<int>(m_alive)](const OpenAlarm& alarm, const std::string& who,
                                                   std::int64_t) {
            if (alive.lock()) {
                web->acknowledged(alarm.event.id, who, QDateTime::currentDateTime());
                web->statusChanged();
            }
        });
    // m_context as receiver ends this connection with the face. Members go in reverse order of
    // declaration, so m_alive and m_context are gone before m_api is.
    QObject::connect(&m_parts.sequence.phaseState(), &ConnectionPhaseState::changed, &m_context,
                     [web] { web->statusChanged(); });
    m_parts.selfTest.setWarningsListener([web, alive = std::weak_ptr<int>(m_alive)] {
        if (alive.lock()) {
            web->statusChanged();
        }
    });
    return {};
}

}  // namespace lw
