// The end of the program and its standard output under pressure: a reader of standard output
// that takes nothing holds up neither reception nor the end, and a stop right after a burst
// still receives and logs everything that had arrived before the closing line.
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "../forward/broker.h"
#include "core/cp1252_from_utf8.h"
#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

const std::string kClosingLine = "  Programm manuell beendet.   TT.MM.JJJJ hh:mm:ss";

class PlannedStop : public EndToEndFixture {
  protected:
    // stdoutPipe: standard output is a pipe the test does not read until the end.
    void startFace(Face face, bool stdoutPipe) {
        ClientStart start(face);
        start.stdoutPipe = stdoutPipe;
        if (face == Face::Headless) {
            start.extraEnvironment = {"XDG_RUNTIME_DIR=" + xdgDir.string()};
            logPath = binDir / "AW.dat";
        }
        startClient(start);
    }

    // The script sends the alarms as one stream after a short wait, in one piece.
    static std::string burstScript(const std::vector<std::string>& alarms) {
        std::string stream;
        for (const std::string& alarm : alarms) {
            stream += alarm + "\r\n";
        }
        return "wait 300\nraw " + scriptEscape(stream) + "\n";
    }

    // The alarms' lines of AW.dat, without the client's own notices about the broker.
    std::vector<std::string> alarmLines() const {
        std::vector<std::string> lines;
        for (std::string& line : alarmOutput(log())) {
            if (!line.starts_with("TT.MM.JJJJ hh:mm:ss - ")) {
                lines.push_back(std::move(line));
            }
        }
        return lines;
    }

    // Ends the client with SIGTERM and measures how long it takes; SIGKILL after 10 s.
    std::chrono::milliseconds sigtermTime(int& status) {
        const auto before = std::chrono::steady_clock::now();
        client->signal(SIGTERM);
        const auto ended = client->waitForExit(10s);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - before);
        status = ended ? *ended : client->stop(0ms);
        return took;
    }
};

// Standard output into a pipe that nobody reads fills after 64 KiB; reception, AW.dat,
// forwarding and the end go on regardless, and what did reach the pipe are whole lines.
TEST_F(PlannedStop, StandardOutputNobodyReadsHoldsUpNothing) {
    fs::create_directory(scratch.path() / "broker");
    test::Broker broker(scratch.path() / "broker", test::freePort());
    broker.start();
    std::ofstream(binDir / "leitwerk.ini")
        << "[MQTT]\nServer=127.0.0.1\nPort=" << broker.port() << "\n";
    test::Subscriber subscriber(broker.port(), "leitwerk/alarm/#");
    ASSERT_TRUE(subscriber.waitSubscribed(5s));
    const std::vector<std::string> alarms = mixedAlarms(2000);
    const std::vector<std::string> expected = expectedOutput(alarms);
    startSimulator("wait 300\n" + chunkedScript(alarms, 1024, 1'000'000, 1, 20261214));
    writeSettings(settingsFor(simPort));
    startFace(Face::Headless, true);
    ASSERT_TRUE(waitFor([&] { return alarmLines().size() >= expected.size(); }, 20s))
        << alarmLines().size() << " of " << expected.size() << " lines in AW.dat\n"
        << diagnosis();
    EXPECT_TRUE(waitFor([&] { return subscriber.messages().size() >= alarms.size(); }, 30s))
        << subscriber.messages().size() << " of " << alarms.size() << " alarms at the broker";
    int status = 0;
    const auto took = sigtermTime(status);
    RecordProperty("sigterm_ms", static_cast<int>(took.count()));
    EXPECT_EQ(describeWaitStatus(status), "exited with 0") << diagnosis();
    EXPECT_LT(took, 2s);

    EXPECT_EQ(firstDifference(alarmLines(), expected), "");
    ASSERT_FALSE(log().lines.empty());
    EXPECT_EQ(maskStamps(log().lines.back()), kClosingLine);
    std::set<std::string> published;
    for (const test::Received& m : subscriber.messages()) {
        published.insert(QJsonDocument::fromJson(QByteArray::fromStdString(m.payload))
                             .object()
                             .value("raw")
                             .toString()
                             .toStdString());
    }
    EXPECT_EQ(published, std::set<std::string>(alarms.begin(), alarms.end()));
    std::set<std::string> logged;
    for (const std::string& line : log().lines) {
        logged.insert(maskStamps(line));
    }
    std::size_t read = 0;
    while (const auto line = client->readLine(200ms)) {
        ++read;
        const std::string masked = maskStamps(cp1252FromUtf8(*line));
        // Shown but not logged: the blank line before the start line, the greeting.
        const bool shownOnly = masked.empty() || masked.starts_with("FUNKWART-Simulator") ||
                               masked.starts_with("111:");
        EXPECT_TRUE(shownOnly || logged.contains(masked)) << "torn: " << *line;
    }
    EXPECT_GT(read, 100U) << "the pipe held what it could";
}

// Pager messages with long texts, each different: a burst of them takes the client a while.
std::vector<std::string> longTextAlarms(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        std::string text = "Einsatz " + std::to_string(i) + ":";
        while (text.size() < 600) {
            text += " Brand in Halle " + std::to_string(i % 97) + ", Zufahrt Nord";
        }
        char head[40];
        std::snprintf(head, sizeof head, "320:2010-12-13 2 %07d 3 ", i);
        out.push_back(head + hexOf(text));
    }
    return out;
}

// 500 alarms in one burst and SIGTERM 50 ms after the server sent them: every one of them is
// received and logged before the closing line, with the window and without.
TEST_F(PlannedStop, StopRightAfterABurstLosesNothingThatArrived) {
    const std::vector<std::string> alarms = longTextAlarms(500);
    const std::vector<std::string> expected = expectedOutput(alarms);
    for (const Face face : {Face::Headless, Face::Window}) {
        SCOPED_TRACE(face == Face::Headless ? "ohne Fenster" : "mit Fenster");
        logPath = runDir / "AW.dat";
        startSimulator(burstScript(alarms));
        writeSettings(settingsFor(simPort));
        startFace(face, false);
        ASSERT_TRUE(waitForRecord({"210", loginLine(kUser, kPassword)}, 10s)) << diagnosis();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (sentTexts().empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_FALSE(sentTexts().empty()) << diagnosis();
        std::this_thread::sleep_for(50ms);
        int status = 0;
        const auto took = sigtermTime(status);
        RecordProperty(face == Face::Headless ? "sigterm_ms_ohne_fenster" : "sigterm_ms_fenster",
                       static_cast<int>(took.count()));
        EXPECT_EQ(describeWaitStatus(status), "exited with 0") << diagnosis();
        EXPECT_EQ(firstDifference(alarmOutput(log()), expected), "");
        ASSERT_FALSE(log().lines.empty());
        EXPECT_EQ(maskStamps(log().lines.back()), kClosingLine);
        client.reset();
        stopSimulator();
        std::filesystem::remove(logPath);
    }
}

}  // namespace
}  // namespace lw::e2e
