// The web server on a loopback port, asked by a real HTTP and WebSocket client: who may, what
// every answer carries, the bounds of a request, and each endpoint against a store the writer
// filled.
#include "web/web_api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>
#include <atomic>
#include <memory>

#include "../store/store_fixture.h"
#include "alarms/alarm_id.h"
#include "fake_backend.h"
#include "store/history_writer.h"
#include "web_client.h"

namespace lw {
namespace {

using test::WebAnswer;
using test::WebClient;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs a WebApi in the test's own process and asks it over loopback through HTTP, raw TCP and
// WebSocket clients. The history comes from a folder filled once for the fixture's tests, while
// status, vehicles, acknowledgements and probes go to a FakeBackend that records what reached it.
// Server and clients work through events, so tests wait for a condition instead of checking
// straight after a call. Access is checked in layers: host name or origin, token or session, then
// the CSRF value for requests that change something.
constexpr const char* kToken = "ein-langer-geheimer-token-42";

// Text without a zone is read as local time, so an id made from this value stands for the same
// moment as the alarm's written stamp.
std::int64_t localMs(const std::string& text) {
    return QDateTime::fromString(QString::fromStdString(text), "dd.MM.yyyy hh:mm:ss")
        .toMSecsSinceEpoch();
}

// A body that is no JSON array gives an empty array, so a wrong answer shows as a failed
// comparison and not as a crash.
QJsonArray array(const WebAnswer& answer) {
    return QJsonDocument::fromJson(answer.body).array();
}

// A missing field of the object reads as an empty string, which is why tests for an error text
// check that it is not empty.
QJsonObject object(const WebAnswer& answer) {
    return QJsonDocument::fromJson(answer.body).object();
}

// Keeps the order of the answer, so comparing the result also checks the sorting.
std::vector<std::string> idsOf(const QJsonArray& alarms) {
    std::vector<std::string> ids;
    for (const QJsonValue& alarm : alarms) {
        ids.push_back(alarm.toObject().value("id").toString().toStdString());
    }
    return ids;
}

// Six alarms a second apart, their ids from the same times: z0 z1 f2 p3 z4 p5.
class WebApiTest : public ::testing::Test {
  protected:
    // Runs once before the first test of the fixture. The writer is local and is gone before any
    // test reads the folder; the tests share the stored alarms and must not change them.
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        s_ids = new std::vector<std::string>;
        HistoryWriter::Options options;
        options.folder = s_dir->path().toStdString();
        HistoryWriter writer(options);
        AlarmIdSource ids;
        for (int i = 0; i < 6; ++i) {
            const Stamp stamp{"03.01.2027", "08:00:0" + std::to_string(i)};
            // For i = 3 the stamp is 03.01.2027 08:00:03, and the id is made from that same
            // moment, so filters by time and by id agree on the order.
            const std::string id = ids.next(localMs(stamp.date + " " + stamp.time), 7u + i);
            s_ids->push_back(id);
            // Alarm 2 is FMS, 3 and 5 are POCSAG, and 0, 1 and 4 are ZVEI with the codes 12340,
            // 12341 and 12344. The POCSAG code 1234567 starts with 1234 as well, so a search for
            // 1234* needs the kind to tell them apart.
            if (i == 2) {
                writer.alarm(test::fms("6235abcd", '3', '0', stamp, id));
            } else if (i == 3 || i == 5) {
                AlarmEvent alarm = test::pocsag("1234567", '1', "", stamp, id);
                // The literal is split because a hex escape takes every hex digit that follows:
                // written in one piece, the e would become part of the escape. The byte DF is the
                // sharp s in Windows-1252.
                alarm.text = i == 3 ? "Brand in der Hauptstra\xDF"
                                      "e"
                                    : "Wasser im Keller";
                writer.alarm(alarm);
            } else {
                writer.alarm(test::zvei("1234" + std::to_string(i), stamp, id));
            }
        }
    }
    // Deleting the QTemporaryDir also removes the folder with the stored alarms.
    static void TearDownTestSuite() {
        delete s_dir;
        delete s_ids;
    }

    // The server on a free loopback port.
    std::unique_ptr<WebApi> serve(const std::string& token = {}, WebLimits limits = {}) {
        WebOptions options;
        // Port 0 lets the system choose a free port, so clients must ask api->port() for the real
        // one.
        options.port = 0;
        options.token = token;
        // The server refers to m_backend. Tests hold it in a local variable, so it is gone before
        // the fixture's members are destroyed.
        auto api = std::make_unique<WebApi>(options, m_backend, limits);
        const Result<> started = api->start();
        EXPECT_TRUE(started) << (started ? "" : started.error());
        return api;
    }
    // 0 is the oldest of the six alarms and 5 the newest.
    static const std::string& id(int i) { return (*s_ids)[static_cast<std::size_t>(i)]; }

    static QTemporaryDir* s_dir;
    static std::vector<std::string>* s_ids;
    // Made anew for each test, so recorded probes and acknowledgements start empty. It reads s_dir
    // while the fixture is constructed, which works because the suite's set-up has run by then.
    test::FakeBackend m_backend{s_dir->path().toStdString()};
};

QTemporaryDir* WebApiTest::s_dir = nullptr;
std::vector<std::string>* WebApiTest::s_ids = nullptr;

// Refusals must carry the same headers as good answers, so the table mixes 200 with 400, 403 and
// 404.
TEST_F(WebApiTest, EveryAnswerCarriesTheSecurityHeaders) {
    auto api = serve();
    WebClient client(api->port());
    struct Case {
        const char* name;
        WebAnswer answer;
        int status;
    };
    // All requests are made while the table is filled; the loop below just compares. The last one
    // shows that a server without a token still wants a CSRF value for a POST.
    const Case cases[] = {
        {"status", client.get("/api/status"), 200},
        {"alarms", client.get("/api/alarme"), 200},
        {"bad parameter", client.get("/api/alarme?max=0"), 400},
        {"unknown path", client.get("/gibt/es/nicht"), 404},
        {"live feed without upgrade", client.get("/api/live"), 400},
        {"no csrf", client.post("/api/probealarm"), 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.answer.status, c.status);
        EXPECT_EQ(c.answer.header("Content-Type"), "application/json; charset=utf-8");
        EXPECT_THAT(c.answer.header("Content-Security-Policy").toStdString(),
                    HasSubstr("default-src 'self'"));
        EXPECT_EQ(c.answer.header("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(c.answer.header("Referrer-Policy"), "no-referrer");
        EXPECT_EQ(c.answer.header("X-Frame-Options"), "DENY");
        EXPECT_EQ(c.answer.header("Cache-Control"), "no-store");
    }
}

TEST_F(WebApiTest, OpenOnLoopbackWithoutTokenButOnlyUnderALoopbackHostName) {
    auto api = serve();
    WebClient client(api->port());
    EXPECT_EQ(client.get("/api/status").status, 200);
    // A foreign name resolved to 127.0.0.1 by its owner must not reach the API.
    EXPECT_EQ(client.get("/api/status", {{"Host", "boese.example:80"}}).status, 403);
    // The name alone passes although the server's port is missing from the header.
    EXPECT_EQ(client.get("/api/status", {{"Host", "localhost"}}).status, 200);
}

// webStartRefusal returns an empty text when the server may start and the reason otherwise. The
// pair of 19 and 20 characters marks the shortest token accepted beyond loopback. A host name is
// refused even with a long enough token, since an address is expected.
TEST(WebStartTest, RefusesAnAddressBeyondLoopbackWithoutALongToken) {
    struct Case {
        const char* name;
        const char* address;
        const char* token;
        bool starts;
    };
    const Case cases[] = {
        {"loopback, no token", "127.0.0.1", "", true},
        {"loopback v6, no token", "::1", "", true},
        {"all addresses, no token", "0.0.0.0", "", false},
        {"all addresses, 19 characters", "0.0.0.0", "1234567890123456789", false},
        {"all addresses, 20 characters", "0.0.0.0", "12345678901234567890", true},
        {"not an address", "wache.local", "12345678901234567890", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebOptions options;
        options.address = c.address;
        options.token = c.token;
        const std::string refusal = webStartRefusal(options);
        EXPECT_EQ(refusal.empty(), c.starts) << refusal;
        if (!c.starts) {
            EXPECT_THAT(refusal, HasSubstr("Web-Server startet nicht"));
            // Every string contains the empty one, so without this condition the check would fail
            // for the cases that have no token.
            if (*c.token != '\0') {
                EXPECT_THAT(refusal, Not(HasSubstr(c.token)));  // a secret
            }
        }
    }
    // start() applies the same rule by itself: the token has 4 characters, so it returns an error
    // and the port stays 0.
    WebOptions wide;
    wide.address = "0.0.0.0";
    wide.token = "kurz";
    test::FakeBackend backend("/nonexistent");
    WebApi api(wide, backend);
    const Result<> started = api.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(api.port(), 0);
}

TEST_F(WebApiTest, WithATokenEveryRequestShowsIt) {
    auto api = serve(kToken);
    WebClient client(api->port());
    EXPECT_EQ(client.get("/api/status").status, 401);
    EXPECT_EQ(client.get("/api/status", {{"Authorization", "Bearer falsch"}}).status, 401);
    const WebAnswer right =
        client.get("/api/status", {{"Authorization", QByteArray("Bearer ") + kToken}});
    EXPECT_EQ(right.status, 200);
    EXPECT_EQ(object(right).value("phase").toString(), "verbunden");
    // Bearer requests need no CSRF header: a page of another site cannot send the token.
    EXPECT_EQ(
        client.post("/api/probealarm", {{"Authorization", QByteArray("Bearer ") + kToken}}).status,
        200);
}

// Follows a browser's way in: the token in the URL is answered by a redirect to the same path
// without it, other parameters are kept, and a cookie stands for the token from then on. The
// cookie must not contain the token.
TEST_F(WebApiTest, TokenInThePageUrlOpensASessionAndLeavesTheUrl) {
    auto api = serve(kToken);
    WebClient client(api->port());
    const WebAnswer login = client.get(QString("/api/status?token=") + kToken + "&ansicht=gross");
    ASSERT_EQ(login.status, 303);
    EXPECT_EQ(login.header("Location"), "/api/status?ansicht=gross");
    const QByteArray cookie = login.header("Set-Cookie");
    EXPECT_THAT(cookie.toStdString(), HasSubstr("HttpOnly"));
    EXPECT_THAT(cookie.toStdString(), HasSubstr("SameSite=Strict"));
    EXPECT_THAT(cookie.toStdString(), Not(HasSubstr(kToken)));
    // Cuts the attributes off at the first semicolon, leaving name=value, the form a Cookie header
    // takes.
    const QByteArray session = cookie.left(cookie.indexOf(';'));
    EXPECT_EQ(client.get("/api/status", {{"Cookie", session}}).status, 200);
    WebClient stranger(api->port());  // without the first client's cookie jar
    EXPECT_EQ(stranger.get("/api/status", {{"Cookie", "lw_sitzung=erraten"}}).status, 401);

    // A state-changing request of a session carries the session's CSRF value.
    EXPECT_EQ(client.post("/api/probealarm", {{"Cookie", session}}).status, 403);
    // The session asks for its own CSRF value here; a request that sends none or a wrong one gets
    // 403.
    const QByteArray csrf = object(client.get("/api/sitzung", {{"Cookie", session}}))
                                .value("csrf")
                                .toString()
                                .toLatin1();
    ASSERT_FALSE(csrf.isEmpty());
    EXPECT_EQ(
        client.post("/api/probealarm", {{"Cookie", session}, {"X-Leitwerk-CSRF", "x"}}).status,
        403);
    const WebAnswer probe =
        client.post("/api/probealarm", {{"Cookie", session}, {"X-Leitwerk-CSRF", csrf}});
    EXPECT_EQ(probe.status, 200);
    EXPECT_EQ(object(probe).value("meldung").toString(), "Probealarm ausgelöst von Web 127.0.0.1");
    // One entry proves that neither of the two refused requests reached the program. The name is
    // built from the client's address.
    EXPECT_THAT(m_backend.probes, ::testing::ElementsAre("Web 127.0.0.1"));
}

TEST_F(WebApiTest, WrongTokensAreSlowedDown) {
    auto api = serve(kToken);
    WebClient client(api->port());
    // Each of the five wrong tokens is still answered with 401; the fifth starts the hold, which
    // the next request meets.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(client.get("/api/status", {{"Authorization", "Bearer falsch"}}).status, 401);
    }
    // Now even the right token waits: guessing costs time.
    const WebAnswer held =
        client.get("/api/status", {{"Authorization", QByteArray("Bearer ") + kToken}});
    EXPECT_EQ(held.status, 429);
    EXPECT_EQ(held.header("Retry-After"), "1");
    EXPECT_FALSE(object(held).value("fehler").toString().isEmpty());
    // Asks again until the token is accepted, which shows that the hold ends by itself.
    EXPECT_TRUE(test::waitFor([&client] {
        return client.get("/api/status", {{"Authorization", QByteArray("Bearer ") + kToken}})
                   .status == 200;
    }));
}

// The connection is closed without an HTTP answer, so the client reports status 0 and a network
// error. The empty probe list shows that the request was not carried out in part.
TEST_F(WebApiTest, AnOversizedRequestIsDropped) {
    auto api = serve();
    WebClient client(api->port());
    const QByteArray huge(100 * 1024, 'x');
    const WebAnswer answer = client.post("/api/probealarm", {}, huge);
    EXPECT_EQ(answer.status, 0);
    EXPECT_NE(answer.error, QNetworkReply::NoError);
    EXPECT_TRUE(m_backend.probes.empty());
    EXPECT_EQ(client.get("/api/status").status, 200);  // the next one is served
}

// The blank line that ends the headers is never sent, so the request stays incomplete and the 300
// ms limit closes the connection. Nothing may be readable afterwards: the server sends no error
// answer either.
TEST_F(WebApiTest, ARequestNotCompleteInTimeIsDropped) {
    WebLimits limits;
    limits.requestMs = 300;
    auto api = serve({}, limits);
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, api->port());
    ASSERT_TRUE(slow.waitForConnected(2000));
    slow.write("GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\n");  // never ends its headers
    EXPECT_TRUE(
        test::waitFor([&slow] { return slow.state() == QAbstractSocket::UnconnectedState; }, 3000));
    EXPECT_EQ(slow.readAll(), QByteArray());
}

TEST_F(WebApiTest, TheConnectionBeyondTheLimitIsRefused) {
    auto api = serve();
    std::vector<std::unique_ptr<QTcpSocket>> open;
    // In steps of 50, the length of the listening socket's queue.
    for (int i = 0; i < 200; ++i) {
        open.push_back(std::make_unique<QTcpSocket>());
        open.back()->connectToHost(QHostAddress::LocalHost, api->port());
        // Waits after each block, for i = 49 until 50 connections are counted, so that the server
        // has taken them before the next block arrives.
        if (i % 50 == 49) {
            ASSERT_TRUE(test::waitFor([&api, i] { return api->connections() == i + 1; }));
        }
    }
    ASSERT_TRUE(test::waitFor([&api] { return api->connections() == 200; })) << api->connections();
    // The system may complete this connection before the server sees it, so the test waits for it
    // to be closed again instead of expecting the connect to fail.
    QTcpSocket extra;
    extra.connectToHost(QHostAddress::LocalHost, api->port());
    EXPECT_TRUE(test::waitFor(
        [&extra] { return extra.state() == QAbstractSocket::UnconnectedState; }, 3000));
    EXPECT_EQ(api->connections(), 200);
    // Gives one place back at once. The count must fall to 199 before the next client connects, or
    // that client could be refused as well.
    open.front()->abort();
    open.erase(open.begin());
    ASSERT_TRUE(test::waitFor([&api] { return api->connections() == 199; }));
    WebClient client(api->port());
    EXPECT_EQ(client.get("/api/status").status, 200);
}

TEST_F(WebApiTest, AlarmsAnswerTheFilterNewestFirst) {
    auto api = serve();
    WebClient client(api->port());
    struct Case {
        const char* name;
        QString query;
        std::vector<int> alarms;
    };
    // Both time bounds include their own second: from 08:00:03 keeps alarm 3, until 08:00:01 keeps
    // alarm 1. Kinds and words ignore case, and words match in any order. With an id and max
    // together the newest are kept: after alarm 1 come 2 to 5, and max=1 leaves 5, not 2.
    const Case cases[] = {
        {"all", "", {5, 4, 3, 2, 1, 0}},
        {"max", "?max=2", {5, 4}},
        {"kind", "?art=pocsag", {5, 3}},
        {"kind fms", "?art=FMS", {2}},
        {"code", "?kennung=1234*&art=zvei", {4, 1, 0}},
        {"words", "?suche=hauptstra%C3%9Fe", {3}},
        {"two words", "?suche=keller%20wasser", {5}},
        {"from", "?von=2027-01-03T08:00:03", {5, 4, 3}},
        {"until", "?bis=2027-01-03T08:00:01", {1, 0}},
        {"after an id", QString("?nach=") + QString::fromStdString(id(3)), {5, 4}},
        {"after an id, max", QString("?max=1&nach=") + QString::fromStdString(id(1)), {5}},
        {"after the newest", QString("?nach=") + QString::fromStdString(id(5)), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WebAnswer answer = client.get("/api/alarme" + c.query);
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        std::vector<std::string> expected;
        for (int i : c.alarms) {
            expected.push_back(id(i));
        }
        EXPECT_EQ(idsOf(array(answer)), expected);
    }
    // Each alarm exactly as the broker gets it.
    const QJsonObject fms = array(client.get("/api/alarme?art=fms")).at(0).toObject();
    // The code was stored as 6235abcd and comes back in capitals.
    EXPECT_EQ(fms.value("type").toString(), "fms");
    EXPECT_EQ(fms.value("fms").toString(), "6235ABCD");
    EXPECT_EQ(fms.value("status").toString(), "3");
}

// Each query breaks one rule, among them a month 13, an unknown parameter, which is refused and
// not ignored, and a code pattern that decodes to ten question marks.
TEST_F(WebApiTest, BadAlarmParametersAnswer400InGerman) {
    auto api = serve();
    WebClient client(api->port());
    const char* const queries[] = {
        "?max=0",    "?max=1001",    "?max=zehn",
        "?art=funk", "?von=gestern", "?bis=2027-13-01",
        "?nach=abc", "?unbekannt=1", "?kennung=%3F%3F%3F%3F%3F%3F%3F%3F%3F%3F"};
    for (const char* query : queries) {
        SCOPED_TRACE(query);
        const WebAnswer answer = client.get(QString("/api/alarme") + query);
        EXPECT_EQ(answer.status, 400);
        EXPECT_FALSE(object(answer).value("fehler").toString().isEmpty());
    }
}

TEST_F(WebApiTest, AcknowledgeNamesTheWebClient) {
    auto api = serve();
    WebClient client(api->port());
    // Acknowledging changes something, so this value is needed even though the server has no
    // token.
    const QByteArray csrf = object(client.get("/api/sitzung")).value("csrf").toString().toLatin1();
    m_backend.openId = id(2);
    const auto ack = [&](const std::string& target) {
        return client.post(QString::fromStdString("/api/alarme/" + target + "/quittieren"),
                           {{"X-Leitwerk-CSRF", csrf}});
    };
    // An id in capitals is accepted, and the backend must receive it in the form it was given out,
    // as the comparison with id(2) below shows.
    QString upper = QString::fromStdString(id(2)).toUpper();
    const WebAnswer done = ack(upper.toStdString());
    EXPECT_EQ(done.status, 200);
    EXPECT_EQ(object(done).value("quittiert").toInt(), 1);
    // Well formed but not open: the backend is asked, acknowledges 0 alarms, and that becomes 404.
    // A malformed id gets 400 instead.
    EXPECT_EQ(ack(id(3)).status, 404);
    EXPECT_EQ(ack("keine-id").status, 400);
    EXPECT_EQ(ack("alle").status, 200);
    ASSERT_EQ(m_backend.acknowledged.size(), 3u);  // the malformed id never reached it
    EXPECT_EQ(m_backend.acknowledged[0], std::make_pair(id(2), std::string("Web 127.0.0.1")));
    EXPECT_EQ(m_backend.acknowledged[2].first, "alle");
}

TEST_F(WebApiTest, VehiclesAndStatusComeFromTheProgram) {
    m_backend.vehiclesBody = QJsonArray{QJsonObject{{"kennung", "6235ABCD"}, {"gruppe", "frei"}}};
    auto api = serve();
    WebClient client(api->port());
    // Both bodies are compared whole, so the server may neither add nor drop a field.
    EXPECT_EQ(array(client.get("/api/fahrzeuge")), m_backend.vehiclesBody);
    EXPECT_EQ(object(client.get("/api/status")), m_backend.statusBody);
}

// Collects each message of a live feed in the order of arrival. The handlers are connected before
// the socket opens, so no early message or refusal is missed. They capture this, so an object must
// stay where it was built.
class LiveClient {
  public:
    LiveClient(quint16 port, const QString& query, const QByteArray& origin = {}) {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            messages.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QObject::connect(&m_socket, &QWebSocket::disconnected, [this] { closed = true; });
        QNetworkRequest request(QUrl("ws://127.0.0.1:" + QString::number(port) + query));
        // Browsers send Origin with a WebSocket request; leaving it empty stands for a client that
        // is not a web page.
        if (!origin.isEmpty()) {
            request.setRawHeader("Origin", origin);
        }
        m_socket.open(request);
    }
    std::vector<std::string> alarmIds() const {
        std::vector<std::string> ids;
        for (const QJsonObject& m : messages) {
            // Acknowledgements and status messages share the feed, so they are skipped here; an
            // alarm lies one level down, under its own key.
            if (m.value("typ") == "alarm") {
                ids.push_back(m.value("alarm").toObject().value("id").toString().toStdString());
            }
        }
        return ids;
    }
    std::vector<QJsonObject> messages;
    bool closed = false;

  private:
    // Declared last and so destroyed first: a signal raised while the socket closes still finds
    // messages and closed alive.
    QWebSocket m_socket;
};

TEST_F(WebApiTest, LiveFeedResumesAfterAnIdThenFollows) {
    auto api = serve();
    LiveClient live(api->port(), QString("/api/live?nach=") + QString::fromStdString(id(3)));
    // The stored alarms must be in before the new events are sent, because the checks below count
    // on positions 0 and 1 being the resumed ones.
    ASSERT_TRUE(test::waitFor([&] { return live.alarmIds().size() == 2; }));
    EXPECT_EQ(live.alarmIds(), (std::vector<std::string>{id(4), id(5)}));  // oldest first
    AlarmEvent fresh = test::zvei("99999", {"03.01.2027", "09:00:00"}, "frisch");
    api->alarm(fresh);
    api->acknowledged(id(5), "Web 127.0.0.1", QDateTime::currentDateTime());
    api->statusChanged();
    // Two resumed alarms and three events make five messages, with the acknowledgement at index 3
    // and the status at index 4.
    ASSERT_TRUE(test::waitFor([&] { return live.messages.size() == 5; }));
    EXPECT_EQ(live.alarmIds().back(), "frisch");
    EXPECT_EQ(live.messages[3].value("typ"), "quittiert");
    EXPECT_EQ(live.messages[3].value("id").toString().toStdString(), id(5));
    EXPECT_EQ(live.messages[3].value("von"), "Web 127.0.0.1");
    EXPECT_EQ(live.messages[4].value("typ"), "status");
    EXPECT_EQ(live.messages[4].value("phase"), "verbunden");
}

TEST_F(WebApiTest, LiveFeedNeedsTheTokenAndForeignPagesAreKeptOut) {
    auto api = serve(kToken);
    LiveClient without(api->port(), "/api/live");
    LiveClient with(api->port(), QString("/api/live?token=") + kToken);
    ASSERT_TRUE(test::waitFor([&] { return without.closed && api->liveClients() == 1; }));
    auto open = serve();
    LiveClient foreign(open->port(), "/api/live", "http://boese.example");
    // The server's own page is recognised by an origin that names its host and port.
    LiveClient own(open->port(), "/api/live",
                   "http://127.0.0.1:" + QByteArray::number(open->port()));
    ASSERT_TRUE(test::waitFor([&] { return foreign.closed && open->liveClients() == 1; }));
    open->alarm(test::zvei("12345", {"03.01.2027", "09:00:00"}, "eins"));
    EXPECT_TRUE(test::waitFor([&] { return own.alarmIds().size() == 1; }));
    // This client hangs on the other server, so an alarm given to the open one must not show up
    // here.
    EXPECT_TRUE(with.alarmIds().empty());
}

// A client that reads nothing: its own thread, blocked. Its messages pile up in the server's
// socket until the bound drops it; the client that reads gets every alarm all the same.
TEST_F(WebApiTest, AClientThatDoesNotReadIsDroppedWithoutHoldingUpTheOthers) {
    auto api = serve();
    QThread stuck;
    QObject inStuck;  // runs calls on that thread
    inStuck.moveToThread(&stuck);
    stuck.start();
    // Touched just by calls that run on the stuck thread, so a plain pointer will do; connected is
    // also read from the test's thread and has to be atomic.
    QWebSocket* slow = nullptr;
    std::atomic<bool> connected = false;
    QMetaObject::invokeMethod(
        &inStuck,
        [&slow, &connected, port = api->port()] {
            slow = new QWebSocket;
            QObject::connect(slow, &QWebSocket::connected, [&connected] { connected = true; });
            slow->open(QUrl("ws://127.0.0.1:" + QString::number(port) + "/api/live"));
        },
        Qt::QueuedConnection);
    // The handshake needs the event loop of the stuck thread, so it must be finished before the
    // next call blocks that loop.
    ASSERT_TRUE(test::waitFor([&] { return connected.load() && api->liveClients() == 1; }));
    std::atomic<bool> release = false;
    QMetaObject::invokeMethod(
        &inStuck,
        [&release] {
            // While this loop runs, the thread handles no socket events, so the client takes
            // nothing in.
            while (!release) {
                QThread::msleep(10);
            }
        },
        Qt::QueuedConnection);
    LiveClient reader(api->port(), "/api/live");
    ASSERT_TRUE(test::waitFor([&] { return api->liveClients() == 2; }));

    AlarmEvent big = test::zvei("12345", {"03.01.2027", "09:00:00"}, "");
    big.raw = std::string(16 * 1024, 'x');
    constexpr int kAlarms = 1000;  // 16 MB: past every buffer of the loopback connection
    for (int i = 0; i < kAlarms; ++i) {
        big.id = "alarm-" + std::to_string(i);
        api->alarm(big);
        // Server and reader live on this thread, so the events handled here let the one send and
        // the other receive. Without it the messages would pile up for the reader too.
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(test::waitFor([&] { return reader.alarmIds().size() == kAlarms; }, 20000))
        << reader.alarmIds().size();
    EXPECT_EQ(api->liveClients(), 1u) << "the stuck client was dropped";
    // Must come before the blocking call below: that call waits for the stuck thread, which
    // handles it only after its loop has ended.
    release = true;
    QMetaObject::invokeMethod(
        &inStuck,
        [&slow, &inStuck, main = QThread::currentThread()] {
            // A socket is deleted on the thread it belongs to, and an object can be moved only
            // from its current thread. inStuck therefore sends itself back here before the thread
            // stops.
            delete slow;
            inStuck.moveToThread(main);
        },
        Qt::BlockingQueuedConnection);
    stuck.quit();
    // A QThread must not be destroyed while it still runs, so its end is awaited before the
    // variable goes out of scope.
    stuck.wait();
}

TEST_F(WebApiTest, HttpsWithThePemFilesAndASecureCookie) {
    QTemporaryDir pem;
    const QString key = pem.filePath("schluessel.pem");
    const QString certificate = pem.filePath("zertifikat.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                              "-out", certificate, "-days", "2", "-subj", "/CN=127.0.0.1"});
    // Without a working openssl program there is no certificate to serve, so the test is skipped
    // and does not fail.
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0) {
        GTEST_SKIP() << "openssl cannot make a certificate here";
    }
    WebOptions options;
    options.token = kToken;
    options.certificate = certificate.toStdString();
    options.key = key.toStdString();
    WebApi api(options, m_backend);
    ASSERT_TRUE(api.start());
    // The second argument makes the client speak HTTPS; the plain request further down leaves it
    // out.
    WebClient client(api.port(), true);
    EXPECT_EQ(client.get("/api/status", {{"Authorization", QByteArray("Bearer ") + kToken}}).status,
              200);
    const WebAnswer login = client.get(QString("/?token=") + kToken);
    EXPECT_EQ(login.status, 303);
    EXPECT_THAT(login.header("Set-Cookie").toStdString(), HasSubstr("; Secure"));
    // Plain HTTP on the same port gets nothing.
    EXPECT_EQ(WebClient(api.port()).get("/api/status").status, 0);

    // Differs from the working options in the key's path alone, so the refusal can be tied to the
    // key and must name it.
    WebOptions broken = options;
    broken.key = pem.filePath("fehlt.pem").toStdString();
    WebApi without(broken, m_backend);
    const Result<> refused = without.start();
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), HasSubstr("Schluessel"));
}

}  // namespace
}  // namespace lw
