#pragma once
// Forwards every alarm to an MQTT broker, once and in order, whatever becomes of the broker or
// of this process. Each alarm is appended to a queue on disk inside alarm() and leaves it only
// when the broker has acknowledged it (QoS 1); a new start sends what an earlier run left.
//
// The broker client runs in a thread of its own, so the event thread never waits on the
// network: it connects, reads and writes there, and retries forever with a back-off of 1 s
// doubling up to a bound, and twice the bound while another program connects with the same
// client id. Its callbacks come back to the event thread as queued calls.
//
// Topics (see alarm_payload.h): <prefix>/alarm/<kind>/<code> for each alarm, the same message
// retained at <prefix>/letzte, and <prefix>/status retained "online", with "offline" as the
// last will and on a clean end.
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "alarms/alarm_event.h"
#include "forward/disk_queue.h"
#include "settings/mqtt_options.h"

struct mosquitto;

namespace lw {

class MqttForwarder final : public QObject, public AlarmSink {
    Q_OBJECT
  public:
    using Report = std::function<void(const std::string&)>;

    // `queueFolder`: where the queue's files live (the state folder, beside AW.dat).
    // `report`: German lines for AW.dat or standard error, always on the event thread.
    MqttForwarder(MqttOptions options, std::string password, std::string queueFolder, Report report,
                  QObject* parent = nullptr);
    // Announces "offline", waits at most a second for the broker to take it, and ends the
    // thread; what is not yet acknowledged stays in the queue for the next start.
    ~MqttForwarder() override;

    // Takes over the queue an earlier run left and starts connecting; once.
    void start();

    // Appends the alarm to the queue when [MQTT] Arten names its kind, whether the display
    // shows it or not; never waits for the broker.
    void alarm(const AlarmEvent& event) override;

    // Alarms not yet acknowledged by the broker.
    std::size_t pending() const { return m_queue.pending(); }
    bool connected() const { return m_connected; }
    // The longest wait between two connection attempts (default 30 s); call before start().
    void setMaxRetryDelay(std::chrono::milliseconds delay) { m_maxRetry = delay; }

  signals:
    // Every alarm handed in so far has been acknowledged.
    void drained();

  private:
    static void onConnectCallback(mosquitto* mosq, void* self, int rc);
    static void onPublishCallback(mosquitto* mosq, void* self, int mid);

    void openQueue();
    void runNetwork();
    void connectedNow(int rc);
    // wasUp: a session ended (else an attempt failed); shortSessions: how many in a row ended
    // right after the broker accepted them.
    void lostConnection(bool wasUp, int shortSessions);
    void reportOutage();
    void published(int mid);
    void flushAcknowledged();
    void syncQueue();
    void watchWrites();
    bool forwards(AlarmKind kind) const;
    void pump();
    void scheduleSync();
    std::string brokerName() const;
    void say(const std::string& line);

    MqttOptions m_options;
    std::string m_password;
    Report m_report;
    DiskQueue m_queue;
    std::string m_prefix;
    std::string m_statusTopic;
    std::string m_lastTopic;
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

    // Event thread only.
    bool m_queueOpen = false;
    bool m_connected = false;
    bool m_outageReported = false;
    bool m_everConnected = false;
    bool m_idInUseReported = false;
    QTimer m_outageTimer;
    int m_refusedReported = 0;
    std::unordered_map<int, std::uint64_t> m_inFlight;  // message id -> queue entry
    QTimer m_syncTimer;
    QTimer m_writeRetryTimer;
    bool m_flushQueued = false;
};

}  // namespace lw
