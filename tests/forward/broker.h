#pragma once
// A real Mosquitto broker on a free port of 127.0.0.1 and a real subscriber, for the tests of
// the forwarding. The broker is a child process that ends with the test.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../e2e/child_process.h"

struct mosquitto;
struct mosquitto_message;

namespace lw::test {

// A port nobody listens on now.
int freePort();

// The environment of this process, for child processes.
std::vector<std::string> currentEnvironment();

// Calls Qt's event loop until `done` or the timeout; true when done.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

class Broker {
  public:
    // `persistent`: the broker keeps sessions and queued messages across a restart (saved in
    // `folder` when it ends).
    Broker(std::filesystem::path folder, int port, bool persistent = false);
    ~Broker();
    void start();  // returns once the port accepts connections; throws otherwise
    void stop();   // as a service manager would: SIGTERM, then waits
    int port() const { return m_port; }

  private:
    std::filesystem::path m_folder;
    int m_port;
    std::unique_ptr<e2e::ChildProcess> m_process;
};

struct Received {
    std::string topic;
    std::string payload;
    int qos = 0;
    bool retained = false;
};

// Publishes each payload to `topic` with QoS 1 from a client of its own and returns once the
// broker acknowledged them all (true) or after the timeout.
bool publishAll(int port, const std::string& topic, const std::vector<std::string>& payloads,
                bool retained, std::chrono::milliseconds timeout = std::chrono::seconds(10));

class Subscriber {
  public:
    // `clientId` and !`cleanSession`: the broker keeps the subscription and the QoS 1
    // messages for it while it is away. Subscribes with QoS 1; reconnects by itself.
    Subscriber(int port, std::string filter, std::string clientId = {}, bool cleanSession = true);
    ~Subscriber();
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    // Waits for the first subscription to be granted.
    bool waitSubscribed(std::chrono::milliseconds timeout);
    std::vector<Received> messages() const;
    std::size_t count() const;

  private:
    static void onConnect(mosquitto*, void*, int);
    static void onSubscribe(mosquitto*, void*, int, int, const int*);
    static void onMessage(mosquitto*, void*, const mosquitto_message*);

    std::string m_filter;
    mosquitto* m_mosq = nullptr;
    mutable std::mutex m_mutex;
    std::vector<Received> m_messages;
    bool m_subscribed = false;
};

}  // namespace lw::test
