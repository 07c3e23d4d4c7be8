#include "web/web_listener.h"

#include <QSslSocket>
#include <QTimer>

namespace lw {

namespace {

// One form for an address however the socket gives it (IPv4 or IPv4 in IPv6).
QPair<QString, quint16> peerOf(const QHostAddress& address, quint16 port) {
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return {v4 ? QHostAddress(ip).toString() : address.toString(), port};
}

// Lives as the socket's child: counts what came since the last answer, and drops the
// connection when too much came or an answer is too long in coming.
class RequestWatch final : public QObject {
  public:
    RequestWatch(QTcpSocket* socket, const WebLimits& limits)
        : QObject(socket), m_socket(socket), m_limit(limits.requestBytes) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(limits.requestMs);
        QObject::connect(&m_timer, &QTimer::timeout, socket, &QTcpSocket::abort);
        // Connected before the server's own handler: sees each chunk before it is read.
        QObject::connect(socket, &QIODevice::readyRead, this, [this] {
            if (m_upgraded) {
                return;
            }
            m_bytes += m_socket->bytesAvailable();
            if (m_bytes > m_limit) {
                m_socket->abort();
            }
        });
        // An answer going out ends the request: the next one starts afresh.
        QObject::connect(socket, &QIODevice::bytesWritten, this, [this] {
            if (!m_upgraded) {
                m_bytes = 0;
                m_timer.start();
            }
        });
        m_timer.start();
    }

    void upgrade() {
        m_upgraded = true;
        m_timer.stop();
    }

  private:
    QTcpSocket* m_socket;
    qint64 m_limit;
    qint64 m_bytes = 0;
    bool m_upgraded = false;
    QTimer m_timer;
};

}  // namespace

WebListener::WebListener(WebLimits limits, std::optional<QSslConfiguration> tls)
    : m_limits(limits), m_tls(tls.has_value()) {
    // Connections the server has not taken yet must not stop accepting before the bound does.
    setMaxPendingConnections(m_limits.connections + 1);
    if (tls) {
        setSslConfiguration(*tls);
        setHandshakeTimeout(m_limits.requestMs);
        QObject::connect(this, &QSslServer::startedEncryptionHandshake, this,
                         [this](QSslSocket* socket) { watch(socket); });
    }
}

void WebListener::incomingConnection(qintptr descriptor) {
    if (m_connections >= m_limits.connections) {
        QTcpSocket refused;
        refused.setSocketDescriptor(descriptor);
        refused.abort();
        return;
    }
    if (m_tls) {
        QSslServer::incomingConnection(descriptor);  // watched once its handshake starts
        return;
    }
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    watch(socket);
    addPendingConnection(socket);
}

void WebListener::watch(QTcpSocket* socket) {
    ++m_connections;
    auto* watch = new RequestWatch(socket, m_limits);
    const auto peer = peerOf(socket->peerAddress(), socket->peerPort());
    m_watches.insert(peer, watch);
    QObject::connect(watch, &QObject::destroyed, this, [this, peer] {
        --m_connections;
        const auto it = m_watches.find(peer);
        if (it != m_watches.end() && it->isNull()) {
            m_watches.erase(it);
        }
    });
}

void WebListener::upgraded(const QHostAddress& address, quint16 port) {
    const auto it = m_watches.constFind(peerOf(address, port));
    if (it != m_watches.constEnd() && !it->isNull()) {
        static_cast<RequestWatch*>(it->data())->upgrade();
    }
}

}  // namespace lw
