#pragma once
// Forwards every alarm to an MQTT broker, once and in order, whatever becomes of the broker or
// of this process. The alarms wait in the outbox of verlauf.db, where the history's writer puts
// each in the transaction that stores it; the forwarder takes them from there in order and has
// them deleted when the broker has acknowledged them (QoS 1). A new start sends what an earlier
// run left. The outbox is read and written on the writer's thread: the event thread only asks
// and gets the answer as a queued call.
//
// The broker client runs in a thread of its own, so the event thread never waits on the
// network: it connects, reads and writes there, and retries forever with a back-off of 1 s
// doubling up to a bound, and twice the bound while another program connects with the same
// client id. Its callbacks come back to the event thread as queued calls.
//
// Topics (see alarm_payload.h): <prefix>/alarm/<kind>/<code> for each alarm, the same message
// retained at <prefix>/letzte, and <prefix>/status retained "online", with "offline" as the
// last will and on a clean end. Besides the alarms: events of the program (publishEvent), and
// commands in on <prefix>/befehl/quittieren and <prefix>/befehl/probealarm (see
// mqtt_command.h), subscribed again after every connect.
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <QString>

#include "alarms/alarm_event.h"
#include "forward/mqtt_command.h"
#include "forward/mqtt_event_queue.h"
#include "settings/mqtt_options.h"
#include "store/history_writer.h"

struct mosquitto;
struct mosquitto_message;

namespace lw {

class MqttForwarder final : public QObject {
    Q_OBJECT
  public:
    using Report = std::function<void(const std::string&)>;

    // What the writer puts into the outbox for an alarm: the alarm's message when [MQTT] Arten
    // names its kind, whether the display shows it or not; a probe's always.
    static HistoryWriter::ToOutbox outboxFor(const MqttOptions& options);

    // `store`: the writer whose outbox this forwards, built with outboxFor(); it must outlive
    // the forwarder. `report`: German lines for AW.dat or standard error, always on the event
    // thread.
    MqttForwarder(MqttOptions options, std::string password, HistoryWriter& store, Report report,
                  QObject* parent = nullptr);
    // Announces "offline", waits at most a second for the broker to take it, and ends the
    // thread; what is not yet acknowledged stays in the outbox for the next start.
    ~MqttForwarder() override;

    // Starts connecting; once.
    void start();

    // Event thread: the writer's outbox changed (HistoryWriter::Options::outboxChanged, handed
    // over by a queued call); `pending` messages wait in it.
    void outboxChanged(std::size_t pending);

    // Alarms not yet acknowledged by the broker, as of the writer's last round.
    std::size_t pending() const { return m_store.outboxPending(); }
    bool connected() const { return m_connected; }
    // The longest wait between two connection attempts (default 30 s); call before start().
    void setMaxRetryDelay(std::chrono::milliseconds delay) { m_maxRetry = delay; }

    // Called on the event thread for each command taken from the broker, in the order they
    // came. A command that is retained, longer than 200 bytes or (quittieren) names no alarm
    // id is dropped, and so is one that finds 64 others still waiting for the event thread;
    // each kind of fault is reported once. Without a handler commands are dropped.
    void setCommandHandler(std::function<void(MqttCommand)> handler);

    // Event thread: `json` to <prefix>/<topicSuffix> (levels kept, wildcards become '_'), QoS 1.
    // While the broker is away the plain ones wait, at most 1000 (the oldest go first, reported
    // once), and go out in order once it is back; of a retained topic only the newest value is
    // kept, and it goes out again after every reconnect. Never waits.
    void publishEvent(const std::string& topicSuffix, std::string json, bool retained);
    // The same to `topic` (UTF-8) as it stands, outside the prefix, for the places other
    // programs look at, such as Home Assistant's homeassistant/: levels kept, wildcards and
    // control characters become '_'. An empty retained payload removes the topic's retained
    // value at the broker.
    void publishAbsolute(const std::string& topic, std::string payload, bool retained);

    // Whether alarms of `kind` go to the broker: those [MQTT] Arten names, and every probe.
    static bool forwards(const MqttOptions& options, AlarmKind kind);

  signals:
    // Every alarm handed in so far has been acknowledged.
    void drained();
    // The broker acknowledged (PUBACK) the message of the alarm with this id (the "id" of its
    // JSON), `msSinceTaken` milliseconds after the forwarder took it from the outbox; an alarm
    // sent again after a reconnect counts from its first taking. Not for alarms of a kind
    // [MQTT] Arten leaves out: those never reach the outbox.
    void alarmDelivered(QString id, qint64 msSinceTaken);

  private:
    static void onConnectCallback(mosquitto* mosq, void* self, int rc);
    static void onPublishCallback(mosquitto* mosq, void* self, int mid);
    static void onMessageCallback(mosquitto* mosq, void* self, const mosquitto_message* message);

    void runNetwork();
    void connectedNow(int rc);
    // wasUp: a session ended (else an attempt failed); shortSessions: how many in a row ended
    // right after the broker accepted them.
    void lostConnection(bool wasUp, int shortSessions);
    void reportOutage();
    void published(int mid);
    void fetched(std::vector<OutboxEntry> entries, std::size_t asked);
    void pump();
    void pumpEvents();
    void enqueue(std::string topic, std::string payload, bool retained);
    // Network thread: a command or its fault on its way to the event thread.
    void commandIn(MqttCommand::Kind kind, const mosquitto_message& message);
    void commandFault(MqttCommand::Kind kind, MqttCommandFault fault);
    void runCommands();
    std::string brokerName() const;
    void say(const std::string& line);

    MqttOptions m_options;
    std::string m_password;
    Report m_report;
    HistoryWriter& m_store;
    std::string m_prefix;
    std::string m_statusTopic;
    std::string m_lastTopic;
    std::string m_acknowledgeTopic;
    std::string m_probeTopic;
    mosquitto* m_mosq = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_waitMutex;
    std::condition_variable m_wake;
    std::chrono::milliseconds m_maxRetry{30000};
    std::atomic<bool> m_sessionUp{false};
    std::chrono::steady_clock::time_point m_sessionStart;  // network thread only
    std::atomic<bool> m_closing{false};
    std::vector<int> m_closingAcks;  // under m_waitMutex
    std::mutex m_commandMutex;
    std::deque<MqttCommand> m_commands;  // under m_commandMutex, bounded
    bool m_commandsPosted = false;       // under m_commandMutex: a runCommands() is on its way
    // Network thread only: which faults of which command were reported.
    bool m_faultReported[2][kMqttCommandFaults] = {};

    // Event thread only.
    // Whether this is still there when the writer's answer arrives.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    bool m_connected = false;
    bool m_outageReported = false;
    bool m_everConnected = false;
    bool m_idInUseReported = false;
    QTimer m_outageTimer;
    int m_refusedReported = 0;
    struct Taken {
        OutboxEntry entry;
        std::chrono::steady_clock::time_point at;  // from the outbox
    };
    struct InFlight {
        std::uint64_t seq = 0;  // of the outbox entry
        QString alarmId;
        std::chrono::steady_clock::time_point taken;
    };
    std::function<void(MqttCommand)> m_commandHandler;
    MqttEventQueue m_events;
    std::unordered_map<int, InFlight> m_inFlight;  // message id -> alarm
    std::deque<Taken> m_ready;                     // fetched, not yet handed to the client
    std::uint64_t m_fetchedUpTo = 0;               // seq of the last message fetched
    bool m_fetching = false;
    bool m_more = true;  // the outbox may hold messages after m_fetchedUpTo
};

}  // namespace lw
