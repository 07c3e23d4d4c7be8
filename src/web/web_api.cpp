/*
 * Serves the web pages, the JSON API and the live feed from one Qt HTTP server. start() checks the
 * options, loads the TLS files, sets the routes and then listens. Handlers pass a request through
 * admit() before they answer from the backend, the page table or the history; history and probe
 * answers arrive in callbacks, so their responder is kept in a shared_ptr beside a watch on its
 * socket. WebSockets do not go through admit(): startLive() checks them itself and puts them into
 * m_feed, where alarm(), acknowledged() and statusChanged() send their messages.
 */
#include "web/web_api.h"

#include <QDateTime>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>

#include "alarms/alarm_payload.h"
#include "store/history_alarm.h"
#include "web/web_history.h"
#include "web/live_feed.h"
#include "web/pages/web_pages.h"
#include "web/web_access.h"
#include "web/web_backend.h"

namespace lw {

namespace {

using Status = QHttpServerResponder::StatusCode;

constexpr const char* kCookie = "lw_sitzung";
constexpr const char* kCsrfHeader = "X-Leitwerk-CSRF";
// The stored time of an alarm and the time in its id differ by the moment between reception
// and the id: the store is asked from a little earlier, and the ids decide.
constexpr std::int64_t kIdTimeSlackMs = 2000;

std::int64_t nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// The client's address as the acknowledgement names it.
QString clientAddress(const QHostAddress& address) {
    // An IPv4 address mapped into IPv6 comes out in its dotted form, so a client has one name in
    // the failure records whichever way the socket reports it.
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : address.toString();
}

// The policy lets pages load scripts and styles from this server only and rules out inline ones;
// ws: and wss: are named for the live feed. json() calls this itself, while a handler that builds
// its own response has to do so.
void secure(QHttpServerResponse& response) {
    response.setHeader("Content-Security-Policy",
                       "default-src 'self'; connect-src 'self' ws: wss:");
    response.setHeader("X-Content-Type-Options", "nosniff");
    response.setHeader("Referrer-Policy", "no-referrer");
    response.setHeader("X-Frame-Options", "DENY");
}

QHttpServerResponse json(const QByteArray& body, Status status = Status::Ok) {
    QHttpServerResponse response("application/json; charset=utf-8", body, status);
    secure(response);
    // Alarms, status and CSRF values must not be kept by the browser or a cache on the way.
    response.setHeader("Cache-Control", "no-store");
    return response;
}

QHttpServerResponse json(const QJsonObject& body, Status status = Status::Ok) {
    return json(QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

QHttpServerResponse failure(const QString& text, Status status) {
    return json(QJsonObject{{"fehler", text}}, status);
}

// Uses the responder up: each request gets one answer, and the responder must not be used
// afterwards.
void answer(QHttpServerResponder&& responder, QHttpServerResponse&& response) {
    response.write(std::move(responder));
}

// A lower-case alarm id (UUID of version 7), or "" when `text` is none.
QString alarmId(const QString& text) {
    static const QRegularExpression form(
        "^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    // Lowered before matching because ids are later compared as text, where upper and lower case
    // would sort apart.
    const QString id = text.toLower();
    return form.match(id).hasMatch() ? id : QString();
}

// The milliseconds since 1970 an id carries in its first 48 bits.
std::int64_t idTimeMs(const QString& id) {
    // Skips the hyphen at position 8 and reads 12 hex digits: an id beginning 018f0000-0000 gives
    // 0x018f00000000, which is 1713691951104. Expects an id that has passed alarmId().
    return QString(id.left(8) + id.mid(9, 4)).toLongLong(nullptr, 16);
}

QByteArray cookieValue(const QByteArray& header, const QByteArray& name) {
    for (const QByteArray& part : header.split(';')) {
        const QByteArray item = part.trimmed();
        // The '=' belongs to the comparison, so a cookie whose name merely begins with the same
        // letters is not taken. The first match wins.
        if (item.startsWith(name + '=')) {
            return item.mid(name.size() + 1);
        }
    }
    return {};
}

QByteArray bearerToken(const QByteArray& header) {
    const QByteArray value = header.trimmed();
    // 7 is the length of "bearer " with its space; the scheme may be written in any case. An empty
    // result means that no token was shown, and the callers then look at the cookie.
    if (value.size() > 7 && value.left(7).toLower() == "bearer ") {
        return value.mid(7).trimmed();
    }
    return {};
}

// "localhost" or a loopback address, with or without a port: what a page of this server on
// loopback names as its host; a foreign name rebound to 127.0.0.1 is none of these.
bool loopbackHost(const QByteArray& host) {
    QString name = QString::fromLatin1(host).trimmed().toLower();
    // "[::1]:8080" has its ']' at position 4 and yields "::1"; "localhost:8080" has one colon and
    // is cut there. A bare "::1" has two colons and stays whole. An empty Host matches neither
    // test below.
    if (name.startsWith('[')) {
        name = name.mid(1, name.indexOf(']') - 1);
    } else if (name.count(':') == 1) {
        name = name.left(name.indexOf(':'));
    }
    return name == "localhost" || QHostAddress(name).isLoopback();
}

// The URL without its token, for the answer that sets the cookie.
QByteArray withoutToken(const QUrl& url) {
    QUrlQuery query(url);
    query.removeAllQueryItems("token");
    // Only path and query are set, so the target stays on the host the browser already uses:
    // "/verlauf?token=x&art=fms" becomes "/verlauf?art=fms".
    QUrl rest;
    rest.setPath(url.path());
    rest.setQuery(query);
    return rest.toString(QUrl::FullyEncoded).toUtf8();
}

Result<std::optional<std::int64_t>> timeParameter(const QUrlQuery& query, const char* name) {
    // An absent parameter is a success with an empty value; only text that cannot be read as a
    // time is a failure.
    if (!query.hasQueryItem(name)) {
        return std::optional<std::int64_t>{};
    }
    const QString text = query.queryItemValue(name, QUrl::FullyDecoded);
    // The '+' of an offset may stand unescaped in the URL, as QUrlQuery does not turn it into a
    // space. A time without an offset is taken as local time.
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid()) {
        return fail(std::string("Parameter ") + name +
                    ": keine Zeit nach ISO 8601 (z. B. 2027-01-03T08:15:00+01:00)");
    }
    return std::optional<std::int64_t>{at.toMSecsSinceEpoch()};
}

struct AlarmQuery {
    HistoryFilter filter;
    int max = WebApi::kDefaultMax;
    QString after;  // an alarm id, or ""
};

Result<AlarmQuery> alarmQuery(const QUrlQuery& query) {
    static const char* const known[] = {"von",   "bis", "art",  "kennung",
                                        "suche", "max", "nach", "token"};
    // A misspelt name is refused, as ignoring it would return alarms the caller meant to filter
    // out. "token" is in the list because admit() lets it stand in the URL when the server is
    // open.
    for (const auto& [key, value] : query.queryItems()) {
        if (std::none_of(std::begin(known), std::end(known),
                         [&key](const char* k) { return key == k; })) {
            return fail("Unbekannter Parameter " + key.toStdString());
        }
    }
    AlarmQuery result;
    const auto from = timeParameter(query, "von");
    if (!from) {
        return Failure{from.error()};
    }
    const auto to = timeParameter(query, "bis");
    if (!to) {
        return Failure{to.error()};
    }
    result.filter.fromMs = *from;
    result.filter.toMs = *to;
    if (query.hasQueryItem("art")) {
        const QString art = query.queryItemValue("art", QUrl::FullyDecoded).toLower();
        const auto kind = alarmKindFromName(art.toStdString());
        if (!kind) {
            return fail(std::string("Parameter art: zvei, fms, pocsag oder probe"));
        }
        result.filter.kind = *kind;
    }
    result.filter.codePattern =
        query.queryItemValue("kennung", QUrl::FullyDecoded).trimmed().toStdString();
    result.filter.words = query.queryItemValue("suche", QUrl::FullyDecoded).trimmed().toStdString();
    if (query.hasQueryItem("max")) {
        bool ok = false;
        const int max = query.queryItemValue("max").toInt(&ok);
        // Text that is no number, an empty value and numbers out of range all get the same answer;
        // nothing is clipped silently.
        if (!ok || max < 1 || max > WebApi::kLargestMax) {
            return fail("Parameter max: eine Zahl von 1 bis " +
                        std::to_string(WebApi::kLargestMax));
        }
        result.max = max;
    }
    if (query.hasQueryItem("nach")) {
        result.after = alarmId(query.queryItemValue("nach", QUrl::FullyDecoded));
        if (result.after.isEmpty()) {
            return fail(std::string("Parameter nach: keine Alarm-ID"));
        }
        const std::int64_t since = idTimeMs(result.after) - kIdTimeSlackMs;
        // The later of the two starts counts. With an id time of 10000, `since` is 8000: `von` at
        // 9000 stays 9000, `von` at 5000 or none at all gives 8000.
        result.filter.fromMs = std::max(result.filter.fromMs.value_or(since), since);
    }
    return result;
}

// The alarms after `after` (all when ""), in the order given.
std::vector<HistoryAlarm> laterThan(std::vector<HistoryAlarm> alarms, const QString& after) {
    if (after.isEmpty()) {
        return alarms;
    }
    const std::string id = after.toStdString();
    // The ids begin with their time and have equal length, so text order is time order; this needs
    // the stored ids in lower case too. `<=` also removes the alarm the caller already has.
    std::erase_if(alarms, [&id](const HistoryAlarm& alarm) { return alarm.id <= id; });
    return alarms;
}

// The pages' rule: any path, but not a WebSocket's upgrade, which the server hands over to the
// live feed only when no rule takes it.
class PageRule final : public QHttpServerRouterRule {
  public:
    using QHttpServerRouterRule::QHttpServerRouterRule;

  protected:
    bool matches(const QHttpServerRequest& request, QRegularExpressionMatch* match) const override {
        return request.value("Upgrade").toLower() != "websocket" &&
               QHttpServerRouterRule::matches(request, match);
    }
};

// The payload is put in as it stands, so it must be complete JSON by itself.
QByteArray alarmMessage(const std::string& payload) {
    return QByteArray(R"({"typ":"alarm","alarm":)") + QByteArray::fromStdString(payload) + '}';
}

}  // namespace

// What admit() found out about a request it let through. The address goes on to the backend as the
// name of the one who acted.
struct WebApi::Caller {
    QString address;
    QByteArray csrf;  // of the session, or the open server's; empty for Bearer
};

// Nothing listens before start(). The token is read from m_options because `options` has been
// moved from by then, which requires m_options to be declared ahead of m_access.
WebApi::WebApi(WebOptions options, WebBackend& backend, WebLimits limits)
    : m_options(std::move(options)),
      m_backend(backend),
      m_limits(limits),
      m_access(std::make_unique<WebAccess>(m_options.token)),
      m_feed(std::make_unique<LiveFeed>()) {}

WebApi::~WebApi() {
    // The clients first: their sockets' ends reach the feed.
    m_feed.reset();
    m_server.reset();
}

quint16 WebApi::port() const {
    // The port really bound; 0 as long as start() has not succeeded.
    return m_listener != nullptr ? m_listener->serverPort() : 0;
}

std::size_t WebApi::liveClients() const {
    return m_feed->size();
}

int WebApi::connections() const {
    return m_listener != nullptr ? m_listener->connections() : 0;
}

// Every failure returns before m_listener and m_history are set, so a server that did not start
// reports port 0 and no connections.
Result<> WebApi::start() {
    if (std::string refused = webStartRefusal(m_options); !refused.empty()) {
        return fail(std::move(refused));
    }
    std::optional<QSslConfiguration> tls;
    if (m_options.https()) {
        QFile certificateFile(QString::fromStdString(m_options.certificate));
        QFile keyFile(QString::fromStdString(m_options.key));
        if (!certificateFile.open(QIODevice::ReadOnly)) {
            return fail("Web-Server startet nicht: [Web] Zertifikat " + m_options.certificate +
                        " kann nicht gelesen werden");
        }
        if (!keyFile.open(QIODevice::ReadOnly)) {
            return fail("Web-Server startet nicht: [Web] Schluessel " + m_options.key +
                        " kann nicht gelesen werden");
        }
        const QList<QSslCertificate> chain =
            QSslCertificate::fromData(certificateFile.readAll(), QSsl::Pem);
        const QByteArray keyPem = keyFile.readAll();
        // QSslKey has to be told the algorithm and is null when the PEM text holds another kind,
        // hence a second try as an elliptic curve key.
        QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
        if (key.isNull()) {
            key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
        }
        if (chain.isEmpty() || key.isNull()) {
            return fail(
                std::string("Web-Server startet nicht: [Web] Zertifikat oder "
                            "Schluessel ist keine PEM-Datei"));
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificateChain(chain);
        configuration.setPrivateKey(key);
        // Clients are not asked for a certificate of their own; they identify themselves by token
        // or session.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls = configuration;
    }
    m_server = std::make_unique<QHttpServer>();
    // Routes and the WebSocket signal are in place before the listener is bound, so the first
    // connection already finds them.
    routes();
    QObject::connect(m_server.get(), &QAbstractHttpServer::newWebSocketConnection, &m_context,
                     [this] { liveConnection(); });
    auto* listener = new WebListener(m_limits, tls);
    if (!listener->listen(QHostAddress(QString::fromStdString(m_options.address)),
                          static_cast<quint16>(m_options.port))) {
        // Read before the delete. Until setParent() below nobody owns the listener, so this path
        // has to free it.
        const std::string reason = listener->errorString().toStdString();
        delete listener;
        m_server.reset();
        return fail("Web-Server startet nicht: " + m_options.address + ":" +
                    std::to_string(m_options.port) + " nicht verfügbar (" + reason + ")");
    }
    listener->setParent(m_server.get());  // ends with the server
    m_server->bind(listener);
    m_listener = listener;
    // Last, when the port is certain. Requests are handled by the event loop, after start() has
    // returned, so the handlers find m_history set.
    m_history = std::make_unique<WebHistory>(m_backend.historyMaker());
    return {};
}

// Lets a request through or answers it itself. On nullopt the responder is already used up, and
// the handler must return without touching it. An open server is judged by Host and CSRF value
// alone; otherwise a running wait comes first, then the URL's token, the Bearer header and the
// cookie, and the first of these present decides: a wrong Bearer token is not made good by a valid
// cookie.
std::optional<WebApi::Caller> WebApi::admit(const QHttpServerRequest& request, bool changesState,
                                            QHttpServerResponder& responder) {
    const QString address = clientAddress(request.remoteAddress());
    const auto refuse = [&responder](QHttpServerResponse&& response) {
        answer(std::move(responder), std::move(response));
        return std::nullopt;
    };
    if (m_access->open()) {
        // Without a token there are no sessions, so the Host stands in for the login and changes
        // need the one CSRF value this server object drew at random.
        if (!loopbackHost(request.value("Host"))) {
            return refuse(failure("Unbekannter Host", Status::Forbidden));
        }
        if (changesState && !sameBytes(request.value(kCsrfHeader), m_access->openCsrf())) {
            return refuse(failure("CSRF-Kopfzeile fehlt oder ist falsch", Status::Forbidden));
        }
        return Caller{address, m_access->openCsrf()};
    }
    // Asked before any credential is looked at: during the wait even the right token is turned
    // away, and the attempt is not counted.
    if (const auto wait = m_access->waiting(address, nowMs())) {
        QHttpServerResponse response =
            failure("Zu viele Fehlversuche; bitte später erneut", Status::TooManyRequests);
        // Rounded up to whole seconds: 1 ms gives 1, 1000 gives 1, 1001 gives 2. Rounded down, a
        // client would come back too early.
        response.setHeader("Retry-After", QByteArray::number((*wait + 999) / 1000));
        return refuse(std::move(response));
    }
    const QUrlQuery query(request.url());
    if (query.hasQueryItem("token")) {
        const QByteArray token = query.queryItemValue("token", QUrl::FullyDecoded).toUtf8();
        // A token in the URL is a login and works with GET only; on a POST even the right one
        // counts as a wrong attempt.
        if (request.method() != QHttpServerRequest::Method::Get || !m_access->tokenMatches(token)) {
            m_access->failed(address, nowMs());
            return refuse(failure("Anmeldung erforderlich", Status::Unauthorized));
        }
        // The login succeeds, yet the result is nullopt: the browser is sent to the same URL
        // without the token and comes back with the cookie. So the token does not stay in the
        // address bar.
        const WebAccess::Session session = m_access->openSession();
        QHttpServerResponse response("text/plain; charset=utf-8", QByteArray(), Status::SeeOther);
        secure(response);
        response.setHeader("Cache-Control", "no-store");
        response.setHeader("Location", withoutToken(request.url()));
        // HttpOnly hides the id from page scripts, and SameSite=Strict keeps the browser from
        // sending it with requests that start on other sites. Secure is left out over plain HTTP,
        // where browsers would not return such a cookie.
        response.setHeader("Set-Cookie", QByteArray(kCookie) + '=' + session.id +
                                             "; Path=/; HttpOnly; SameSite=Strict" +
                                             (m_options.https() ? "; Secure" : ""));
        return refuse(std::move(response));
    }
    if (const QByteArray bearer = bearerToken(request.value("Authorization")); !bearer.isEmpty()) {
        if (!m_access->tokenMatches(bearer)) {
            m_access->failed(address, nowMs());
            return refuse(failure("Anmeldung erforderlich", Status::Unauthorized));
        }
        // No CSRF check here: a browser does not add this header by itself, so whoever sends it
        // has the token in hand.
        return Caller{address, {}};
    }
    const QByteArray cookie = cookieValue(request.value("Cookie"), kCookie);
    if (!cookie.isEmpty()) {
        // Sessions live in memory only, so a cookie from before a restart is unknown and counts as
        // a wrong attempt.
        const auto session = m_access->session(cookie);
        if (!session) {
            m_access->failed(address, nowMs());
            return refuse(failure("Anmeldung erforderlich", Status::Unauthorized));
        }
        if (changesState && !sameBytes(request.value(kCsrfHeader), session->csrf)) {
            return refuse(failure("CSRF-Kopfzeile fehlt oder ist falsch", Status::Forbidden));
        }
        return Caller{address, session->csrf};
    }
    // Showing no credentials at all is refused but not counted against the address.
    return refuse(failure("Anmeldung erforderlich", Status::Unauthorized));
}

// Rules are tried in the order they are added. The page rule takes nearly any path and must stay
// last, or it would answer for the API.
void WebApi::routes() {
    using Method = QHttpServerRequest::Method;
    m_server->route("/api/sitzung", Method::Get,
                    [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                        // Pages fetch the value here that they must send back in the CSRF header;
                        // for a Bearer caller it is empty.
                        if (const auto caller = admit(request, false, responder)) {
                            answer(std::move(responder),
                                   json(QJsonObject{{"csrf", QString::fromLatin1(caller->csrf)}}));
                        }
                    });
    m_server->route("/api/alarme", Method::Get,
                    [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                        alarms(request, std::move(responder));
                    });
    m_server->route(
        "/api/fahrzeuge", Method::Get,
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            if (admit(request, false, responder)) {
                answer(std::move(responder),
                       json(QJsonDocument(m_backend.vehicles()).toJson(QJsonDocument::Compact)));
            }
        });
    m_server->route("/api/status", Method::Get,
                    [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                        if (admit(request, false, responder)) {
                            answer(std::move(responder), json(m_backend.status()));
                        }
                    });
    m_server->route("/api/alarme/<arg>/quittieren", Method::Post,
                    [this](const QString& id, const QHttpServerRequest& request,
                           QHttpServerResponder&& responder) {
                        acknowledge(id, request, std::move(responder));
                    });
    m_server->route("/api/probealarm", Method::Post,
                    [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                        probe(request, std::move(responder));
                    });
    // The live feed's upgrade: taking it without an answer is what lets the server hand the
    // connection over as a WebSocket (liveConnection), which then answers. A plain GET learns
    // what the path is for.
    m_server->route("/api/live", Method::Get,
                    [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                        if (request.value("Upgrade").toLower() != "websocket") {
                            answer(std::move(responder),
                                   failure("Nur als WebSocket", Status::BadRequest));
                        }
                    });
    // The QUrl argument is what lets the placeholder span slashes, as in "static/wall.js". The
    // rule names no method, so page() turns away everything but GET.
    m_server->route<PageRule>("/<arg>", [this](const QUrl& path, const QHttpServerRequest& request,
                                               QHttpServerResponder&& responder) {
        page(path, request, std::move(responder));
    });
}

void WebApi::alarms(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    if (!admit(request, false, responder)) {
        return;
    }
    const Result<AlarmQuery> query = alarmQuery(QUrlQuery(request.url()));
    if (!query) {
        answer(std::move(responder),
               failure(QString::fromStdString(query.error()), Status::BadRequest));
        return;
    }
    // Newest first, so when more alarms match than `max` allows, the older ones are left out. A
    // `max` of 50 asks for 50 rows, or for 1050 with `nach`.
    HistoryPageRequest page;
    page.order = HistoryOrder::NewestFirst;
    // With `nach`, the rows of the moments around the id's time come too; the ids sort them out.
    page.count = static_cast<std::size_t>(query->max) + (query->after.isEmpty() ? 0 : 1000);
    // The responder can only be moved, while a std::function has to be copyable; the shared_ptr
    // joins the two. The QPointer turns null when the connection's socket is deleted.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> socket = held->socket();
    const QString after = query->after;
    const std::size_t max = static_cast<std::size_t>(query->max);
    m_history->page(
        query->filter, page, [held, socket, after, max](Result<std::vector<HistoryAlarm>> found) {
            if (socket.isNull()) {
                return;  // the client went meanwhile
            }
            // The beginning of the error text separates a bad pattern in the request (400) from a
            // store that cannot answer (503). Whoever rewords that message has to change this test
            // too.
            if (!found) {
                answer(std::move(*held), failure(QString::fromStdString(found.error()),
                                                 found.error().starts_with("die Kennung")
                                                     ? Status::BadRequest
                                                     : Status::ServiceUnavailable));
                return;
            }
            // Sorted out by id first and cut to `max` afterwards; the other way round, rows that
            // the ids remove would use up places.
            std::vector<HistoryAlarm> alarms = laterThan(std::move(*found), after);
            if (alarms.size() > max) {
                alarms.resize(max);
            }
            QByteArray body = "[";
            for (const HistoryAlarm& alarm : alarms) {
                // The opening bracket is one byte, so a longer body already has an alarm in it and
                // needs the comma.
                if (body.size() > 1) {
                    body += ',';
                }
                body += QByteArray::fromStdString(alarmPayload(eventOf(alarm)));
            }
            body += ']';
            answer(std::move(*held), json(body));
        });
}

void WebApi::acknowledge(const QString& target, const QHttpServerRequest& request,
                         QHttpServerResponder&& responder) {
    // Changes state, so a session or an open server must also send its CSRF value.
    const auto caller = admit(request, true, responder);
    if (!caller) {
        return;
    }
    const bool all = target.toLower() == "alle";
    const QString id = all ? QString("alle") : alarmId(target);
    // The answer repeats at most 40 characters of what was sent.
    if (id.isEmpty()) {
        answer(std::move(responder),
               failure("Keine Alarm-ID: " + target.left(40), Status::BadRequest));
        return;
    }
    const std::size_t done =
        m_backend.acknowledge(id.toStdString(), "Web " + caller->address.toStdString());
    // Nothing open is an error for a single id, since the caller meant a certain alarm, but a
    // normal result for "alle", answered with a count of 0.
    if (done == 0 && !all) {
        answer(std::move(responder),
               failure("Kein offener Alarm mit der ID " + id, Status::NotFound));
        return;
    }
    const QString text = done == 0   ? QString("Kein Alarm ist offen")
                         : done == 1 ? QString("1 Alarm quittiert")
                                     : QString::number(done) + " Alarme quittiert";
    answer(std::move(responder),
           json(QJsonObject{{"quittiert", static_cast<qint64>(done)}, {"meldung", text}}));
}

void WebApi::probe(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    const auto caller = admit(request, true, responder);
    if (!caller) {
        return;
    }
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> socket = held->socket();
    // The answer waits until the backend reports its line. The callback may answer only once, as
    // that moves the responder out of `held`.
    m_backend.probe("Web " + caller->address.toStdString(), [held,
                                                             socket](const std::string& line) {
        if (!socket.isNull()) {
            answer(std::move(*held), json(QJsonObject{{"meldung", QString::fromStdString(line)}}));
        }
    });
}

// The rule's placeholder holds the path without its leading slash, so the slash is put back before
// the lookup: "verlauf" becomes "/verlauf" and the start page's empty path "/".
void WebApi::page(const QUrl& path, const QHttpServerRequest& request,
                  QHttpServerResponder&& responder) {
    // The pages need the same access as the API: a wall screen's one URL carries the token.
    if (!admit(request, false, responder)) {
        return;
    }
    // A fixed table of names: nothing from outside becomes a path of its own making.
    const std::optional<WebPage> known = webPage(QStringLiteral("/") + path.path());
    const std::optional<QByteArray> content =
        known ? webPageContent(QStringLiteral("/") + path.path()) : std::nullopt;
    // A wrong method, an unknown name and an unreadable resource get the same 404. Beyond this
    // test `known` is set, because content exists only with it.
    if (request.method() != QHttpServerRequest::Method::Get || !content) {
        answer(std::move(responder), failure("Nicht gefunden", Status::NotFound));
        return;
    }
    QHttpServerResponse response(known->contentType, *content);
    secure(response);
    // The browser may keep a copy but has to ask before using it, so changed pages show up after
    // an update.
    response.setHeader("Cache-Control", "no-cache");
    answer(std::move(responder), std::move(response));
}

void WebApi::liveConnection() {
    // A loop, as several upgrades may be waiting by the time the signal is handled.
    while (m_server->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = m_server->nextPendingWebSocketConnection();
        if (socket) {
            // Peer address and port are read here because the next line gives the socket away.
            m_listener->upgraded(socket->peerAddress(), socket->peerPort());
            startLive(std::move(socket));
        }
    }
}

// Checks an upgraded connection by rules like those of admit(), but tells a refusal through the
// close frame, since the HTTP answer is already over. An accepted client joins the feed at once;
// with `nach` it first gets the alarms it missed, read from the history.
void WebApi::startLive(std::unique_ptr<QWebSocket> socket) {
    const QString address = clientAddress(socket->peerAddress());
    const QNetworkRequest handshake = socket->request();
    const QUrl url = socket->requestUrl();
    const auto close = [&socket](QWebSocketProtocol::CloseCode code, const QString& why) {
        // release() keeps the unique_ptr from deleting the socket when startLive() returns;
        // deletion is left to the event loop.
        QWebSocket* raw = socket.release();
        raw->close(code, why);
        raw->deleteLater();
    };
    if (url.path() != "/api/live") {
        close(QWebSocketProtocol::CloseCodePolicyViolated, "Nicht gefunden");
        return;
    }
    // A page of another site may open a WebSocket here with the browser's cookie: its Origin
    // tells. Programs with the token in hand need no Origin.
    const QUrl origin(socket->origin());
    const QByteArray host = handshake.rawHeader("Host");
    const bool sameOrigin =
        !origin.host().isEmpty() &&
        (origin.authority().toUtf8() == host ||
         (origin.host() + ':' + QString::number(origin.port(-1))).toUtf8() == host);
    const QUrlQuery query(url);
    bool allowed = false;
    if (m_access->open()) {
        // Programs send no Origin and pass on the Host alone; a page must come from this very
        // server.
        allowed = loopbackHost(host) && (socket->origin().isEmpty() || sameOrigin);
    } else if (m_access->waiting(address, nowMs())) {
        close(QWebSocketProtocol::CloseCodePolicyViolated, "Zu viele Fehlversuche");
        return;
    } else if (query.hasQueryItem("token") ||
               !bearerToken(handshake.rawHeader("Authorization")).isEmpty()) {
        // With both present the URL's token is the one checked. Unlike in admit() it opens no
        // session, as the connection itself stays open.
        const QByteArray token = query.hasQueryItem("token")
                                     ? query.queryItemValue("token", QUrl::FullyDecoded).toUtf8()
                                     : bearerToken(handshake.rawHeader("Authorization"));
        allowed = m_access->tokenMatches(token);
        if (!allowed) {
            m_access->failed(address, nowMs());
        }
    } else {
        const QByteArray cookie = cookieValue(handshake.rawHeader("Cookie"), kCookie);
        // The browser attaches the cookie whoever opened the socket, so it counts only together
        // with the same origin. A known session from a foreign page is refused but not recorded as
        // a wrong attempt.
        allowed = !cookie.isEmpty() && m_access->session(cookie).has_value() && sameOrigin;
        if (!cookie.isEmpty() && !m_access->session(cookie)) {
            m_access->failed(address, nowMs());
        }
    }
    if (!allowed) {
        close(QWebSocketProtocol::CloseCodePolicyViolated, "Anmeldung erforderlich");
        return;
    }
    QString after;
    if (query.hasQueryItem("nach")) {
        after = alarmId(query.queryItemValue("nach", QUrl::FullyDecoded));
        if (after.isEmpty()) {
            close(QWebSocketProtocol::CloseCodePolicyViolated, "Parameter nach: keine Alarm-ID");
            return;
        }
    }
    // Joins before the history is asked: alarms that arrive during the query are held for it, and
    // caughtUp() leaves out those the backlog contains. Asked first, an alarm in between could be
    // lost.
    QWebSocket* client = m_feed->add(std::move(socket), !after.isEmpty());
    if (after.isEmpty()) {
        return;
    }
    HistoryFilter filter;
    filter.fromMs = idTimeMs(after) - kIdTimeSlackMs;
    HistoryPageRequest page;
    // Oldest first, the order in which the client is to receive them. The extra 1000 rows make up
    // for those around the id's time that laterThan() removes.
    page.order = HistoryOrder::OldestFirst;
    page.count = kLongestBacklog + 1000;
    QPointer<QWebSocket> alive = client;
    m_history->page(filter, page, [this, alive, after](Result<std::vector<HistoryAlarm>> found) {
        if (alive.isNull()) {
            return;
        }
        std::vector<QByteArray> backlog;
        std::vector<std::string> ids;
        // If the query failed, the backlog stays empty, but caughtUp() must still run: otherwise
        // the client would go on holding messages until it passed its bound and was dropped.
        if (found) {
            std::vector<HistoryAlarm> alarms = laterThan(std::move(*found), after);
            if (alarms.size() > kLongestBacklog) {
                alarms.resize(kLongestBacklog);
            }
            for (const HistoryAlarm& alarm : alarms) {
                backlog.push_back(alarmMessage(alarmPayload(eventOf(alarm))));
                ids.push_back(alarm.id);
            }
        }
        m_feed->caughtUp(alive.data(), backlog, ids);
    });
}

// The id goes along so that a client catching up does not get the same alarm twice.
void WebApi::alarm(const AlarmEvent& event) {
    m_feed->send(alarmMessage(alarmPayload(event)), event.id);
}

void WebApi::acknowledged(const std::string& id, const std::string& who, const QDateTime& at) {
    // The time is turned into one with a fixed offset, because Qt writes a local time in ISO form
    // without any; a reader in another zone could not place it. No alarm id is passed to send(),
    // so the message is not taken for a repeated alarm.
    const QJsonObject message{
        {"typ", "quittiert"},
        {"id", QString::fromStdString(id)},
        {"von", QString::fromStdString(who)},
        {"zeit", at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate)}};
    m_feed->send(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// Gathers changes: ten calls before the event loop runs again make one message, with the status as
// it is at sending time.
void WebApi::statusChanged() {
    if (m_statusPending) {
        return;
    }
    m_statusPending = true;
    QTimer::singleShot(0, &m_context, [this] {
        // Cleared before the early return, or a change without clients would block all later ones.
        m_statusPending = false;
        if (m_feed->size() == 0) {
            return;
        }
        QJsonObject message = m_backend.status();
        message.insert("typ", "status");
        m_feed->send(QJsonDocument(message).toJson(QJsonDocument::Compact));
    });
}

}  // namespace lw
