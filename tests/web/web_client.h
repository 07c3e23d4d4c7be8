/*
 * Sends HTTP requests to a server on the local machine and returns status, headers, body and error
 * as one value. get() and post() go through send(), which starts the request and lets waitFor()
 * process events until the reply has finished or time is up. Those events belong to the calling
 * thread, so a server living in the same thread can answer meanwhile. All calls of one client
 * share a network manager, so cookies set by one answer go out with later requests.
 */
#pragma once
// A real HTTP client for the web server's tests: each request waits in a local event loop, at
// most five seconds.
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>
#include <functional>
#include <map>
#include <string>

namespace lw::test {

struct WebAnswer {
    int status = 0;  // 0: no answer (the connection was dropped or timed out)
    QByteArray body;
    std::map<QByteArray, QByteArray> headers;  // names in lower case
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    QByteArray header(const QByteArray& name) const {
        const auto it = headers.find(name.toLower());
        return it == headers.end() ? QByteArray() : it->second;
    }
};

// done() is asked between short passes of the loop and once more after the deadline, so a
// condition met in the last pass still counts. If it holds at the start, no events are processed.
inline bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(ms);
    while (!done() && deadline.isActive()) {
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return done();
}

class WebClient {
  public:
    // https: the server's own certificate is taken as it is.
    explicit WebClient(quint16 port, bool https = false)
        : m_base((https ? "https://127.0.0.1:" : "http://127.0.0.1:") + QString::number(port)) {
        QObject::connect(
            &m_manager, &QNetworkAccessManager::sslErrors,
            [](QNetworkReply* reply, const QList<QSslError>&) { reply->ignoreSslErrors(); });
    }

    WebAnswer get(const QString& path, const std::map<QByteArray, QByteArray>& headers = {}) {
        return send("GET", path, headers, {});
    }
    WebAnswer post(const QString& path, const std::map<QByteArray, QByteArray>& headers = {},
                   const QByteArray& body = {}) {
        return send("POST", path, headers, body);
    }

    WebAnswer send(const QByteArray& verb, const QString& path,
                   const std::map<QByteArray, QByteArray>& headers, const QByteArray& body) {
        QNetworkRequest request(QUrl(m_base + path));
        // A redirect comes back as the answer itself, so a test can check its status and Location
        // header.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        for (const auto& [name, value] : headers) {
            request.setRawHeader(name, value);
        }
        // Set after the caller's headers, so it replaces a Content-Type given there, even with an
        // empty body.
        if (verb == "POST") {
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        }
        QNetworkReply* reply = m_manager.sendCustomRequest(request, verb, body);
        bool finished = false;
        // The lambda writes to a local variable, so the reply must be finished before send()
        // returns; on a timeout abort() emits the signal at once, while the variable still exists.
        QObject::connect(reply, &QNetworkReply::finished, [&finished] { finished = true; });
        waitFor([&finished] { return finished; });
        WebAnswer answer;
        if (!finished) {
            reply->abort();
        }
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.error = reply->error();
        for (const auto& [name, value] : reply->rawHeaderPairs()) {
            answer.headers[name.toLower()] = value;
        }
        reply->deleteLater();
        return answer;
    }

  private:
    QString m_base;
    QNetworkAccessManager m_manager;
};

}  // namespace lw::test
