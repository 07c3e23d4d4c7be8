/*
 * Plays the web server for page tests: it serves the real page contents, answers the API from JSON
 * held in memory and records what the pages ask for. Plain requests reach answer() through the
 * missing handler, and POSTs go on to post(). Live connections pass the one route unanswered and
 * arrive in onLiveClient(), which keeps them in m_live for sendAll(). The alarm list is held
 * newest first, and both the "nach" filter and the replay to a returning page depend on that
 * order.
 */
#include "fake_leitwerk_server.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <algorithm>
#include <stdexcept>

#include "web/pages/web_pages.h"

namespace lw::test {

namespace {

QHttpServerResponse json(const QJsonDocument& document, QHttpServerResponse::StatusCode code =
                                                            QHttpServerResponse::StatusCode::Ok) {
    return QHttpServerResponse("application/json", document.toJson(QJsonDocument::Compact), code);
}

// Text that is not an ISO date gives an invalid QDateTime. Valid ones compare as moments, so
// different UTC offsets do not matter.
QDateTime timeOf(const QJsonValue& value) {
    return QDateTime::fromString(value.toString(), Qt::ISODate);
}

}  // namespace

FakeLeitwerkServer::FakeLeitwerkServer() {
    // Drawn before the server listens, so the first request already meets a valid token.
    rotateCsrf();
    m_status = QJsonObject{{"phase", "connected"},
                           {"server", "127.0.0.1:9300"},
                           {"ersatzserver", false},
                           {"selbsttest", QJsonObject{{"ok", true}, {"warnungen", QJsonArray()}}},
                           {"offen", QJsonArray()},
                           {"version", "1.1.0"}};
    // Takes the requests that match no route, which is all but /api/live. The headers are added
    // after answer() has returned, so error answers carry them too. The policy keeps pages to
    // their own origin and blocks inline scripts; no-store makes a reload ask the server again.
    m_server.setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            QHttpServerResponse response = answer(request);
            response.setHeader("Content-Security-Policy", "default-src 'self'");
            response.setHeader("Cache-Control", "no-store");
            response.write(std::move(responder));
        });
    // Qt hands a connection to the WebSocket side only when a route took the request and
    // wrote nothing back.
    m_server.route(
        "/api/live", [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            if (request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) != 0) {
                responder.write(QHttpServerResponder::StatusCode::BadRequest);
            }
        });
    QObject::connect(&m_server, &QAbstractHttpServer::newWebSocketConnection, &m_server,
                     [this] { onLiveClient(); });
    // Port 0 lets the system choose a free port, so servers running side by side do not collide.
    // listen() returns the chosen port, or 0 on failure.
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
    if (m_port == 0) {
        throw std::runtime_error("the fake web server cannot listen on 127.0.0.1");
    }
}

// The signals are cut first: abort() would otherwise run the disconnected handler, which erases
// from m_live while this loop walks it.
FakeLeitwerkServer::~FakeLeitwerkServer() {
    for (auto& socket : m_live) {
        socket->disconnect();
        socket->abort();
    }
}

// The old token is void at once; a page has to fetch /api/sitzung again before its next POST is
// accepted.
void FakeLeitwerkServer::rotateCsrf() {
    m_csrf = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// The path goes in last, so a percent escape in it, such as %20, is not taken for a placeholder.
QString FakeLeitwerkServer::url(const QString& path) const {
    return QString("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QHttpServerResponse FakeLeitwerkServer::answer(const QHttpServerRequest& request) {
    const QString path = request.url().path();
    if (request.method() == QHttpServerRequest::Method::Post) {
        return post(request, path);
    }
    if (request.method() != QHttpServerRequest::Method::Get) {
        return QHttpServerResponse(QHttpServerResponse::StatusCode::MethodNotAllowed);
    }
    if (path == "/api/alarme") {
        // Recorded before filtering, so a test can check the query a page sent even when no alarm
        // matches.
        m_alarmQueries << request.query();
        return json(QJsonDocument(alarmsFor(request.query())));
    }
    if (path == "/api/fahrzeuge") {
        ++m_vehicleRequests;
        return json(QJsonDocument(m_vehicles));
    }
    if (path == "/api/status") {
        // Lets a test play a server that is reachable but cannot give its status.
        if (!m_statusAnswers) {
            return QHttpServerResponse(QHttpServerResponse::StatusCode::ServiceUnavailable);
        }
        return json(QJsonDocument(m_status));
    }
    if (path == "/api/sitzung") {
        return json(QJsonDocument(QJsonObject{{"csrf", QString::fromLatin1(m_csrf)}}));
    }
    // A page needs both its entry, for the content type, and its content; if either is missing,
    // the answer is 404.
    if (const std::optional<WebPage> page = webPage(path)) {
        if (const std::optional<QByteArray> content = webPageContent(path)) {
            return QHttpServerResponse(page->contentType, *content);
        }
    }
    return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
}

QHttpServerResponse FakeLeitwerkServer::post(const QHttpServerRequest& request,
                                             const QString& path) {
    // A missing header reads as empty and does not match, since rotateCsrf() sets a token of at
    // least one digit.
    const QByteArray csrf = request.value("X-Leitwerk-CSRF");
    const bool allowed = csrf == m_csrf;
    static const QString prefix = "/api/alarme/";
    static const QString suffix = "/quittieren";
    if (path.startsWith(prefix) && path.endsWith(suffix)) {
        // Cuts the id out between prefix and suffix: in "/api/alarme/abc/quittieren", 26
        // characters long, it starts at 12 and has 26 - 12 - 11 = 3 characters, "abc".
        const QString id = path.mid(prefix.size(), path.size() - prefix.size() - suffix.size());
        // Noted together with the token sent and before the check, so refused attempts are visible
        // to tests too. Probe alarms below are counted after the check.
        m_acknowledgements.push_back({id, csrf});
        if (!allowed) {
            return QHttpServerResponse(QHttpServerResponse::StatusCode::Forbidden);
        }
        QJsonArray open;
        // The open list is rebuilt without this id. An id that is not in it changes nothing, and
        // the message and the ok still go out.
        for (const QJsonValue& o : m_status["offen"].toArray()) {
            if (o["id"].toString() != id) {
                open.append(o);
            }
        }
        m_status["offen"] = open;
        sendAll({{"typ", "quittiert"},
                 {"id", id},
                 {"von", "Browser"},
                 {"zeit", QDateTime::currentDateTime().toString(Qt::ISODate)}});
        return json(QJsonDocument(QJsonObject{{"ok", true}}));
    }
    if (path == "/api/probealarm") {
        if (!allowed) {
            return QHttpServerResponse(QHttpServerResponse::StatusCode::Forbidden);
        }
        ++m_probeAlarms;
        return json(QJsonDocument(QJsonObject{{"ok", true}}));
    }
    return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
}

// The filters the pages send, as far as tests need them: art, bis (inclusive), nach (newer
// than that id) and max.
QJsonArray FakeLeitwerkServer::alarmsFor(const QUrlQuery& query) const {
    // Fully decoded, because the plus sign of an offset such as +01:00 can arrive as %2B and the
    // date would then not parse.
    const QString art = query.queryItemValue("art", QUrl::FullyDecoded);
    const QString bisText = query.queryItemValue("bis", QUrl::FullyDecoded);
    const QDateTime bis =
        bisText.isEmpty() ? QDateTime() : QDateTime::fromString(bisText, Qt::ISODate);
    const QString nach = query.queryItemValue("nach", QUrl::FullyDecoded);
    // Stays false when max is missing or not a number, and then there is no limit.
    bool ok = false;
    const int max = query.queryItemValue("max").toInt(&ok);
    QJsonArray out;
    for (const QJsonValue& a : m_alarms) {
        // What stands before this id is newer, so the walk ends here. The test comes before the
        // art filter, so it also works when that alarm is of another kind. An id not in the list
        // ends nothing.
        if (!nach.isEmpty() && a["id"].toString() == nach) {
            break;
        }
        if ((!art.isEmpty() && a["type"].toString() != art) ||
            (bis.isValid() && timeOf(a["timestamp"]) > bis)) {
            continue;
        }
        // Counts matches, not entries looked at: art=fms and max=2 on demoAlarms() give the alarms
        // of 4 and 9 minutes ago. A max of 0 gives an empty list.
        if (ok && out.size() >= max) {
            break;
        }
        out.append(a);
    }
    return out;
}

void FakeLeitwerkServer::onLiveClient() {
    // Takes all waiting connections, so it does not rely on one signal for each.
    while (m_server.hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = m_server.nextPendingWebSocketConnection();
        const QUrl requested = socket->requestUrl();
        m_liveRequests << requested;
        if (requested.path() != "/api/live") {
            socket->close();
            continue;
        }
        // Resume: what came after the page's last alarm, oldest first.
        const QString nach = QUrlQuery(requested).queryItemValue("nach", QUrl::FullyDecoded);
        if (!nach.isEmpty()) {
            // Prepending turns the order round: with C, B, A stored and A as the page's last
            // alarm, B is sent first, then C. An id not in the list replays everything stored.
            QJsonArray missed;
            for (const QJsonValue& a : m_alarms) {
                if (a["id"].toString() == nach) {
                    break;
                }
                missed.prepend(a);
            }
            for (const QJsonValue& a : missed) {
                socket->sendTextMessage(
                    QString::fromUtf8(QJsonDocument(QJsonObject{{"typ", "alarm"}, {"alarm", a}})
                                          .toJson(QJsonDocument::Compact)));
            }
        }
        // Still valid after the move into m_live below, because the object itself stays where it
        // is. The handler uses it to find its entry.
        QWebSocket* raw = socket.get();
        // Released, not deleted, inside its own signal.
        QObject::connect(raw, &QWebSocket::disconnected, raw, [this, raw] {
            const auto it = std::find_if(m_live.begin(), m_live.end(),
                                         [raw](const auto& s) { return s.get() == raw; });
            if (it != m_live.end()) {
                static_cast<void>(it->release());
                m_live.erase(it);
            }
            raw->deleteLater();
        });
        // Joins the list after the replay, so missed alarms reach the page ahead of later
        // broadcasts.
        m_live.push_back(std::move(socket));
    }
}

void FakeLeitwerkServer::sendAll(const QJsonObject& message) {
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    for (auto& socket : m_live) {
        // A socket that is closing can still be in m_live until its disconnected signal has run.
        if (socket->state() == QAbstractSocket::ConnectedState) {
            socket->sendTextMessage(text);
        }
    }
}

// The alarm goes to the front without sorting, so push alarms in order of time. It is stored
// before it is sent, so a page that asks for the list on this message finds it there. The open
// alarms in the status are left alone.
void FakeLeitwerkServer::pushAlarm(const QJsonObject& alarm) {
    m_alarms.prepend(alarm);
    sendAll({{"typ", "alarm"}, {"alarm", alarm}});
}

// Connected pages hear nothing of this until pushStatus(); a request to /api/status sees it at
// once.
void FakeLeitwerkServer::setStatus(const QJsonObject& status) {
    m_status = status;
}

void FakeLeitwerkServer::pushStatus() {
    // A copy, so that "typ" does not end up in the answers of /api/status.
    QJsonObject message = m_status;
    message["typ"] = "status";
    sendAll(message);
}

void FakeLeitwerkServer::dropLiveClients() {
    // abort() runs the disconnected handler, which erases from m_live, so the loop below walks a
    // separate list of pointers. The handler puts off deleting the sockets, so the pointers hold
    // until the loop is done.
    std::vector<QWebSocket*> sockets;
    for (auto& socket : m_live) {
        sockets.push_back(socket.get());
    }
    for (QWebSocket* socket : sockets) {
        socket->abort();
    }
}

int FakeLeitwerkServer::liveClients() const {
    return static_cast<int>(std::count_if(m_live.begin(), m_live.end(), [](const auto& s) {
        return s->state() == QAbstractSocket::ConnectedState;
    }));
}

}  // namespace lw::test
