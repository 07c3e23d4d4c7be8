#pragma once
// The web server's listening socket with its bounds, so that no client can hold the event
// thread or memory: at most `connections` open at once (HTTP and WebSocket together; the next
// one is closed at once), and an HTTP connection that has not sent a whole request within
// `requestMs`, or sends more than `requestBytes` for one, is dropped. Qt HttpServer parses; this
// only counts bytes and time. With TLS, the handshake runs within the same time.
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>
#include <optional>

namespace lw {

struct WebLimits {
    int connections = 200;
    // Header and body of one request: a body of 16 KiB and 8 KiB of request line and headers.
    qint64 requestBytes = 24 * 1024;
    int requestMs = 10'000;
};

class WebListener final : public QSslServer {
  public:
    // tls: nullopt for plain HTTP.
    WebListener(WebLimits limits, std::optional<QSslConfiguration> tls);

    // Connections open now.
    int connections() const { return m_connections; }
    // The connection from this peer is a WebSocket now: the bounds of a request end for it
    // (the live feed bounds what it buffers), and it still counts.
    void upgraded(const QHostAddress& address, quint16 port);

  protected:
    void incomingConnection(qintptr descriptor) override;

  private:
    void watch(QTcpSocket* socket);

    WebLimits m_limits;
    bool m_tls;
    int m_connections = 0;
    QHash<QPair<QString, quint16>, QPointer<QObject>> m_watches;
};

}  // namespace lw
