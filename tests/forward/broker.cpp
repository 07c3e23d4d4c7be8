/*
 * Runs a real mosquitto on the loopback address for the tests, with a publisher and a subscriber
 * to drive and observe it. Broker writes its configuration once and can then be started and
 * stopped repeatedly on the same port and folder. publishAll does its network work on the calling
 * thread, while a Subscriber collects messages on the library's own thread and shares them under a
 * mutex. The waiting helper keeps Qt's events moving, so objects on the test's thread go on
 * working meanwhile.
 */
#include "broker.h"

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace lw::test {

namespace {

// Tries a real TCP connection and drops it at once; a refused one means that the server is not
// listening yet.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

// Port 0, left by the zeroed address, makes the kernel choose a free one, and getsockname reads it
// back in network byte order. The socket never listened or connected, so the port can be bound
// again right after the close.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) {
        out.emplace_back(*e);
    }
    return out;
}

// The condition is tested before the clock, so it is evaluated at least once even with a timeout
// of zero. It runs on the calling thread, between rounds of event handling.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; without this pause the loop would
        // take a whole core.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Only writes the configuration; nothing runs until start(). The folder has to exist already and
// must outlast the broker, which keeps its output and any stored state there.
Broker::Broker(std::filesystem::path folder, int port, bool persistent)
    : m_folder(std::move(folder)), m_port(port) {
    std::ofstream config(m_folder / "mosquitto.conf");
    config << "listener " << port << " 127.0.0.1\n"
           << "allow_anonymous true\n"
           << "log_dest none\n"
           // Its default of 1000 queued messages a client drops alarms for a subscriber that
           // falls behind on a busy machine; what the broker passes on is the measure here.
           << "max_queued_messages 1000000\n";
    // Started by root, the broker would become the user "mosquitto", who may not write here.
    if (const passwd* user = ::getpwuid(::geteuid())) {
        config << "user " << user->pw_name << "\n";
    }
    if (persistent) {
        // With an autosave interval of 0 the state is written when the broker exits, so what a
        // later start() finds depends on an orderly stop().
        config << "persistence true\n"
               << "persistence_location " << m_folder.string() << "/\n"
               << "autosave_interval 0\n";
    } else {
        config << "persistence false\n";
    }
}

Broker::~Broker() {
    stop();
}

void Broker::start() {
    e2e::ChildOptions options;
    options.argv = {"/usr/sbin/mosquitto", "-c", (m_folder / "mosquitto.conf").string()};
    options.workDir = m_folder;
    options.environment = currentEnvironment();
    options.stdoutPath = (m_folder / "mosquitto.out").string();
    options.stderrPath = (m_folder / "mosquitto.err").string();
    m_process = std::make_unique<e2e::ChildProcess>(options);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!accepts(m_port)) {
        // A broker that has ended, for example over its configuration, is noticed here at once
        // instead of after the full 10 s.
        if (std::chrono::steady_clock::now() > end || !m_process->running()) {
            throw std::runtime_error("mosquitto does not listen on port " + std::to_string(m_port));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Does nothing without a process, so the destructor may follow an explicit stop(), and start() may
// be called again afterwards.
void Broker::stop() {
    if (m_process) {
        m_process->stop(std::chrono::milliseconds(5000));
        m_process.reset();
    }
}

// Returns true only if the broker acknowledged every payload within the timeout. An empty list
// succeeds as soon as the connection is made.
bool publishAll(int port, const std::string& topic, const std::vector<std::string>& payloads,
                bool retained, std::chrono::milliseconds timeout) {
    mosquitto_lib_init();
    mosquitto* mosq = mosquitto_new(nullptr, true, nullptr);
    std::size_t acknowledged = 0;
    mosquitto_user_data_set(mosq, &acknowledged);
    // At QoS 1 this callback comes with the broker's acknowledgement, not with the sending. It
    // runs inside mosquitto_loop on this thread, so the counter on the stack needs no lock.
    mosquitto_publish_callback_set(
        mosq, [](mosquitto*, void* count, int) { ++*static_cast<std::size_t*>(count); });
    const auto end = std::chrono::steady_clock::now() + timeout;
    bool ok = mosquitto_connect(mosq, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS;
    for (std::size_t i = 0; ok && i < payloads.size(); ++i) {
        const std::string& p = payloads[i];
        ok = mosquitto_publish(mosq, nullptr, topic.c_str(), static_cast<int>(p.size()), p.data(),
                               1, retained) == MOSQ_ERR_SUCCESS;
    }
    while (ok && acknowledged < payloads.size() && std::chrono::steady_clock::now() < end) {
        ok = mosquitto_loop(mosq, 10, 1) == MOSQ_ERR_SUCCESS;
    }
    // A timeout leaves ok true, so the count decides: 2 acknowledgements for 3 payloads give
    // false.
    ok = ok && acknowledged == payloads.size();
    mosquitto_disconnect(mosq);
    mosquitto_destroy(mosq);
    return ok;
}

// An empty clientId lets the library make one up, which it accepts only with cleanSession true.
// The callbacks are set before the connection and the network thread start, so no early answer is
// missed.
Subscriber::Subscriber(int port, std::string filter, std::string clientId, bool cleanSession)
    : m_filter(std::move(filter)) {
    mosquitto_lib_init();
    m_mosq = mosquitto_new(clientId.empty() ? nullptr : clientId.c_str(), cleanSession, this);
    mosquitto_connect_callback_set(m_mosq, &Subscriber::onConnect);
    mosquitto_subscribe_callback_set(m_mosq, &Subscriber::onSubscribe);
    mosquitto_message_callback_set(m_mosq, &Subscriber::onMessage);
    // A fixed delay of one second, without backoff, brings the subscriber back soon after a broker
    // restart.
    mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
    mosquitto_connect(m_mosq, "127.0.0.1", port, 30);
    mosquitto_loop_start(m_mosq);
}

// The disconnect lets the network thread finish, and loop_stop joins it. Only then may the handle
// and the members go, as the callbacks use both.
Subscriber::~Subscriber() {
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, false);
    mosquitto_destroy(m_mosq);
}

// Subscribing here rather than in the constructor renews the subscription after every
// reconnection, which a clean session needs.
void Subscriber::onConnect(mosquitto* mosq, void* self, int rc) {
    if (rc == 0) {
        mosquitto_subscribe(mosq, nullptr, static_cast<Subscriber*>(self)->m_filter.c_str(), 1);
    }
}

void Subscriber::onSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* s = static_cast<Subscriber*>(self);
    std::lock_guard lock(s->m_mutex);
    // Never reset, so waitSubscribed() tells of the first subscription and not of one after a
    // reconnection.
    s->m_subscribed = true;
}

void Subscriber::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* s = static_cast<Subscriber*>(self);
    std::lock_guard lock(s->m_mutex);
    // The library frees the message after the callback, so topic and payload are copied. The
    // payload is taken by its length, as it may contain zero bytes.
    s->m_messages.push_back({message->topic,
                             std::string(static_cast<const char*>(message->payload),
                                         static_cast<std::size_t>(message->payloadlen)),
                             message->qos, message->retain});
}

bool Subscriber::waitSubscribed(std::chrono::milliseconds timeout) {
    return waitUntil(
        [this] {
            // Held only for the look at the flag; holding it through the whole wait would block
            // the callback that sets it.
            std::lock_guard lock(m_mutex);
            return m_subscribed;
        },
        timeout);
}

// Returns a copy, so the caller can go through it while further messages arrive.
std::vector<Received> Subscriber::messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::size_t Subscriber::count() const {
    std::lock_guard lock(m_mutex);
    return m_messages.size();
}

}  // namespace lw::test
