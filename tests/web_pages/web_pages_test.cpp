// The pages of the web face in a real headless Chromium against the fake program: what the live
// feed brings, what a click sends, how alarm texts reach the page, and how a page comes back
// after the program was away.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <chrono>
#include <string>

#include "../support/chromium_browser.h"
#include "demo_data.h"
#include "fake_leitwerk_server.h"
#include "store/history_export.h"

namespace lw::test {
namespace {

using namespace std::chrono_literals;

// `text` as a JavaScript string literal, quotes and all.
QString js(const QString& text) {
    // A JSON document cannot be built from a bare string, so the text travels in a one-element
    // array and the brackets are cut off again: a"b is written as ["a\"b"] and comes back as
    // "a\"b". JSON's escapes for quotes, backslashes and line breaks mean the same in JavaScript.
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// googletest builds a new fixture for each test, so every test starts with its own server and
// browser, empty request lists and counters at zero. Data a page needs has to be set on m_server
// before the page is opened.
class WebPages : public ::testing::Test {
  protected:
    // Fixes the zone and language before the first page loads, so that local times do not depend
    // on the machine. The history test relies on it when it expects 08:00 in December to be sent
    // with +01:00.
    void SetUp() override {
        m_browser.command("Emulation.setTimezoneOverride", {{"timezoneId", "Europe/Berlin"}});
        m_browser.command("Emulation.setLocaleOverride", {{"locale", "de-DE"}});
    }

    // Opens `path` and waits until its live feed stands.
    void open(const QString& path) {
        // Counted before navigating, because a test may call open() more than once: a client left
        // from the page before could satisfy liveClients() > 0 alone, but not the grown request
        // list. A failed ASSERT in here leaves only open(), not the calling test.
        const int before = m_server.liveRequests().size();
        ASSERT_TRUE(m_browser.navigate(m_server.url(path))) << path.toStdString();
        ASSERT_TRUE(waitUntil(
            [&] { return m_server.liveRequests().size() > before && m_server.liveClients() > 0; },
            5000))
            << "the page opened no live feed";
        // The server sees the connection before the page has dealt with it, so the page's own sign
        // is awaited as well.
        ASSERT_TRUE(m_browser.waitFor("document.querySelector('#connection.ok')", 3s));
    }

    // Waits by running the event loop, not by sleeping: the fake server lives in this thread and
    // can answer the page only while events are handled. Returns whether `done` came true within
    // `ms`.
    static bool waitUntil(const std::function<bool()>& done, int ms) {
        return runEventsUntil(done, std::chrono::milliseconds(ms));
    }

    // The condition is never true, so the whole time passes while events go on being handled.
    // Meant for checks that something does not happen, where there is nothing to wait for.
    static void pause(std::chrono::milliseconds time) {
        runEventsUntil([] { return false; }, time);
    }

    // Text of the first element that matches. A missing element gives an empty string, just as an
    // empty one does, because `|| {}` stands in for null; wait for the element first where that
    // difference matters.
    QString text(const QString& selector) {
        return m_browser
            .evaluate("(document.querySelector(" + js(selector) + ") || {}).textContent || ''")
            .toString();
    }

    // Called at the end of a test, so that it covers script errors from all the steps before it;
    // the errors are printed when there are any.
    void expectNoPageErrors() {
        EXPECT_TRUE(m_browser.pageErrors().isEmpty())
            << m_browser.pageErrors().join('\n').toStdString();
    }

    // Members are destroyed in reverse order, so the browser goes first and its pages never
    // outlive the server they talk to.
    FakeLeitwerkServer m_server;
    ChromiumBrowser m_browser;
};

// Follows one alarm from the feed to the wall's large display and its list, then sends the same
// alarm again to check that the id keeps it from being listed twice.
TEST_F(WebPages, WallShowsAlarmFromLiveFeedWithinASecond) {
    m_server.setAlarms(demoAlarms());
    open("/");
    const QJsonObject alarm =
        pocsagAlarm(0, "1234599", 2, "Rüstzug Nord", "TH2 VU eingeklemmte Person, B 27 km 4");
    // Started before the push, so the measured time includes the sending, the page's work and the
    // polling for the result.
    QElapsedTimer shown;
    shown.start();
    m_server.pushAlarm(alarm);
    ASSERT_TRUE(m_browser.waitFor(
        "document.querySelector('#latest .latest-title').textContent === 'Rüstzug Nord'", 1s));
    EXPECT_LT(shown.elapsed(), 1000);
    EXPECT_EQ(text("#latest .latest-text"), "TH2 VU eingeklemmte Person, B 27 km 4");
    // The sub-address is shown as a letter after the number: 2 gives C here, as 3 gives D in the
    // CSV test below.
    EXPECT_EQ(text("#latest .latest-code"), "1234599C");
    EXPECT_EQ(text("#latest .ago"), "gerade eben");
    EXPECT_TRUE(
        m_browser.evaluate("document.querySelector('#latest').classList.contains('kind-pocsag')")
            .toBool());
    // On top of the last 20, which stay 20.
    EXPECT_EQ(m_browser.evaluate("document.querySelector('#recent tr').dataset.id").toString(),
              alarm["id"].toString());
    EXPECT_EQ(m_browser.evaluate("document.querySelectorAll('#recent tr').length").toInt(), 11);
    // An alarm sent again (same id) is not shown twice.
    m_server.pushAlarm(alarm);
    // A correct page changes nothing, so there is no event to wait for; the pause gives a wrong
    // second row time to appear before the count is read again.
    pause(300ms);
    EXPECT_EQ(m_browser.evaluate("document.querySelectorAll('#recent tr').length").toInt(), 11);
    expectNoPageErrors();
}

// Checks what the wall takes from the status, first as the page opens and then from a status sent
// over the feed while the page stays loaded.
TEST_F(WebPages, WallShowsStatusOpenAlarmsAndSelfTestWarnings) {
    const QJsonArray alarms = demoAlarms();
    m_server.setAlarms(alarms);
    m_server.setStatus(demoStatus(alarms));
    open("/");
    ASSERT_TRUE(
        m_browser.waitFor("document.querySelectorAll('#open-list .open-item').length === 2", 3s));
    EXPECT_EQ(text("#open-list .open-name"), "Vollalarm FF Musterstadt");
    EXPECT_EQ(text("#connection"), "Server 192.168.10.5:9300: verbunden");
    EXPECT_TRUE(text("#warnings").contains("kein Tonausgabegerät gefunden"));

    // The program loses its server: the status on the feed turns the line red.
    QJsonObject lost = demoStatus(alarms);
    // Only the phase differs from the status shown before, so the changed line can be put down to
    // it alone.
    lost["phase"] = "waiting to retry";
    m_server.setStatus(lost);
    m_server.pushStatus();
    ASSERT_TRUE(m_browser.waitFor("document.querySelector('#connection.bad')", 1s));
    EXPECT_EQ(text("#connection"), "Server 192.168.10.5:9300: neuer Versuch folgt");
    expectNoPageErrors();
}

// Clicks the button of one of two open alarms and checks both ends: the id and token the server
// received, and that exactly this alarm left the list.
TEST_F(WebPages, AcknowledgeButtonPostsWithTheSessionsCsrfHeader) {
    const QJsonArray alarms = demoAlarms();
    m_server.setAlarms(alarms);
    m_server.setStatus(demoStatus(alarms));
    open("/");
    const QString id = alarms[0].toObject()["id"].toString();
    // js() supplies the double quotes, which sit inside the single-quoted script string and become
    // the quotes of the CSS attribute value. This holds as long as an id contains no quote or
    // backslash.
    ASSERT_TRUE(m_browser.waitFor(
        "document.querySelector('#open-list .open-item[data-id=" + js(id) + "] button.ack')", 3s));
    m_browser.evaluate("document.querySelector('#open-list .open-item[data-id=" + js(id) +
                       "] button.ack').click()");
    // The click returns before the POST has arrived, so the record is read only once it is there;
    // front() on an empty vector would be undefined.
    ASSERT_TRUE(waitUntil([&] { return !m_server.acknowledgements().empty(); }, 3000));
    EXPECT_EQ(m_server.acknowledgements().front().id, id);
    EXPECT_EQ(m_server.acknowledgements().front().csrf, m_server.csrfToken());
    ASSERT_TRUE(
        m_browser.waitFor("document.querySelectorAll('#open-list .open-item').length === 1", 2s));
    EXPECT_FALSE(
        m_browser.evaluate("document.querySelector('#open-list [data-id=" + js(id) + "]') !== null")
            .toBool());
    expectNoPageErrors();
}

// The program was restarted since the page read its token: the first POST is refused, the
// page reads the new token and sends again.
TEST_F(WebPages, AcknowledgeFetchesANewTokenOnceWhenRefused) {
    const QJsonArray alarms = demoAlarms();
    m_server.setAlarms(alarms);
    m_server.setStatus(demoStatus(alarms));
    open("/");
    ASSERT_TRUE(m_browser.waitFor("document.querySelector('button.ack')", 3s));
    // The page holds the first token from a first acknowledgement.
    m_browser.evaluate("document.querySelectorAll('button.ack')[1].click()");
    // Clicking the second button first leaves the first one in place, so the later
    // querySelector('button.ack') finds an open alarm whether or not the page has already removed
    // the other.
    ASSERT_TRUE(waitUntil([&] { return m_server.acknowledgements().size() == 1; }, 3000));
    // A copy on purpose: csrfToken() returns a reference to the member that rotateCsrf() replaces,
    // and a reference would show the new token in the comparison below.
    const QByteArray old = m_server.csrfToken();
    m_server.rotateCsrf();
    m_browser.evaluate("document.querySelector('button.ack').click()");
    // The server records refused requests too. One accepted before, one refused with the old token
    // and one repeated with the new token make 3; index 1 is the refused one and index 2 the
    // repeat.
    ASSERT_TRUE(waitUntil([&] { return m_server.acknowledgements().size() == 3; }, 3000));
    EXPECT_EQ(m_server.acknowledgements()[1].csrf, old);
    EXPECT_EQ(m_server.acknowledgements()[2].csrf, m_server.csrfToken());
    EXPECT_TRUE(
        m_browser.waitFor("document.querySelectorAll('#open-list .open-item').length === 0", 2s));
}

// One click only asks; the second within a few seconds raises the probe alarm, once.
TEST_F(WebPages, ProbeAlarmNeedsASecondClick) {
    open("/");
    m_browser.evaluate("document.getElementById('probe').click()");
    // Leaves time for a POST that should not come, so that the zero below means something.
    pause(300ms);
    EXPECT_EQ(m_server.probeAlarms(), 0);
    EXPECT_EQ(text("#probe"), "Wirklich Probealarm auslösen?");
    m_browser.evaluate("document.getElementById('probe').click()");
    ASSERT_TRUE(waitUntil([&] { return m_server.probeAlarms() == 1; }, 3000));
    EXPECT_TRUE(m_browser.waitFor(
        "document.getElementById('probe-info').textContent.startsWith('Probealarm ausgelöst um')",
        2s));
    EXPECT_EQ(text("#probe"), "Probealarm auslösen");
    // The wait above ends at the first probe alarm; a second one sent by the same click would
    // arrive during this pause and make the count 2.
    pause(300ms);
    EXPECT_EQ(m_server.probeAlarms(), 1);
    expectNoPageErrors();
}

// No button is clicked here: the open alarm has to go because a pushed status no longer lists it.
TEST_F(WebPages, AcknowledgementElsewhereRemovesTheOpenAlarm) {
    const QJsonArray alarms = demoAlarms();
    m_server.setAlarms(alarms);
    m_server.setStatus(demoStatus(alarms));
    open("/");
    ASSERT_TRUE(
        m_browser.waitFor("document.querySelectorAll('#open-list .open-item').length === 2", 3s));
    // Acknowledged from the tray, say: the program tells every page.
    QJsonObject status = demoStatus(alarms);
    // Keeps only the second of the two open alarms, so the name checked at the end also shows that
    // the right one was removed.
    status["offen"] = QJsonArray{status["offen"].toArray()[1]};
    m_server.setStatus(status);
    m_server.pushStatus();
    ASSERT_TRUE(
        m_browser.waitFor("document.querySelectorAll('#open-list .open-item').length === 1", 1s));
    EXPECT_EQ(text("#open-list .open-name"), "FF Musterstadt Vollalarm");
}

// The tile has to follow a status the vehicle sent, in digit, colour class and text, and to ignore
// one that was sent to it.
TEST_F(WebPages, VehicleBoardFollowsStatusFromTheLiveFeed) {
    m_server.setVehicles(demoVehicles());
    open("/fahrzeuge");
    // A script expression, not a selector: it is awaited as it stands, since an element counts as
    // true and null as false, and extended with further calls below.
    const QString tile = "document.querySelector('.tile[data-kennung=\"62351340\"]')";
    ASSERT_TRUE(m_browser.waitFor(tile, 3s));
    EXPECT_EQ(m_browser.evaluate(tile + ".querySelector('.tile-digit').textContent").toString(),
              "2");
    EXPECT_TRUE(m_browser.evaluate(tile + ".classList.contains('tile-frei')").toBool());

    // The program's board after the status: what the page reads again.
    QJsonArray after = demoVehicles();
    // Replaced by position, so index 3 has to be the place of 62351340 in demoVehicles(); at
    // another index the board would list this vehicle twice.
    after[3] = vehicle("62351340", "TLF 3000", "3", "Einsatz übernommen", 0, "einsatz");
    // Set before the alarm is pushed: the page reads the board again on the alarm, and an old
    // board would bring digit 2 back.
    m_server.setVehicles(after);
    m_server.pushAlarm(fmsAlarm(0, "62351340", "TLF 3000", "3", "Einsatz übernommen"));
    ASSERT_TRUE(m_browser.waitFor(tile + ".querySelector('.tile-digit').textContent === '3'", 1s));
    EXPECT_TRUE(m_browser.evaluate(tile + ".classList.contains('tile-einsatz')").toBool());
    EXPECT_EQ(m_browser.evaluate(tile + ".querySelector('.tile-text').textContent").toString(),
              "Einsatz übernommen");

    // A status sent to the vehicle is not the vehicle's status.
    m_server.pushAlarm(fmsAlarm(0, "62351340", "TLF 3000", "1", "", "1"));
    // The message carried status 1, yet the tile must keep 3. The pause leaves time for a wrong
    // change, including one that comes with a fresh read of the board.
    pause(700ms);
    EXPECT_EQ(m_browser.evaluate(tile + ".querySelector('.tile-digit').textContent").toString(),
              "3");
    expectNoPageErrors();
}

// Loads the board once for each motion setting and reads the animation the style sheet really
// applies to the calling vehicle's tile.
TEST_F(WebPages, CallRequestFlashesUnlessReducedMotionIsAsked) {
    m_server.setVehicles(demoVehicles());
    const QString animation =
        "getComputedStyle(document.querySelector('.tile[data-kennung=\"62351450\"]'))."
        "animationName";
    struct Case {
        const char* motion;
        const char* expected;
    };
    // The media setting is made before open() in each round, so the page loads with it already in
    // force.
    for (const Case c : {Case{"no-preference", "call"}, Case{"reduce", "none"}}) {
        SCOPED_TRACE(c.motion);
        m_browser.command("Emulation.setEmulatedMedia",
                          {{"features", QJsonArray{QJsonObject{{"name", "prefers-reduced-motion"},
                                                               {"value", c.motion}}}}});
        open("/fahrzeuge");
        // getComputedStyle throws when given null, so a tile has to exist before the animation is
        // read.
        ASSERT_TRUE(m_browser.waitFor("document.querySelector('.tile-sprechwunsch')", 3s));
        EXPECT_EQ(m_browser.evaluate(animation).toString(), c.expected);
    }
}

// An alarm text is text wherever the pages show it: live, from the history, as an open alarm.
TEST_F(WebPages, HostileAlarmTextsStayText) {
    // Each text would leave its own trace if it were taken as markup: the image sets __pwned to 1
    // through its failed load, the script sets it to 2.
    const QString img = "<img src=x onerror=window.__pwned=1>";
    const QString script = "<script>window.__pwned=2</script>";
    QJsonObject stored = pocsagAlarm(2, "1234567", 0, script, img);
    QJsonObject vehicleAlarm = fmsAlarm(1, "62351110", script, "3", img, "0", img);
    m_server.setAlarms(QJsonArray{vehicleAlarm, stored});
    m_server.setVehicles(QJsonArray{vehicle("62351110", script, "3", img, 1, "einsatz")});
    // Only the rest of the demo status is used, since the list of open alarms is replaced right
    // below.
    QJsonObject status = demoStatus(QJsonArray{stored, stored, stored});
    status["offen"] = QJsonArray{QJsonObject{{"id", stored["id"]},
                                             {"zeit", stored["timestamp"]},
                                             {"name", script},
                                             {"text", img},
                                             {"art", "pocsag"}}};
    // toObject() returns a copy, so the changed object has to be put back into the status.
    QJsonObject selfTest = status["selbsttest"].toObject();
    selfTest["warnungen"] = QJsonArray{img};
    status["selbsttest"] = selfTest;
    m_server.setStatus(status);

    // Counts images and scripts without src, the two kinds of element the texts would create. The
    // pages' own scripts all have a src and are left out.
    const QString injected = "[...document.querySelectorAll('img,script:not([src])')].length";
    struct Case {
        const char* path;
        QJsonObject live;  // pushed once the page stands; null: the page has no feed
        QString arrived;   // true once the live one is shown
    };
    const QJsonObject wallLive = pocsagAlarm(0, "1234569", 1, script, img);
    const QJsonObject boardLive = fmsAlarm(0, "62351999", script, "5", img, "0", img);
    const Case cases[] = {
        {"/", wallLive,
         "document.querySelector('#latest').dataset.id === " + js(wallLive["id"].toString())},
        {"/fahrzeuge", boardLive, "document.querySelector('.tile[data-kennung=\"62351999\"]')"},
        {"/verlauf", {}, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Plain navigation instead of open(), because the history page has no feed and open()
        // would wait for one until it failed.
        ASSERT_TRUE(m_browser.navigate(m_server.url(c.path)));
        // The body's text contains the tag literally only if it was inserted as text; parsed as
        // markup, it would be an element and missing from the text.
        ASSERT_TRUE(m_browser.waitFor("document.body.textContent.includes(" + js(img) + ")", 3s));
        EXPECT_TRUE(
            m_browser.waitFor("document.body.textContent.includes(" + js(script) + ")", 1s));
        if (!c.live.isEmpty()) {
            // A push reaches the clients connected at that moment, so one has to be there first.
            ASSERT_TRUE(waitUntil([&] { return m_server.liveClients() > 0; }, 3000));
            m_server.pushAlarm(c.live);
            ASSERT_TRUE(m_browser.waitFor(c.arrived, 1s));
        }
        // An image's onerror would run once its load failed.
        pause(300ms);
        // Both checks are needed: a script element inserted through innerHTML does not run, so the
        // flag alone would miss it, while the count shows it.
        EXPECT_EQ(m_browser.evaluate(injected).toInt(), 0);
        EXPECT_EQ(m_browser.evaluate("typeof window.__pwned").toString(), "undefined");
    }
    // As text, not merely harmless: the wall shows exactly what was sent.
    ASSERT_TRUE(m_browser.navigate(m_server.url("/")));
    ASSERT_TRUE(m_browser.waitFor("document.querySelector('#latest .latest-text')", 3s));
    // Every alarm in the history by now has the script as its name and the image as its text, so
    // it does not matter which of them is the latest.
    EXPECT_EQ(text("#latest .latest-title"), script);
    EXPECT_EQ(text("#latest .latest-text"), img);
    EXPECT_EQ(text("#open-list .open-name"), script);
    expectNoPageErrors();
}

// The program ends and comes back: the wall reconnects by itself and asks for what came after
// its last alarm, so that the alarm sent meanwhile is on the wall too.
TEST_F(WebPages, WallResumesAfterTheLastAlarmWhenTheFeedComesBack) {
    m_server.setAlarms(demoAlarms());
    open("/");
    // The first argument is the alarm's age. 0.2 here and 0.1 for the missed alarm make the missed
    // one newer, so it has to take the top place later.
    const QJsonObject seen = zveiAlarm(0.2, "21510", "FF Musterstadt Vollalarm", "mit Weckton");
    m_server.pushAlarm(seen);
    ASSERT_TRUE(m_browser.waitFor(
        "document.querySelector('#latest').dataset.id === " + js(seen["id"].toString()), 1s));

    // Taken before the connections are dropped, so that even a quick reconnect counts as a new
    // request.
    const int before = m_server.liveRequests().size();
    m_server.dropLiveClients();
    ASSERT_TRUE(m_browser.waitFor("document.querySelector('#connection.bad')", 2s));
    EXPECT_TRUE(text("#connection").startsWith("Keine Verbindung zum Programm"));
    const QJsonObject missed =
        pocsagAlarm(0.1, "1234567", 3, "Vollalarm FF Musterstadt", "B2 Kaminbrand");
    // Goes into the history without being sent, so it can reach the wall only if the page asks for
    // it.
    m_server.storeAlarm(missed);

    ASSERT_TRUE(waitUntil([&] { return m_server.liveRequests().size() > before; }, 5000))
        << "the page did not come back";
    // The feed's address carries the id of the last alarm the page has seen in `nach`; the server
    // answers with what came after it.
    const QUrlQuery resumed(m_server.liveRequests().last());
    EXPECT_EQ(resumed.queryItemValue("nach"), seen["id"].toString());
    ASSERT_TRUE(m_browser.waitFor(
        "document.querySelector('#latest').dataset.id === " + js(missed["id"].toString()), 2s));
    EXPECT_TRUE(m_browser.waitFor("document.querySelector('#connection.ok')", 2s));
    // Resuming must not list the alarm again that the page already had; a repeated one would make
    // this 2.
    EXPECT_EQ(m_browser
                  .evaluate("document.querySelectorAll('#recent tr[data-id=" +
                            js(seen["id"].toString()) + "]').length")
                  .toInt(),
              1);
}

// The network goes away without a close ever reaching the page: the page notices that the
// program no longer answers and starts its feed anew, again after its last alarm.
TEST_F(WebPages, WallStartsTheFeedAnewWhenTheProgramStopsAnswering) {
    // Runs in every document loaded from now on, ahead of the page's own scripts, so it has to be
    // registered before open(). The short interval lets the page notice the silence within the 3
    // seconds allowed below.
    m_browser.command("Page.addScriptToEvaluateOnNewDocument",
                      {{"source", "window.lwLiveCheckMs = 200;"}});
    m_server.setAlarms(demoAlarms());
    open("/");
    const QJsonObject seen = fmsAlarm(0, "62351110", "HLF 20 Musterstadt", "4", "Am Einsatzort");
    m_server.pushAlarm(seen);
    ASSERT_TRUE(m_browser.waitFor(
        "document.querySelector('#latest').dataset.id === " + js(seen["id"].toString()), 1s));
    const int before = m_server.liveRequests().size();
    // The live connection stays open and only /api/status fails, so the page gets no close event
    // and has to find out by asking.
    m_server.setStatusAnswers(false);
    ASSERT_TRUE(waitUntil([&] { return m_server.liveRequests().size() > before; }, 3000));
    m_server.setStatusAnswers(true);
    // The first connection after the failure, not the last: the page may start its feed more than
    // once while the status goes unanswered.
    EXPECT_EQ(QUrlQuery(m_server.liveRequests()[before]).queryItemValue("nach"),
              seen["id"].toString());
    EXPECT_TRUE(m_browser.waitFor("document.querySelector('#connection.ok')", 3s));
}

// No alarm is pushed here, so the new digit can come only from the page reading the board again
// once its feed is back.
TEST_F(WebPages, VehicleBoardReadsTheBoardAgainAfterReconnect) {
    m_server.setVehicles(demoVehicles());
    open("/fahrzeuge");
    const int before = m_server.vehicleRequests();
    QJsonArray changed = demoVehicles();
    changed[4] = vehicle("62351560", "ELW 1", "4", "Am Einsatzort", 0, "einsatz");
    // Has to stand before the drop, or the page could reconnect and read the old board.
    m_server.setVehicles(changed);
    m_server.dropLiveClients();
    ASSERT_TRUE(
        m_browser.waitFor("document.querySelector('.tile[data-kennung=\"62351560\"] "
                          ".tile-digit').textContent === '4'",
                          5s));
    EXPECT_GT(m_server.vehicleRequests(), before);
}

TEST_F(WebPages, HistoryPassesTheFiltersAndPagesBackInTime) {
    QJsonArray many;
    // Newest first, as setAlarms() expects, each 0.5 older than the one before. 230 alarms give
    // two full pages of 100 and a last one of 30.
    for (int i = 0; i < 230; ++i) {
        many.append(
            fmsAlarm(i * 0.5, "62351110", "HLF 20 Musterstadt", "2", "Einsatzbereit auf Wache"));
    }
    m_server.setAlarms(many);
    ASSERT_TRUE(m_browser.navigate(m_server.url("/verlauf")));
    ASSERT_TRUE(m_browser.waitFor("document.querySelectorAll('#rows tr').length === 100", 3s));
    m_browser.evaluate("document.getElementById('more').click()");
    ASSERT_TRUE(m_browser.waitFor("document.querySelectorAll('#rows tr').length === 200", 3s));
    // The next page is asked for by time: `bis` is the timestamp of the oldest row shown so far,
    // which is index 99 after the first 100.
    const QUrlQuery second = m_server.alarmQueries().last();
    EXPECT_EQ(second.queryItemValue("bis", QUrl::FullyDecoded),
              many[99].toObject()["timestamp"].toString());
    m_browser.evaluate("document.getElementById('more').click()");
    ASSERT_TRUE(m_browser.waitFor("document.querySelectorAll('#rows tr').length === 230", 3s));
    EXPECT_TRUE(m_browser.waitFor("document.getElementById('more').hidden", 2s));
    // The row count alone could hide an alarm shown twice at a page border in place of another;
    // 230 different ids rule that out.
    EXPECT_EQ(
        m_browser
            .evaluate(
                "new Set([...document.querySelectorAll('#rows tr')].map(r => r.dataset.id)).size")
            .toInt(),
        230);

    m_browser.evaluate(
        "document.getElementById('von').value = '2026-12-14T08:00:00';"
        "document.getElementById('art').value = 'fms';"
        "document.getElementById('kennung').value = '6235' + '?'.repeat(4);"
        "document.getElementById('suche').value = 'brand hauptstraße';"
        "document.getElementById('search').click()");
    // The paging requests had no `kennung`, so its presence marks the query of the new search. The
    // list already holds those requests, so last() is valid here.
    ASSERT_TRUE(
        waitUntil([&] { return m_server.alarmQueries().last().hasQueryItem("kennung"); }, 3000));
    const QUrlQuery filtered = m_server.alarmQueries().last();
    // The field holds local time without a zone; the page adds the offset, +01:00 for Berlin in
    // winter. Decoding fully is needed because characters such as the plus sign may be
    // percent-encoded in the query.
    EXPECT_EQ(filtered.queryItemValue("von", QUrl::FullyDecoded), "2026-12-14T08:00:00+01:00");
    EXPECT_EQ(filtered.queryItemValue("art"), "fms");
    // 0x3f is the question mark, so the expected value is 6235 followed by four of them: wildcards
    // must reach the server unchanged.
    EXPECT_EQ(filtered.queryItemValue("kennung", QUrl::FullyDecoded),
              "6235" + QString(4, QChar(0x3f)));
    EXPECT_EQ(filtered.queryItemValue("suche", QUrl::FullyDecoded), "brand hauptstraße");
    EXPECT_EQ(filtered.queryItemValue("max"), "100");
    // A new search starts at the newest alarm again; a `bis` left over from paging would cut off
    // the results.
    EXPECT_FALSE(filtered.hasQueryItem("bis"));
    expectNoPageErrors();
}

// The browser's CSV is the program's: each field as csvField writes it.
TEST_F(WebPages, CsvFieldsMatchTheProgramsExport) {
    ASSERT_TRUE(m_browser.navigate(m_server.url("/verlauf")));
    // Covers an empty field, leading formula characters, separators, quotes, line breaks and
    // umlauts, as well as near misses such as a formula sign after a space or in the middle. No
    // results are listed: the browser's function is compared with csvField() itself.
    const char* const fields[] = {
        "",
        "Brand",
        "=HYPERLINK(\"x\")",
        "+49 171",
        "-1",
        "@SUMME(A1)",
        "a;b",
        "er sagte \"ja\"",
        "zwei\r\nZeilen",
        "=a;b",
        " =nicht vorn",
        "Müller",
        "'schon",
        "1+1",
        "\n=neu",
    };
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        const QString inBrowser =
            m_browser.evaluate("LWHistory.csvField(" + js(QString::fromUtf8(field)) + ")")
                .toString();
        EXPECT_EQ(inBrowser.toStdString(), lw::csvField(field));
    }
}

// Compares a whole exported text, byte for byte, with columns, row order and escaping. The
// timestamps are fixed so that the expected times can be written out.
TEST_F(WebPages, CsvExportHasTheProgramsColumns) {
    QJsonObject fms = fmsAlarm(1, "62351110", "HLF 20", "3", "Einsatz übernommen");
    fms["timestamp"] = "2026-12-14T08:15:00+01:00";
    QJsonObject pager = pocsagAlarm(2, "1234567", 3, "Vollalarm", "=cmd|' /C calc'!A0");
    pager["timestamp"] = "2026-12-14T08:14:00+01:00";
    QJsonObject noSub = pocsagAlarm(3, "1234568", 5, "", "Text; mit \"Zeichen\"");
    noSub["timestamp"] = "2026-12-14T08:13:00+01:00";
    m_server.setAlarms(QJsonArray{fms, pager, noSub});
    ASSERT_TRUE(m_browser.navigate(m_server.url("/verlauf")));
    ASSERT_TRUE(m_browser.waitFor("document.querySelectorAll('#rows tr').length === 3", 3s));
    // Fetches until the pager is done, then turns the newest-first rows round, so 08:13 comes
    // first in the export. slice() copies them, since reverse() would otherwise reorder the
    // pager's own array.
    const QString csv = m_browser
                            .evaluate(
                                "(async () => { const p = new LWHistory.Pager({}, 500);"
                                " while (!p.done) await p.next(); return "
                                "LWHistory.csv(p.rows.slice().reverse()); })()")
                            .toString();
    // The text starts with a byte order mark. Sub-address 5 adds no letter, so 1234568 stands
    // alone; the text with a semicolon and quotes is enclosed and its quotes doubled; the one
    // starting with = gets an apostrophe in front but no quotes.
    const QString expected =
        QChar(0xFEFF) + QString("id;zeit;art;kennung;name;status;text\r\n") +
        noSub["id"].toString() +
        ";14.12.2026 08:13:00;pocsag;1234568;;;\"Text; mit \"\"Zeichen\"\"\"\r\n" +
        pager["id"].toString() +
        ";14.12.2026 08:14:00;pocsag;1234567D;Vollalarm;;'=cmd|' /C calc'!A0\r\n" +
        fms["id"].toString() + ";14.12.2026 08:15:00;fms;62351110;HLF 20;Einsatz übernommen;\r\n";
    EXPECT_EQ(csv.toStdString(), expected.toStdString());
}

// The pictures of the README, at the wall's and a phone's size; on the phone nothing may be
// wider than the screen. LW_SCREENSHOT_DIR: where to write them (else only checked).
TEST_F(WebPages, ScreenshotsAtWallAndPhoneSize) {
    const QJsonArray alarms = demoAlarms();
    m_server.setAlarms(alarms);
    m_server.setStatus(demoStatus(alarms));
    m_server.setVehicles(demoVehicles());
    // Empty when the variable is not set; then the pages are still loaded, measured and captured,
    // but nothing is written.
    const QString dir = qEnvironmentVariable("LW_SCREENSHOT_DIR");
    struct Shot {
        const char* path;
        int width;
        int height;
        bool phone;
        const char* file;  // nullptr: checked only
    };
    for (const Shot s : {Shot{"/", 1920, 1080, false, "web-wall.png"},
                         Shot{"/", 390, 844, true, "web-wall-phone.png"},
                         Shot{"/fahrzeuge", 1920, 1080, false, "web-vehicles.png"},
                         Shot{"/fahrzeuge", 390, 844, true, "web-vehicles-phone.png"},
                         Shot{"/verlauf", 1920, 1080, false, "web-history.png"},
                         Shot{"/verlauf", 390, 844, true, nullptr}}) {
        SCOPED_TRACE(std::string(s.path) + " " + std::to_string(s.width));
        // A still picture: the call request shown at its bright phase.
        m_browser.command("Emulation.setEmulatedMedia",
                          {{"features", QJsonArray{QJsonObject{{"name", "prefers-reduced-motion"},
                                                               {"value", "reduce"}}}}});
        m_browser.setViewport(s.width, s.height, s.phone, s.phone ? 2.0 : 1.0);
        // The history page opens no live feed, so its rows are awaited instead of calling open().
        if (QString(s.path) == "/verlauf") {
            ASSERT_TRUE(m_browser.navigate(m_server.url(s.path)));
            ASSERT_TRUE(m_browser.waitFor("document.querySelectorAll('#rows tr').length > 0", 3s));
        } else {
            open(s.path);
        }
        pause(300ms);
        // scrollWidth grows beyond the viewport as soon as something sticks out: on the phone it
        // is 390 while everything fits, and a table 500 wide would fail here.
        EXPECT_LE(m_browser.evaluate("document.documentElement.scrollWidth").toInt(), s.width);
        const QByteArray png = m_browser.screenshot();
        ASSERT_TRUE(png.startsWith("\x89PNG"));
        // The phone view of the history has no file name, so it is checked but never saved.
        if (!dir.isEmpty() && s.file != nullptr) {
            QFile file(QDir(dir).filePath(s.file));
            // Opening for writing replaces an older picture of the same name but does not create
            // the directory, which has to exist already.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(png);
        }
    }
    expectNoPageErrors();
}

}  // namespace
}  // namespace lw::test
