#pragma once
// The web server for wall screens and other programs: a JSON API over HTTP(S) and the live
// feed over a WebSocket on the same port, both on Qt HttpServer and Qt WebSockets. Runs on the
// event thread and never waits there: the history is read on a thread of its own, every
// request is bounded in size and time (web_listener.h), and nothing is written to disk.
//
// Access ([Web] Token in leitwerk.ini):
//   - No token (loopback only): open. The Host header must name a loopback address or
//     "localhost" (a site that rebinds its name to 127.0.0.1 gets 403).
//   - With a token, each request carries one of:
//       Authorization: Bearer <token>
//       the cookie "lw_sitzung": opened by any GET of a page or API URL with ?token=<token>,
//         which answers 303 to the same URL without the token and sets
//         "lw_sitzung=<random id>; Path=/; HttpOnly; SameSite=Strict" (and Secure with HTTPS).
//     Otherwise 401 {"fehler":"Anmeldung erforderlich"}. After 5 wrong attempts from one
//     address every request from it gets 429 {"fehler":...} with Retry-After, for 1 s, then
//     twice as long after each further wrong one (at most 5 minutes).
//   - POST requests of a cookie session, and every POST without a token, carry the header
//     X-Leitwerk-CSRF: <"csrf" of GET /api/sitzung>; else 403. Bearer requests need none.
// Every answer has Content-Security-Policy: default-src 'self'; connect-src 'self' ws: wss:,
// X-Content-Type-Options: nosniff, Referrer-Policy: no-referrer, X-Frame-Options: DENY and
// Content-Type with charset=utf-8; the API's also Cache-Control: no-store.
//
// API (UTF-8 JSON; a failure is {"fehler":"<German text>"} with 400, 401, 403, 404, 429 or 503):
//   GET  /api/sitzung -> {"csrf":"<hex>"}
//   GET  /api/alarme?von=&bis=&art=&kennung=&suche=&max=&nach=
//        von, bis: ISO 8601 (with or without offset; without: local time), inclusive
//        art: zvei|fms|pocsag|probe; kennung: code pattern as in the name files ('?', final
//        '*'); suche: words in text, name or code; max: 1..1000, default 100;
//        nach: an alarm id (UUID): only alarms after it.
//        -> [alarm, ...] newest first; each alarm exactly as the MQTT payload (alarm_payload.h)
//   GET  /api/fahrzeuge -> [{"kennung","name","status","statusText","seit","gruppe"}, ...]
//        seit: ISO 8601 or "" (known by name only); gruppe: frei|einsatz|aus|sprechwunsch|sonst
//   GET  /api/status -> {"phase","server","ersatzserver":bool,
//        "selbsttest":{"ok":bool,"warnungen":[...]},
//        "offen":[{"id","zeit","name","text","art"},...],"version"}
//   POST /api/alarme/<id>/quittieren   (<id> or "alle") -> {"quittiert":<n>,"meldung":"..."};
//        404 when no open alarm has that id. The acknowledgement names "Web <address>".
//   POST /api/probealarm -> {"meldung":"<the probe's line>"}
//   WebSocket /api/live[?nach=<id>] (same host and port; ws:, or wss: with HTTPS; the same
//        access rules: cookie, Bearer, or ?token=; with a cookie or without a token the Origin
//        must be this server's): first every stored alarm after <id> (oldest first, at most
//        1000), then as they happen:
//          {"typ":"alarm","alarm":{<alarm>}}
//          {"typ":"quittiert","id":"<id>","von":"<who>","zeit":"<ISO 8601>"}
//          {"typ":"status", <the fields of /api/status>}
//        A client that leaves more than 1 MiB unread is dropped.
//   Any other path: the pages (GET /, /fahrzeuge, /verlauf and their /static/ files, from the
//   fixed table of pages/web_pages.h), else 404.
#include <QHostAddress>
#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "alarms/alarm_event.h"
#include "core/result.h"
#include "settings/web_options.h"
#include "web/web_listener.h"

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QHttpServerResponse;
class QWebSocket;

namespace lw {

class WebHistory;
class LiveFeed;
class WebAccess;
class WebBackend;

class WebApi final : public AlarmSink {
  public:
    static constexpr int kDefaultMax = 100;
    static constexpr int kLargestMax = 1000;
    static constexpr std::size_t kLongestBacklog = 1000;

    WebApi(WebOptions options, WebBackend& backend, WebLimits limits = {});
    ~WebApi() override;
    WebApi(const WebApi&) = delete;
    WebApi& operator=(const WebApi&) = delete;

    // Listens. Fails (German, without the token) when the options forbid it
    // (webStartRefusal), a PEM file cannot be read or the port cannot be had.
    Result<> start();
    // The port listened on (the one asked, or the one given for port 0 in tests).
    quint16 port() const;

    // Every alarm, to the live feed.
    void alarm(const AlarmEvent& event) override;
    // An acknowledgement, to the live feed.
    void acknowledged(const std::string& id, const std::string& who, const QDateTime& at);
    // Something /api/status shows changed: the feed gets the new status (once per turn of
    // the event loop, however many changes came).
    void statusChanged();

    std::size_t liveClients() const;
    int connections() const;

  private:
    struct Caller;
    void routes();
    std::optional<Caller> admit(const QHttpServerRequest& request, bool changesState,
                                QHttpServerResponder& responder);
    void alarms(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    void acknowledge(const QString& id, const QHttpServerRequest& request,
                     QHttpServerResponder&& responder);
    void probe(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    void page(const QUrl& path, const QHttpServerRequest& request,
              QHttpServerResponder&& responder);
    void liveConnection();
    void startLive(std::unique_ptr<QWebSocket> socket);

    WebOptions m_options;
    WebBackend& m_backend;
    WebLimits m_limits;
    std::unique_ptr<WebAccess> m_access;
    std::unique_ptr<QHttpServer> m_server;
    WebListener* m_listener = nullptr;  // owned by m_server once bound
    std::unique_ptr<WebHistory> m_history;
    std::unique_ptr<LiveFeed> m_feed;
    bool m_statusPending = false;
    QObject m_context;
};

}  // namespace lw
