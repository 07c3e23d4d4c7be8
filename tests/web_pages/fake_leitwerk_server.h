#pragma once
// The program's side of the web face as the pages see it, for tests until they run against the
// real server: the pages from lw_web_pages, the JSON API and the live WebSocket, on 127.0.0.1
// and a free port, with the Content-Security-Policy the real one sends. It records what the
// pages asked for, so that tests can check the requests as well as the page.
#include <QByteArray>
#include <QHttpServer>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <memory>
#include <vector>

namespace lw::test {

struct Acknowledgement {
    QString id;
    QByteArray csrf;  // the X-Leitwerk-CSRF header as sent
};

class FakeLeitwerkServer {
  public:
    FakeLeitwerkServer();
    ~FakeLeitwerkServer();
    FakeLeitwerkServer(const FakeLeitwerkServer&) = delete;
    FakeLeitwerkServer& operator=(const FakeLeitwerkServer&) = delete;

    // "http://127.0.0.1:<port>" + path.
    QString url(const QString& path = "/") const;

    // The history, newest first, as /api/alarme and the resume of /api/live read it.
    void setAlarms(const QJsonArray& newestFirst) { m_alarms = newestFirst; }
    // Adds an alarm to the history and sends it to every live client.
    void pushAlarm(const QJsonObject& alarm);
    // Adds an alarm to the history only: one the pages did not see while away.
    void storeAlarm(const QJsonObject& alarm) { m_alarms.prepend(alarm); }
    void setVehicles(const QJsonArray& vehicles) { m_vehicles = vehicles; }
    // /api/status, and sent as {"typ":"status",…} to every live client.
    void setStatus(const QJsonObject& status);
    void pushStatus();
    // Closes every live connection, as a program that ends does.
    void dropLiveClients();

    // /api/status answers 503 while false: a program that no longer answers.
    void setStatusAnswers(bool answers) { m_statusAnswers = answers; }
    // A new session token, as after a restart of the program: the pages' old one is refused.
    void rotateCsrf();

    const QByteArray& csrfToken() const { return m_csrf; }
    int liveClients() const;
    // The URL of each /api/live connection, in order.
    const QList<QUrl>& liveRequests() const { return m_liveRequests; }
    // The query of each GET /api/alarme, in order.
    const QList<QUrlQuery>& alarmQueries() const { return m_alarmQueries; }
    int vehicleRequests() const { return m_vehicleRequests; }
    const std::vector<Acknowledgement>& acknowledgements() const { return m_acknowledgements; }
    int probeAlarms() const { return m_probeAlarms; }

  private:
    QHttpServerResponse answer(const QHttpServerRequest& request);
    QHttpServerResponse post(const QHttpServerRequest& request, const QString& path);
    QJsonArray alarmsFor(const QUrlQuery& query) const;
    void onLiveClient();
    void sendAll(const QJsonObject& message);

    QHttpServer m_server;
    quint16 m_port = 0;
    QByteArray m_csrf;
    QJsonArray m_alarms;
    QJsonArray m_vehicles;
    QJsonObject m_status;
    std::vector<std::unique_ptr<QWebSocket>> m_live;
    QList<QUrl> m_liveRequests;
    QList<QUrlQuery> m_alarmQueries;
    int m_vehicleRequests = 0;
    std::vector<Acknowledgement> m_acknowledgements;
    int m_probeAlarms = 0;
    bool m_statusAnswers = true;
};

}  // namespace lw::test
