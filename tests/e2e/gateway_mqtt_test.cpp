// The gateway with a real broker: leitwerk --ohne-fenster forwards what it receives; killed
// with SIGKILL in mid-stream, the broker says "offline" for it, and once started again it
// publishes every alarm that had reached AW.dat before the kill.
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "broker_fixture.h"
#include "log_lines.h"

namespace lw::e2e {
namespace {

class Gateway : public BrokerFixture {
  protected:
    void SetUp() override {
        BrokerFixture::SetUp();
        std::ofstream(binDir / "leitwerk.ini")
            << "[MQTT]\nServer=127.0.0.1\nPort=" << broker->port() << "\n";
    }

    void startGateway() {
        ClientStart start(Face::Headless);
        start.stdoutName = "gateway-stdout.txt";
        startClient(start);
    }

    // The "raw" of every alarm published so far, in the order they arrived.
    static std::vector<std::string> publishedRaws(const test::Subscriber& subscriber) {
        std::vector<std::string> raws;
        for (const test::Received& m : subscriber.messages()) {
            if (m.topic.rfind("leitwerk/alarm/", 0) == 0) {
                const QJsonObject o =
                    QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
                raws.push_back(o.value("raw").toString().toStdString());
            }
        }
        return raws;
    }

    // The alarms' lines of AW.dat, without the client's own notices about the broker.
    std::vector<std::string> alarmLines() const {
        std::vector<std::string> lines;
        for (std::string& line : alarmOutput(log())) {
            if (line.rfind("TT.MM.JJJJ hh:mm:ss - ", 0) != 0) {
                lines.push_back(std::move(line));
            }
        }
        return lines;
    }
};

TEST_F(Gateway, KilledInMidStreamPublishesEveryLoggedAlarmAfterTheRestart) {
    const std::vector<std::string> alarms = mixedAlarms(150);
    test::Subscriber subscriber(broker->port(), "leitwerk/#");
    ASSERT_TRUE(subscriber.waitSubscribed(5s));
    startSimulator(pacedScript(alarms));
    writeSettings(settingsFor(simPort));
    startGateway();
    ASSERT_TRUE(waitFor([&] { return alarmLines().size() >= 60; }, 30s)) << diagnosis();
    client->signal(SIGKILL);
    client->waitForExit(5s);
    const std::size_t logged = alarmLines().size();

    // The broker's last will stands for the dead gateway.
    {
        test::Subscriber status(broker->port(), "leitwerk/status");
        ASSERT_TRUE(status.waitSubscribed(5s));
        ASSERT_TRUE(waitFor(
            [&] {
                const auto m = status.messages();
                return !m.empty() && m.back().payload == "offline" && m.back().retained;
            },
            10s));
    }

    // Which alarms had their line with the code in AW.dat before the kill.
    std::vector<std::string> reached;
    std::size_t lines = 0;
    for (const std::string& alarm : alarms) {
        if (lines >= logged) {
            break;
        }
        reached.push_back(alarm);
        lines += expectedOutput({alarm}).size();
    }
    ASSERT_GE(reached.size(), 10U);

    stopSimulator();
    startSimulator("wait 100\n", simPort);
    startGateway();
    // The second run has connected to the broker and taken over the queue the first left.
    ASSERT_TRUE(waitFor(
        [&] {
            const std::string bytes = logBytes();
            std::size_t connects = 0;
            for (auto at = bytes.find("verbunden; "); at != std::string::npos;
                 at = bytes.find("verbunden; ", at + 1)) {
                ++connects;
            }
            return connects == 2;
        },
        15s))
        << diagnosis();
    ASSERT_TRUE(waitFor(
        [&] {
            const auto raws = publishedRaws(subscriber);
            const std::set<std::string> got(raws.begin(), raws.end());
            for (const std::string& alarm : reached) {
                if (!got.count(alarm)) {
                    return false;
                }
            }
            return true;
        },
        30s))
        << "published " << testing::PrintToString(publishedRaws(subscriber)) << "\nreached "
        << testing::PrintToString(reached) << "\n"
        << diagnosis();
    // Published in the order received, each at least once.
    const auto raws = publishedRaws(subscriber);
    std::vector<std::string> firstSeen;
    std::set<std::string> seen;
    for (const std::string& raw : raws) {
        if (seen.insert(raw).second) {
            firstSeen.push_back(raw);
        }
    }
    firstSeen.resize(std::min(firstSeen.size(), reached.size()));
    EXPECT_EQ(firstSeen, reached);
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0") << diagnosis();
}

// The display switches decide what the list and AW.dat show; forwarding takes every kind.
TEST_F(Gateway, AKindTheDisplayHidesIsForwardedAllTheSame) {
    const std::vector<std::string> alarms = mixedAlarms(9);
    test::Subscriber subscriber(broker->port(), "leitwerk/alarm/#");
    ASSERT_TRUE(subscriber.waitSubscribed(5s));
    startSimulator(pacedScript(alarms));
    IniValues settings = settingsFor(simPort);
    settings.filters = "101";  // FMS off
    writeSettings(settings);
    startGateway();
    ASSERT_TRUE(waitFor([&] { return publishedRaws(subscriber).size() >= alarms.size(); }, 30s))
        << testing::PrintToString(publishedRaws(subscriber)) << "\n"
        << diagnosis();
    EXPECT_EQ(publishedRaws(subscriber), alarms);
    std::vector<std::string> shown;
    for (const std::string& alarm : alarms) {
        if (alarm.rfind("310", 0) != 0) {
            shown.push_back(alarm);
        }
    }
    ASSERT_LT(shown.size(), alarms.size());
    EXPECT_EQ(alarmLines(), expectedOutput(shown));
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0") << diagnosis();
}

}  // namespace
}  // namespace lw::e2e
