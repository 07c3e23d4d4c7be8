#include "connection/server_link.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QtEndian>
#include <utility>

#include "core/text.h"

namespace lw {

ServerLink::ServerLink(ProgramState& state) : m_state(state) {}

ServerLink::~ServerLink() {
    release();
}

void ServerLink::release() {
    m_phase = Phase::Idle;
    m_wasConnected = false;
    m_bytesTaken = 0;
    m_beforeConnect.clear();
    QTcpSocket* socket = std::exchange(m_socket, nullptr);
    if (socket == nullptr) {
        return;
    }
    socket->disconnect(this);
    socket->abort();
    // Not at once: this may run inside one of the socket's own signals.
    socket->deleteLater();
}

void ServerLink::resetLibrary() {
    release();
    m_input.clear();
}

bool ServerLink::openSocket() {
    release();
    m_socket = new QTcpSocket(this);
    // The alarm server is always reached directly.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_socket->setReadBufferSize(kReadAheadBytes);
    attach();
    return true;
}

void ServerLink::attach() {
    connect(m_socket, &QTcpSocket::connected, this, &ServerLink::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &ServerLink::dataArrived);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { onEnded(false); });
    // Qt reports a close by the server as RemoteHostClosedError, and a reset by it the same
    // way (it cannot tell them apart); everything else ends the connection as a failure.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        onEnded(error != QAbstractSocket::RemoteHostClosedError);
    });
}

void ServerLink::takeOver(ServerLink& other) {
    if (&other == this) {
        return;
    }
    release();
    m_socket = std::exchange(other.m_socket, nullptr);
    m_phase = std::exchange(other.m_phase, Phase::Idle);
    m_wasConnected = std::exchange(other.m_wasConnected, false);
    m_bytesTaken = std::exchange(other.m_bytesTaken, 0);
    m_beforeConnect = std::exchange(other.m_beforeConnect, {});
    m_input = std::exchange(other.m_input, LineFramer());
    if (m_socket == nullptr) {
        return;
    }
    m_socket->disconnect(&other);
    m_socket->setParent(this);
    attach();
    // What arrived before the handover is not announced again by the socket.
    if (m_socket->bytesAvailable() > 0 || m_input.hasLine()) {
        emit dataArrived();
    }
    if (hasEnded()) {
        emit ended();
    }
}

bool ServerLink::connected() const {
    return m_wasConnected && m_phase != Phase::Failed;
}

void ServerLink::connectTo(std::uint32_t addressNetworkOrder, std::uint16_t port) {
    if (m_socket == nullptr) {
        return;
    }
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_socket->abort();
    }
    m_phase = Phase::Connecting;
    m_wasConnected = false;
    m_bytesTaken = 0;
    m_beforeConnect.clear();
    // With an address (no name to look up) the system's connect starts right here.
    m_socket->connectToHost(QHostAddress(qFromBigEndian(addressNetworkOrder)), port);
}

void ServerLink::onConnected() {
    m_phase = Phase::Connected;
    m_wasConnected = true;
    if (!m_beforeConnect.empty()) {
        m_socket->write(m_beforeConnect.data(), static_cast<qint64>(m_beforeConnect.size()));
        m_beforeConnect.clear();
    }
    // What was sent meanwhile leaves now, not with a later turn of the event loop.
    m_socket->flush();
}

void ServerLink::onEnded(bool failed) {
    // Qt reports one end twice (the error, then the disconnect); the first one counts.
    if (hasEnded() || m_phase == Phase::Idle) {
        return;
    }
    // A connection that never stood has failed, however Qt names the end.
    m_phase = failed || !m_wasConnected ? Phase::Failed : Phase::Closed;
    m_beforeConnect.clear();
    emit ended();
}

void ServerLink::sendLine(std::string_view text) {
    if (m_phase != Phase::Connecting && m_phase != Phase::Connected) {
        return;
    }
    std::string line(text);
    line += kCrLf;
    const auto size = static_cast<qint64>(line.size());
    if (unsentBytes() + size > kMaxUnsentBytes) {
        if (m_phase == Phase::Connected) {
            m_socket->flush();  // hands the system what it takes now
        }
        if (m_phase != Phase::Connecting && m_phase != Phase::Connected) {
            return;  // the flush found the connection broken
        }
        if (unsentBytes() + size > kMaxUnsentBytes) {
            return;
        }
    }
    if (m_phase == Phase::Connecting) {
        m_beforeConnect += line;
        return;
    }
    m_socket->write(line.data(), size);
    m_socket->flush();
}

ReceiveStatus ServerLink::receive() {
    ReceiveStatus status = ReceiveStatus::Error;
    qint64 count = 0;
    if (m_socket != nullptr && m_socket->bytesAvailable() > 0) {
        char buffer[kReceiveBufferSize];
        count = m_socket->read(buffer, sizeof buffer);
        if (count > 0) {
            m_bytesTaken += count;
            m_input.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
            status = ReceiveStatus::Data;
        }
    }
    if (status != ReceiveStatus::Data && m_socket != nullptr) {
        switch (m_phase) {
            case Phase::Idle:
            case Phase::Connecting:
                status = ReceiveStatus::Connecting;
                break;
            case Phase::Connected:
                status = ReceiveStatus::Nothing;
                break;
            case Phase::Closed:
                status = ReceiveStatus::Closed;
                break;
            case Phase::Failed:
                status = ReceiveStatus::Error;
                break;
        }
    }
    switch (status) {
        case ReceiveStatus::Data:
            m_state.ReceivedCount = static_cast<int>(count);
            break;
        case ReceiveStatus::Error:
            m_state.ReceivedCount = -1;
            break;
        case ReceiveStatus::Nothing:
        case ReceiveStatus::Connecting:
        case ReceiveStatus::Closed:
            m_state.ReceivedCount = 0;
            break;
    }
    return status;
}

std::int64_t ServerLink::bytesWaiting() const {
    return m_socket != nullptr ? m_socket->bytesAvailable() : 0;
}

std::int64_t ServerLink::unsentBytes() const {
    return static_cast<std::int64_t>(m_beforeConnect.size()) +
           (m_socket != nullptr ? m_socket->bytesToWrite() : 0);
}

}  // namespace lw
