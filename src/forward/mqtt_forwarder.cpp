#include "forward/mqtt_forwarder.h"

#include <mosquitto.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <algorithm>
#include <mutex>
#include <utility>

#include "alarms/alarm_payload.h"

namespace lw {

namespace {

// Alarms handed to the broker client before the first of them is acknowledged: enough to
// keep the link busy, few enough that a reconnect resends little.
constexpr std::size_t kWindow = 64;
constexpr int kKeepAliveSeconds = 30;
// The select() of one round of the network loop: bounds how long the end waits for it.
constexpr int kLoopMs = 100;
constexpr std::chrono::milliseconds kFirstRetry{1000};
constexpr std::chrono::milliseconds kOfflineWait{1000};
// A broker hands a client id to the newest connection and closes the older one. Sessions it
// closes this soon after accepting them, twice in a row, mean another program uses the id.
constexpr std::chrono::seconds kShortSession{5};
constexpr int kShortSessionsForIdInUse = 2;
// A connection lost while up is news only when it is not back this soon.
constexpr std::chrono::milliseconds kOutageGrace{5000};
// Events beside the alarms: kept while the broker is away, and with the client at once.
constexpr std::size_t kEventLimit = 1000;
constexpr std::size_t kEventWindow = 16;
// Commands waiting for the event thread; more at once is a flood, not an operator.
constexpr std::size_t kCommandLimit = 64;

// mosquitto_publish keeps a QoS 1 message in its own list once it got past the checks of
// topic and size, and sends it after a reconnect; these results come after that point.
bool keptByClient(int rc) {
    return rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST ||
           rc == MOSQ_ERR_ERRNO;
}

int length(const std::string& s) {
    return static_cast<int>(s.size());
}

QString alarmIdOf(const std::string& payload) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(payload))
        .object()
        .value(QLatin1String("id"))
        .toString();
}

}  // namespace

bool MqttForwarder::forwards(const MqttOptions& options, AlarmKind kind) {
    // A probe tests the chain up to the broker: whatever Arten lists, it goes out.
    return kind == AlarmKind::Zvei     ? options.zvei
           : kind == AlarmKind::Fms    ? options.fms
           : kind == AlarmKind::Pocsag ? options.pocsag
                                       : true;
}

HistoryWriter::ToOutbox MqttForwarder::outboxFor(const MqttOptions& options) {
    return [options, prefix = topicPrefix(options.prefix)](
               const AlarmEvent& event) -> std::optional<OutboxMessage> {
        if (!forwards(options, event.kind)) {
            return std::nullopt;
        }
        return OutboxMessage{alarmTopic(prefix, event), alarmPayload(event)};
    };
}

MqttForwarder::MqttForwarder(MqttOptions options, std::string password, HistoryWriter& store,
                             Report report, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_password(std::move(password)),
      m_report(std::move(report)),
      m_store(store),
      m_prefix(topicPrefix(m_options.prefix)),
      m_statusTopic(m_prefix + "/status"),
      m_lastTopic(m_prefix + "/letzte"),
      m_acknowledgeTopic(m_prefix + "/befehl/quittieren"),
      m_probeTopic(m_prefix + "/befehl/probealarm"),
      m_events(kEventLimit, kEventWindow) {
    m_outageTimer.setSingleShot(true);
    m_outageTimer.setInterval(kOutageGrace);
    connect(&m_outageTimer, &QTimer::timeout, this, [this] { reportOutage(); });
}

MqttForwarder::~MqttForwarder() {
    if (m_mosq != nullptr) {
        if (m_connected) {
            // A clean disconnect suppresses the last will: say "offline" first.
            m_closing = true;
            int mid = 0;
            if (mosquitto_publish(m_mosq, &mid, m_statusTopic.c_str(), 7, "offline", 1, true) ==
                MOSQ_ERR_SUCCESS) {
                std::unique_lock lock(m_waitMutex);
                m_wake.wait_for(lock, kOfflineWait, [this, mid] {
                    return std::find(m_closingAcks.begin(), m_closingAcks.end(), mid) !=
                           m_closingAcks.end();
                });
            }
            mosquitto_disconnect(m_mosq);
        }
        {
            std::lock_guard lock(m_waitMutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        mosquitto_destroy(m_mosq);
    }
}

std::string MqttForwarder::brokerName() const {
    return m_options.server + ":" + std::to_string(m_options.port);
}

void MqttForwarder::say(const std::string& line) {
    if (m_report) {
        m_report(line);
    }
}

void MqttForwarder::start() {
    if (m_mosq != nullptr) {
        return;
    }
    static std::once_flag libraryReady;
    std::call_once(libraryReady, [] { mosquitto_lib_init(); });

    if (m_options.tlsUnclear) {
        return;  // the alarms wait in the queue; the settings check has said why
    }
    // No id given: the library makes a random one.
    m_mosq = mosquitto_new(m_options.clientId.empty() ? nullptr : m_options.clientId.c_str(), true,
                           this);
    if (m_mosq == nullptr) {
        say("MQTT-Weiterleitung kann nicht starten (kein Speicher); Alarme bleiben in der "
            "Warteschlange");
        return;
    }
    mosquitto_threaded_set(m_mosq, true);
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Each alarm goes out twice (its topic and "letzte"), "online" and the events besides.
    mosquitto_max_inflight_messages_set(m_mosq,
                                        static_cast<unsigned>(2 * kWindow + 2 + 2 * kEventWindow));
    mosquitto_will_set(m_mosq, m_statusTopic.c_str(), 7, "offline", 1, true);
    if (!m_options.user.empty()) {
        mosquitto_username_pw_set(m_mosq, m_options.user.c_str(),
                                  m_password.empty() ? nullptr : m_password.c_str());
    }
    if (m_options.tls) {
        const bool ownCa = !m_options.caFile.empty();
        const int rc =
            mosquitto_tls_set(m_mosq, ownCa ? m_options.caFile.c_str() : nullptr,
                              ownCa ? nullptr : "/etc/ssl/certs", nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            // Never on in plain text instead: the password would go out in the clear.
            say("MQTT: TLS nicht einrichtbar (" + std::string(mosquitto_strerror(rc)) +
                "); die Weiterleitung startet nicht, Alarme bleiben in der Warteschlange. "
                "CADatei in leitwerk.ini prüfen");
            return;
        }
    }
    mosquitto_connect_callback_set(m_mosq, &MqttForwarder::onConnectCallback);
    mosquitto_publish_callback_set(m_mosq, &MqttForwarder::onPublishCallback);
    mosquitto_message_callback_set(m_mosq, &MqttForwarder::onMessageCallback);
    m_thread = std::thread([this] { runNetwork(); });
}

void MqttForwarder::runNetwork() {
    std::chrono::milliseconds delay = kFirstRetry;
    int shortSessions = 0;
    bool first = true;
    while (!m_stop) {
        int rc = MOSQ_ERR_SUCCESS;
        if (first) {
            // Name resolution happens here, in this thread, never in the event thread.
            rc = mosquitto_connect_async(m_mosq, m_options.server.c_str(), m_options.port,
                                         kKeepAliveSeconds);
            if (rc == MOSQ_ERR_INVAL) {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        say("MQTT-Broker " + brokerName() +
                            " ungültig; Server und Port in leitwerk.ini prüfen");
                    },
                    Qt::QueuedConnection);
                return;
            }
            first = false;
        } else {
            rc = mosquitto_reconnect_async(m_mosq);
        }
        bool wasUp = false;
        if (rc == MOSQ_ERR_SUCCESS) {
            while (!m_stop && mosquitto_loop(m_mosq, kLoopMs, 1) == MOSQ_ERR_SUCCESS) {
            }
        }
        if (m_stop) {
            break;
        }
        // mosquitto_loop_forever gives up for good after a failed name resolution or TLS
        // handshake; a box that boots before its network must keep trying.
        wasUp = m_sessionUp.exchange(false);
        shortSessions = wasUp && std::chrono::steady_clock::now() - m_sessionStart < kShortSession
                            ? shortSessions + 1
                            : 0;
        if (wasUp) {
            // Trying again at once would throw the other program with this id off in turn.
            delay = shortSessions >= kShortSessionsForIdInUse
                        ? 2 * std::max(m_maxRetry, std::chrono::milliseconds(kFirstRetry))
                        : kFirstRetry;
        }
        QMetaObject::invokeMethod(
            this, [this, wasUp, shortSessions] { lostConnection(wasUp, shortSessions); },
            Qt::QueuedConnection);
        std::unique_lock lock(m_waitMutex);
        m_wake.wait_for(lock, delay, [this] { return m_stop.load(); });
        delay = std::min(delay * 2, std::max(m_maxRetry, kFirstRetry));
    }
}

void MqttForwarder::onConnectCallback(mosquitto* mosq, void* self, int rc) {
    auto* forwarder = static_cast<MqttForwarder*>(self);
    if (rc == 0) {
        forwarder->m_sessionStart = std::chrono::steady_clock::now();
        forwarder->m_sessionUp = true;
        // A clean session forgets the subscriptions: each connect renews them.
        mosquitto_subscribe(mosq, nullptr, forwarder->m_acknowledgeTopic.c_str(), 1);
        mosquitto_subscribe(mosq, nullptr, forwarder->m_probeTopic.c_str(), 1);
    }
    QMetaObject::invokeMethod(
        forwarder, [forwarder, rc] { forwarder->connectedNow(rc); }, Qt::QueuedConnection);
}

void MqttForwarder::onPublishCallback(mosquitto*, void* self, int mid) {
    auto* forwarder = static_cast<MqttForwarder*>(self);
    if (forwarder->m_closing) {
        // The destructor waits on the event thread for "offline": no queued call reaches it.
        {
            std::lock_guard lock(forwarder->m_waitMutex);
            forwarder->m_closingAcks.push_back(mid);
        }
        forwarder->m_wake.notify_all();
        return;
    }
    QMetaObject::invokeMethod(
        forwarder, [forwarder, mid] { forwarder->published(mid); }, Qt::QueuedConnection);
}

void MqttForwarder::onMessageCallback(mosquitto*, void* self, const mosquitto_message* message) {
    auto* forwarder = static_cast<MqttForwarder*>(self);
    if (message->topic == nullptr) {
        return;
    }
    if (forwarder->m_acknowledgeTopic == message->topic) {
        forwarder->commandIn(MqttCommand::Acknowledge, *message);
    } else if (forwarder->m_probeTopic == message->topic) {
        forwarder->commandIn(MqttCommand::Probe, *message);
    }
}

void MqttForwarder::commandIn(MqttCommand::Kind kind, const mosquitto_message& message) {
    const std::string_view payload(
        static_cast<const char*>(message.payload),
        message.payload == nullptr ? 0 : static_cast<std::size_t>(std::max(message.payloadlen, 0)));
    auto parsed = parseMqttCommand(kind, payload, message.retain);
    if (const auto* fault = std::get_if<MqttCommandFault>(&parsed)) {
        commandFault(kind, *fault);
        return;
    }
    bool full = false;
    bool post = false;
    {
        std::lock_guard lock(m_commandMutex);
        full = m_commands.size() >= kCommandLimit;
        if (!full) {
            m_commands.push_back(std::move(std::get<MqttCommand>(parsed)));
            post = !m_commandsPosted;
            m_commandsPosted = true;
        }
    }
    if (full) {
        commandFault(kind, MqttCommandFault::Flood);
    } else if (post) {
        // One call drains what came meanwhile: a flood costs the event thread no more calls.
        QMetaObject::invokeMethod(
            this, [this] { runCommands(); }, Qt::QueuedConnection);
    }
}

void MqttForwarder::commandFault(MqttCommand::Kind kind, MqttCommandFault fault) {
    bool& reported = m_faultReported[kind][static_cast<int>(fault)];
    if (reported) {
        return;
    }
    reported = true;
    const std::string line =
        "MQTT: Befehl auf " +
        (kind == MqttCommand::Acknowledge ? m_acknowledgeTopic : m_probeTopic) +
        " übergangen: " + describe(fault);
    QMetaObject::invokeMethod(
        this, [this, line] { say(line); }, Qt::QueuedConnection);
}

void MqttForwarder::runCommands() {
    std::deque<MqttCommand> commands;
    {
        std::lock_guard lock(m_commandMutex);
        commands.swap(m_commands);
        m_commandsPosted = false;
    }
    for (MqttCommand& command : commands) {
        if (m_commandHandler) {
            m_commandHandler(std::move(command));
        }
    }
}

void MqttForwarder::setCommandHandler(std::function<void(MqttCommand)> handler) {
    m_commandHandler = std::move(handler);
}

void MqttForwarder::publishEvent(const std::string& topicSuffix, std::string json, bool retained) {
    enqueue(m_prefix + "/" + topicPrefix(topicSuffix), std::move(json), retained);
}

void MqttForwarder::publishAbsolute(const std::string& topic, std::string payload, bool retained) {
    // UTF-8 already (the prefix is, once cleaned): only what a topic must not hold goes.
    std::string cleaned = topic;
    for (char& c : cleaned) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '+' || c == '#') {
            c = '_';
        }
    }
    enqueue(cleaned.empty() ? std::string("_") : std::move(cleaned), std::move(payload), retained);
}

void MqttForwarder::enqueue(std::string topic, std::string payload, bool retained) {
    if (m_events.add(std::move(topic), std::move(payload), retained)) {
        say("MQTT: Mehr als " + std::to_string(kEventLimit) +
            " Meldungen warten auf den Broker; die ältesten werden verworfen");
    }
    pumpEvents();
}

void MqttForwarder::pumpEvents() {
    if (!m_connected || m_mosq == nullptr) {
        return;
    }
    m_events.pump([this](const std::string& topic, const std::string& payload,
                         bool retained) -> std::optional<int> {
        int mid = 0;
        const int rc = mosquitto_publish(m_mosq, &mid, topic.c_str(), length(payload),
                                         payload.data(), 1, retained);
        if (!keptByClient(rc)) {
            say("MQTT: Meldung nicht sendbar (" + std::string(mosquitto_strerror(rc)) +
                "): " + topic);
            return std::nullopt;
        }
        return mid;
    });
}

void MqttForwarder::connectedNow(int rc) {
    if (rc != 0) {
        if (m_refusedReported != rc) {
            m_refusedReported = rc;
            say("MQTT-Broker " + brokerName() + " lehnt die Verbindung ab (" +
                mosquitto_connack_string(rc) + "); Benutzer, Passwort und ClientId prüfen");
        }
        return;
    }
    m_refusedReported = 0;
    m_connected = true;
    m_outageTimer.stop();
    // Back at once, with nothing reported missing: no news.
    if (m_outageReported || !m_everConnected) {
        say("MQTT-Broker " + brokerName() + " verbunden; " + std::to_string(pending()) +
            " Alarme in der Warteschlange");
    }
    m_everConnected = true;
    m_outageReported = false;
    mosquitto_publish(m_mosq, nullptr, m_statusTopic.c_str(), 6, "online", 1, true);
    m_events.reconnected();
    pumpEvents();
    pump();
}

void MqttForwarder::lostConnection(bool wasUp, int shortSessions) {
    m_connected = false;
    if (shortSessions >= kShortSessionsForIdInUse) {
        if (!m_idInUseReported) {
            m_idInUseReported = true;
            say("MQTT: Die Client-ID " + m_options.clientId +
                " wird bereits von einem anderen Programm benutzt - jedem Programm eine eigene "
                "ClientId in leitwerk.ini geben; bis dahin wird seltener neu verbunden");
        }
        return;  // the broker is there and takes every try: no outage to report
    }
    if (shortSessions == 0 && wasUp) {
        m_idInUseReported = false;
    }
    if (wasUp) {
        m_outageTimer.start();
        return;
    }
    reportOutage();
}

void MqttForwarder::reportOutage() {
    if (!m_connected && !m_outageReported) {
        m_outageReported = true;
        say("MQTT-Broker " + brokerName() +
            " nicht erreichbar; Alarme warten in der Warteschlange und werden nachgesendet");
    }
}

void MqttForwarder::published(int mid) {
    const auto it = m_inFlight.find(mid);
    if (it == m_inFlight.end()) {
        if (m_events.acknowledged(mid)) {
            pumpEvents();
        }
        return;  // else "letzte" or "online"
    }
    // The writer deletes it before it answers the next fetch: a kill resends at most the
    // alarms of one window.
    m_store.acknowledgeOutbox(it->second.seq);
    const InFlight delivered = std::move(it->second);
    m_inFlight.erase(it);
    if (!delivered.alarmId.isEmpty()) {
        emit alarmDelivered(delivered.alarmId,
                            std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - delivered.taken)
                                .count());
    }
    pump();
}

void MqttForwarder::outboxChanged(std::size_t pending) {
    m_more = true;
    pump();
    if (pending == 0 && m_inFlight.empty() && m_ready.empty()) {
        emit drained();
    }
}

void MqttForwarder::fetched(std::vector<OutboxEntry> entries, std::size_t asked) {
    m_fetching = false;
    // Fewer than asked: the outbox has no more for now; the writer says when it has.
    m_more = entries.size() >= asked;
    for (OutboxEntry& entry : entries) {
        m_fetchedUpTo = std::max(m_fetchedUpTo, entry.seq);
        m_ready.push_back({std::move(entry), std::chrono::steady_clock::now()});
    }
    pump();
}

void MqttForwarder::pump() {
    if (!m_connected || m_mosq == nullptr) {
        return;
    }
    while (m_inFlight.size() < kWindow && !m_ready.empty()) {
        const Taken taken = std::move(m_ready.front());
        m_ready.pop_front();
        const OutboxEntry& entry = taken.entry;
        const OutboxMessage& message = entry.message;
        int mid = 0;
        const int rc = mosquitto_publish(m_mosq, &mid, message.topic.c_str(),
                                         length(message.payload), message.payload.data(), 1, false);
        if (!keptByClient(rc)) {
            // Never sendable (topic or size refused): it must not hold up the alarms behind it.
            say("MQTT: Alarm nicht weiterleitbar (" + std::string(mosquitto_strerror(rc)) +
                "): " + message.topic);
            m_store.acknowledgeOutbox(entry.seq);
            continue;
        }
        m_inFlight[mid] = {entry.seq, alarmIdOf(message.payload), taken.at};
        mosquitto_publish(m_mosq, nullptr, m_lastTopic.c_str(), length(message.payload),
                          message.payload.data(), 1, true);
    }
    // What is with the client or ready never exceeds one window, so that a kill resends no
    // more than that; it is filled up once half of it is free, not for each acknowledgement.
    const std::size_t held = m_inFlight.size() + m_ready.size();
    if (m_fetching || !m_more || held > kWindow / 2) {
        return;
    }
    m_fetching = true;
    const std::size_t asked = kWindow - held;
    m_store.fetchOutbox(
        m_fetchedUpTo, asked,
        [this, alive = std::weak_ptr<int>(m_alive), asked](std::vector<OutboxEntry> entries) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, alive, asked, entries = std::move(entries)]() mutable {
                    if (alive.lock()) {
                        fetched(std::move(entries), asked);
                    }
                },
                Qt::QueuedConnection);
        });
}

}  // namespace lw
