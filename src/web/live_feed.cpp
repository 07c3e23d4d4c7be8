/*
 * Passes messages on to the connected WebSocket clients and bounds what may pile up for each. A
 * client added as catching up collects messages in `held` until caughtUp() has sent the backlog;
 * from then on send() goes straight to its socket through deliver(). drop() removes a client from
 * the list, which makes pointers and references into m_clients stale, so callers look a client up
 * anew or return at once.
 */
#include "web/live_feed.h"

#include <QTimer>
#include <algorithm>
#include <unordered_set>

namespace lw {

LiveFeed::~LiveFeed() {
    // Cut the signals first: a socket that ends while the feed is being destroyed must not call
    // drop().
    for (Client& client : m_clients) {
        client.socket->disconnect(&m_context);
    }
}

QWebSocket* LiveFeed::add(std::unique_ptr<QWebSocket> socket, bool catchingUp) {
    QWebSocket* raw = socket.get();
    QObject::connect(raw, &QWebSocket::disconnected, &m_context, [this, raw] { drop(raw); });
    // A client has nothing to say here: what it sends is read and forgotten.
    QObject::connect(raw, &QWebSocket::textMessageReceived, &m_context, [] {});
    // Keeps the socket from buffering more than 4096 bytes of what a client sends.
    raw->setReadBufferSize(4096);
    m_clients.push_back(Client{std::move(socket), catchingUp, {}, 0});
    return raw;
}

LiveFeed::Client* LiveFeed::find(QWebSocket* socket) {
    const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                 [socket](const Client& c) { return c.socket.get() == socket; });
    return it == m_clients.end() ? nullptr : &*it;
}

void LiveFeed::caughtUp(QWebSocket* socket, const std::vector<QByteArray>& backlog,
                        const std::vector<std::string>& backlogIds) {
    Client* client = find(socket);
    if (client == nullptr) {
        return;
    }
    client->catchingUp = false;
    const std::unordered_set<std::string> had(backlogIds.begin(), backlogIds.end());
    // Moved into a local list, since deliver() may drop the client and its own list with it.
    std::vector<std::pair<QByteArray, std::string>> held = std::move(client->held);
    client->held.clear();
    client->heldBytes = 0;
    for (const QByteArray& message : backlog) {
        // False means the client is already erased: `client` must not be touched again.
        if (!deliver(*client, message)) {
            return;
        }
    }
    for (const auto& [message, id] : held) {
        // Came in while the store was read and is in the backlog too. Messages without an alarm id
        // are sent in any case.
        if (!id.empty() && had.contains(id)) {
            continue;
        }
        if (!deliver(*client, message)) {
            return;
        }
    }
}

void LiveFeed::send(const QByteArray& message, const std::string& alarmId) {
    // A copy: dropping a client changes the list.
    std::vector<QWebSocket*> sockets;
    sockets.reserve(m_clients.size());
    for (const Client& client : m_clients) {
        sockets.push_back(client.socket.get());
    }
    for (QWebSocket* socket : sockets) {
        Client* client = find(socket);
        if (client == nullptr) {
            continue;
        }
        if (client->catchingUp) {
            client->heldBytes += message.size();
            if (client->heldBytes > m_bufferBytes) {
                drop(socket);
                continue;
            }
            client->held.emplace_back(message, alarmId);
            continue;
        }
        deliver(*client, message);
    }
}

bool LiveFeed::deliver(Client& client, const QByteArray& message) {
    // With the default bound of 1048576 bytes, 1000000 still unsent and a message of 60000 make
    // 1060000: the client is dropped and the message not sent.
    if (client.socket->bytesToWrite() + message.size() > m_bufferBytes) {
        drop(client.socket.get());
        return false;
    }
    client.socket->sendTextMessage(QString::fromUtf8(message));
    return true;
}

void LiveFeed::drop(QWebSocket* socket) {
    const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                 [socket](const Client& c) { return c.socket.get() == socket; });
    if (it == m_clients.end()) {
        return;
    }
    std::unique_ptr<QWebSocket> gone = std::move(it->socket);
    m_clients.erase(it);
    // Before abort(), whose disconnected signal would otherwise lead back into drop().
    gone->disconnect(&m_context);
    gone->abort();
    // Not inside its own signal: deleted from the event loop.
    gone.release()->deleteLater();
}

}  // namespace lw
