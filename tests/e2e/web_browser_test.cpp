// The web face in a real headless Chromium against the real program and the simulator: the
// wall display shows an alarm the simulator sent within a second, named from zvei.csv, and
// its button acknowledges it with the AW.dat line; the vehicle board follows a status; a
// pager text with markup stays text; and the latency from the simulator's send to the change
// in the page's DOM over 200 alarms.
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>

#include "../forward/broker.h"
#include "../support/chromium_browser.h"
#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

// Runs the client without a desktop face, with its web server on a free port, and checks in
// Chromium what the simulator's script brings about. SetUp puts the configuration in binDir,
// startAll then starts simulator and client, and only after that does a test open a page. The
// scripts wait 2.5 s after the login, which leaves the browser time to start, load the page and
// install its observer before the first alarm is sent.
class WebBrowser : public EndToEndFixture {
  protected:
    void SetUp() override {
        EndToEndFixture::SetUp();
        logPath = binDir / "AW.dat";
        webPort = test::freePort();
        // The port has to be known before the client starts: url() builds the page addresses from
        // the same webPort.
        std::ofstream(binDir / "leitwerk.ini") << "[Web]\nPort=" << webPort << "\n";
        for (const char* names : {"zvei.csv", "fms.csv"}) {
            fs::copy_file(fs::path(LW_SOURCE_DIR) / "examples" / names, binDir / names);
        }
        // Of the alarms in these tests only ZVEI 12345 matches this row, whose last column asks
        // for an acknowledgement. The codes 30000 to 30199 of the latency test do not match it.
        std::ofstream(binDir / "alarme.csv")
            << "art;muster;text;ton;hinweis;vorne;befehl;quittieren\nzvei;12345;;;;;;ja\n";
    }

    void startAll(const std::string& script) {
        startSimulator(script);
        // The simulator has to be started first, because its port goes into the client's settings.
        writeSettings(settingsFor(simPort));
        startClient(ClientStart(Face::Headless));
        // The web server listens from the start, before the login.
        ASSERT_TRUE(waitFor([&] { return !recordLines().empty(); }, 10s)) << diagnosis();
    }

    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(webPort).arg(QLatin1String(path));
    }

    // When the simulator sent each of its lines: microseconds since 1970, by line text.
    std::multimap<std::string, double> sentTimes() const {
        // A multimap, since a script may send the same line more than once and each send keeps its
        // own time.
        std::multimap<std::string, double> sent;
        std::istringstream in(test::readFile((simDir / "sent.txt").string()));
        std::string line;
        while (std::getline(in, line)) {
            // Only the first blank separates time and text, as the alarm line has blanks itself:
            // "1500000 300:2010-12-13 2 12345 1" gives the key "300:2010-12-13 2 12345 1" and the
            // value 1500000.
            const auto blank = line.find(' ');
            if (blank != std::string::npos) {
                // A double holds present-day microseconds since 1970 exactly: they are about 2^50,
                // and whole numbers are exact up to 2^53.
                sent.emplace(line.substr(blank + 1), std::stod(line.substr(0, blank)));
            }
        }
        return sent;
    }

    int webPort = 0;
};

// Records in the page when the newest alarm's element changed, with the code it shows, on the
// same clock as the simulator's (ms since 1970, fractions from the high-resolution timer).
const QString kWatchLatest = QStringLiteral(R"(
    window.__changes = [];
    new MutationObserver(() => {
      const code = document.querySelector('#latest .latest-code');
      if (code) window.__changes.push([code.textContent, performance.timeOrigin + performance.now()]);
    }).observe(document.getElementById('latest'), {childList: true, subtree: true});
    true)");

TEST_F(WebBrowser, TheWallShowsTheSimulatorsAlarmNamedAndItsButtonAcknowledges) {
    startAll("wait-login\nwait 2500\nsend 300:2010-12-13 2 12345 1\n");
    test::ChromiumBrowser browser;
    ASSERT_TRUE(browser.navigate(url("/"))) << diagnosis();
    // The script's last expression is true, so toBool() tells that it ran through. It has to be in
    // place before the alarm comes, because an observer does not report earlier changes.
    ASSERT_TRUE(browser.evaluate(kWatchLatest).toBool());
    // The ?. yields undefined while there is no alarm element yet, so the comparison is false and
    // the wait goes on instead of throwing.
    ASSERT_TRUE(
        browser.waitFor("document.querySelector('#latest .latest-title')?.textContent === "
                        "'FF Musterstadt Vollalarm'",
                        10s))
        << diagnosis();
    const QJsonArray changes = browser.evaluate("window.__changes").toArray();
    ASSERT_FALSE(changes.isEmpty());
    const std::multimap<std::string, double> times = sentTimes();
    const auto sent = times.find("300:2010-12-13 2 12345 1");
    ASSERT_NE(sent, times.end());
    // With a single alarm in the script, the first recorded change is the one that brought it. The
    // page's time is in milliseconds and sent.txt's in microseconds, hence the division by 1000
    // below.
    const double shownMs = changes.first().toArray().at(1).toDouble();
    EXPECT_LT(shownMs - sent->second / 1000.0, 1000.0) << "within a second of the send";

    ASSERT_TRUE(browser.waitFor("document.querySelector('#open-list .ack') !== null", 5s));
    browser.evaluate("document.querySelector('#open-list .ack').click(); true");
    EXPECT_TRUE(waitFor(
        [&] {
            // The seconds until the click vary, so they are matched as digits only; the \r\n makes
            // sure that the line is complete in the log.
            return std::regex_search(
                logBytes(),
                std::regex(
                    R"( - Alarm FF Musterstadt Vollalarm quittiert von Web 127\.0\.0\.1 nach \d+ s\r\n)"));
        },
        5s))
        << logBytes();
    EXPECT_TRUE(browser.waitFor("document.querySelectorAll('#open-list .ack').length === 0", 5s));
    EXPECT_EQ(browser.pageErrors(), QStringList()) << "no script error, no blocked load";
}

TEST_F(WebBrowser, TheVehicleBoardFollowsAStatusAndHostileTextStaysText) {
    const std::string hostile =
        "<img src=x onerror=window.__pwned=1> <script>window.__pwned=2</script>";
    // Status 3 stands for only about 700 ms before status 4 replaces it, so the browser has to be
    // watching the tile by then. The pager text goes out as hex, which keeps its markup and blanks
    // out of the script's syntax.
    startAll(
        "wait-login\nwait 2500\nsend 310:2010-12-13 1 65421234 3   0 0\nwait 700\n"
        "send 310:2010-12-13 1 65421234 4   0 0\nwait 300\nsend 320:2010-12-13 1 7654321 3 " +
        hexOf(hostile) + "\n");
    test::ChromiumBrowser browser;
    ASSERT_TRUE(browser.navigate(url("/fahrzeuge"))) << diagnosis();
    // Left without a comparison so that both waits can append the digit they expect.
    const QString tile = QStringLiteral(
        "document.querySelector('[data-kennung=\"65421234\"] .tile-digit')?.textContent");
    EXPECT_TRUE(browser.waitFor(tile + " === '3'", 10s)) << diagnosis();
    EXPECT_TRUE(browser.waitFor(tile + " === '4'", 5s));
    EXPECT_EQ(
        browser
            .evaluate(
                "document.querySelector('[data-kennung=\"65421234\"] .tile-name').textContent")
            .toString(),
        "HLF 20 Musterstadt");

    ASSERT_TRUE(browser.navigate(url("/")));
    // This proves only that the pager text has arrived: textContent would include the content of a
    // real script element as well. Whether it stayed text is decided by the two checks that
    // follow.
    ASSERT_TRUE(browser.waitFor(
        QStringLiteral("document.body.textContent.includes(%1)")
            .arg(QString::fromStdString("'" + std::string("window.__pwned=2") + "'")),
        5s));
    EXPECT_EQ(browser.evaluate("typeof window.__pwned").toString(), "undefined");
    // Needed besides the __pwned check, because a script element inserted through innerHTML does
    // not run and would leave the variable undefined. The page's own scripts are loaded through
    // src and are not counted.
    EXPECT_EQ(
        browser.evaluate("document.querySelectorAll('img, script:not([src])').length").toInt(), 0)
        << "no element came of the text";
    EXPECT_EQ(browser.pageErrors(), QStringList());
}

TEST_F(WebBrowser, LatencyFromTheSendToThePagesDomOverTwoHundredAlarms) {
    std::string script = "wait-login\nwait 2500\n";
    // Every alarm has a code of its own, 30000 to 30199, so a change in the page can be matched to
    // its send. At 25 ms apart the sending takes about 5 s.
    for (int i = 0; i < 200; ++i) {
        script += "send 300:2010-12-13 1 " + std::to_string(30000 + i) + " 1\nwait 25\n";
    }
    startAll(script);
    test::ChromiumBrowser browser;
    ASSERT_TRUE(browser.navigate(url("/"))) << diagnosis();
    ASSERT_TRUE(browser.evaluate(kWatchLatest).toBool());
    // The last code on the page means that the whole series has gone through, so __changes can be
    // read.
    ASSERT_TRUE(browser.waitFor("window.__changes.some(c => c[0] === '30199')", 30s))
        << diagnosis();
    std::map<std::string, double> shown;
    for (const QJsonValue& change : browser.evaluate("window.__changes").toArray()) {
        const std::string code = change.toArray().at(0).toString().toStdString();
        shown.emplace(code, change.toArray().at(1).toDouble());  // the first change counts
    }
    std::vector<double> latencies;
    for (const auto& [text, us] : sentTimes()) {
        // The match holds iterators into text, not copies. It may leave the lambda because text
        // belongs to the map that the loop keeps alive.
        const std::smatch code = [&] {
            std::smatch m;
            std::regex_search(text, m, std::regex("^300:2010-12-13 1 (3\\d{4}) 1$"));
            return m;
        }();
        // Size 2 is the whole match plus the code's group; a line that does not match gives size
        // 0. Codes the observer never saw are left out rather than counted as zero.
        if (code.size() == 2 && shown.count(code[1].str()) > 0) {
            latencies.push_back(shown[code[1].str()] - us / 1000.0);
        }
    }
    // Up to five of the 200 may be missing: an observer's callback runs once for several changes
    // made together, and then reads only the code that stands there last.
    ASSERT_GE(latencies.size(), 195u) << "every alarm changed the page";
    std::sort(latencies.begin(), latencies.end());
    // Picks the quantile by rank from the sorted values: with 200 latencies, 0.5 takes index 100
    // and 0.99 index 198. The min keeps q = 1 on the last element.
    const auto at = [&](double q) {
        return latencies[std::min(
            latencies.size() - 1,
            static_cast<std::size_t>(q * static_cast<double>(latencies.size())))];
    };
    std::cout << "send to DOM over " << latencies.size() << " alarms: p50 " << at(0.5)
              << " ms, p99 " << at(0.99) << " ms, max " << latencies.back() << " ms\n";
    RecordProperty("p50_ms", std::to_string(at(0.5)));
    RecordProperty("p99_ms", std::to_string(at(0.99)));
    // The aim is 50 ms; the bound leaves room for a loaded test machine.
    EXPECT_LT(at(0.99), 500.0);
}

}  // namespace
}  // namespace lw::e2e
