// The messages to the service manager, received on a notification socket of the test's own.
#include "headless/service_notify.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/temp_dir.h"

namespace lw {
namespace {

class NotifySocket {
  public:
    explicit NotifySocket(const std::string& path) {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (m_fd < 0 ||
            ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot bind " + path);
        }
    }
    ~NotifySocket() { ::close(m_fd); }

    // Every message that has come, in order, while the event loop runs for the time given.
    std::vector<std::string> messages(int runMs = 0) {
        QElapsedTimer running;
        running.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            char buffer[4096];
            ssize_t size = 0;
            while ((size = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0) {
                m_messages.emplace_back(buffer, static_cast<std::size_t>(size));
            }
        } while (running.elapsed() < runMs);
        return m_messages;
    }

  private:
    int m_fd = -1;
    std::vector<std::string> m_messages;
};

class ServiceNotifyTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    NotifySocket socket{dir.file("notify")};

    ServiceNotifyTest() { qputenv("NOTIFY_SOCKET", QByteArray::fromStdString(dir.file("notify"))); }
    ~ServiceNotifyTest() override {
        qunsetenv("NOTIFY_SOCKET");
        qunsetenv("WATCHDOG_USEC");
    }
};

std::size_t countOf(const std::vector<std::string>& messages, const std::string& wanted) {
    return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), wanted));
}

TEST_F(ServiceNotifyTest, ReadyStatusAndStoppingInOrder) {
    ServiceNotify notify;
    EXPECT_EQ(notify.watchdogIntervalMs(), 0) << "nobody watches without WATCHDOG_USEC";
    notify.ready("Warten - Verbindungsversuch zu Server 127.0.0.1");
    notify.status("Verbindung zu FUNKWART OK");
    notify.stopping();
    notify.stopping();  // from the signal and again after the loop: said once
    EXPECT_EQ(
        socket.messages(300),
        (std::vector<std::string>{"READY=1\nSTATUS=Warten - Verbindungsversuch zu Server 127.0.0.1",
                                  "STATUS=Verbindung zu FUNKWART OK", "STOPPING=1"}));
}

// Fed from the event loop at half the interval, and no longer once the program stops.
TEST_F(ServiceNotifyTest, WatchdogIsFedWhileTheLoopTurns) {
    qputenv("WATCHDOG_USEC", "200000");
    ServiceNotify notify;
    EXPECT_EQ(notify.watchdogIntervalMs(), 100);
    EXPECT_EQ(countOf(socket.messages(), "WATCHDOG=1"), 0U) << "fed before the loop ran";
    const std::size_t fed = countOf(socket.messages(550), "WATCHDOG=1");
    EXPECT_GE(fed, 3U);
    EXPECT_LE(fed, 6U);
    notify.stopping();
    EXPECT_EQ(notify.watchdogIntervalMs(), 0);
    const std::vector<std::string> after = socket.messages(300);
    EXPECT_EQ(after.back(), "STOPPING=1");
    EXPECT_EQ(countOf(after, "WATCHDOG=1"), fed);
}

// A watchdog meant for another process (WATCHDOG_PID) is not this program's to feed.
TEST_F(ServiceNotifyTest, WatchdogOfAnotherProcessIsLeftAlone) {
    qputenv("WATCHDOG_USEC", "200000");
    qputenv("WATCHDOG_PID", QByteArray::number(::getpid() + 1));
    ServiceNotify notify;
    qunsetenv("WATCHDOG_PID");
    EXPECT_EQ(notify.watchdogIntervalMs(), 0);
    EXPECT_EQ(countOf(socket.messages(300), "WATCHDOG=1"), 0U);
}

}  // namespace
}  // namespace lw
