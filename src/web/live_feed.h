#pragma once
// The clients of /api/live: every message goes to each of them as it happens. A client that
// does not read has its messages pile up in its socket; once they pass the bound it is
// dropped, so that it never holds up the others or the program's memory.
#include <QByteArray>
#include <QObject>
#include <QWebSocket>
#include <memory>
#include <string>
#include <vector>

namespace lw {

class LiveFeed {
  public:
    // What one client may leave unread before it is dropped.
    static constexpr qint64 kBufferBytes = 1 << 20;

    explicit LiveFeed(qint64 bufferBytes = kBufferBytes) : m_bufferBytes(bufferBytes) {}
    ~LiveFeed();

    // A new client; while `catchingUp`, what is sent is held for it until caughtUp().
    QWebSocket* add(std::unique_ptr<QWebSocket> socket, bool catchingUp);
    // Sends `backlog` (in order) to a client that is catching up, then what was held for it
    // meanwhile, without the alarms `backlog` already had. Nothing when it is gone.
    void caughtUp(QWebSocket* socket, const std::vector<QByteArray>& backlog,
                  const std::vector<std::string>& backlogIds);

    // `message` to every client; `alarmId`: of the alarm it carries, else "".
    void send(const QByteArray& message, const std::string& alarmId = {});

    std::size_t size() const { return m_clients.size(); }

  private:
    struct Client {
        std::unique_ptr<QWebSocket> socket;
        bool catchingUp = false;
        std::vector<std::pair<QByteArray, std::string>> held;
        qint64 heldBytes = 0;
    };
    Client* find(QWebSocket* socket);
    // Sends or drops: false when the client went over its bound.
    bool deliver(Client& client, const QByteArray& message);
    void drop(QWebSocket* socket);

    qint64 m_bufferBytes;
    std::vector<Client> m_clients;
    QObject m_context;
};

}  // namespace lw
