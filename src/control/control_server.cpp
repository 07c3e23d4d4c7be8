/*
 * Opens the local socket and hands each waiting connection either to a new ControlSession or to
 * ControlSession::refuse. The sessions do the reading and answering on the event loop; this class
 * only decides who gets in and with which waits. The number of callers is shared with the
 * sessions: they change it, and here it is only read.
 */
#include "control/control_server.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <algorithm>

#include "control/control_endpoint.h"
#include "control/control_session.h"

namespace lw {

ControlServer::ControlServer(std::string folder, ControlCommands& commands, QObject* parent)
    : QObject(parent),
      m_folder(std::move(folder)),
      m_commands(commands),
      m_server(new QLocalServer(this)) {
    // Has to be set before listen, since it acts when the socket is created.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] { acceptCallers(); });
}

// The sessions end with it; each holds its own share of the count.
ControlServer::~ControlServer() = default;

Result<> ControlServer::listen(bool takeOverStale) {
    const Result<QString> endpoint = controlEndpoint(m_folder, EndpointUse::Listen);
    if (!endpoint) {
        return fail("Befehlskanal nicht geöffnet: " + endpoint.error());
    }
    if (takeOverStale) {
        QLocalServer::removeServer(*endpoint);
    } else if (endpointTaken(*endpoint)) {
        return fail("Befehlskanal " + endpoint->toStdString() +
                    " nicht geöffnet: er ist belegt, vielleicht von einem zweiten Leitwerk");
    }
    if (!m_server->listen(*endpoint)) {
        return fail("Befehlskanal " + endpoint->toStdString() +
                    " nicht geöffnet: " + m_server->errorString().toStdString());
    }
    return {};
}

bool ControlServer::isListening() const {
    return m_server->isListening();
}

QString ControlServer::endpoint() const {
    return m_server->fullServerName();
}

std::chrono::milliseconds ControlServer::divided(std::chrono::milliseconds wait) const {
    // Whole-number division could give 0, and a timer of 0 ms fires at once: 2000 ms divided by
    // 5000 is 0 and becomes 1 ms.
    return std::max(std::chrono::milliseconds(1), wait / m_divisor);
}

void ControlServer::acceptCallers() {
    const ControlWaits waits{divided(kRequestWait), divided(kAnswerWait), divided(kProbeWait),
                             divided(kLingerWait)};
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // A session raises the count in its constructor, so the next turn of this loop already
        // sees it: with three callers served and two waiting, the first gets a session and the
        // second is refused.
        if (*m_callers >= kMaxCallers) {
            ControlSession::refuse(
                socket, {kControlNoAnswer, "Leitwerk ist beschäftigt - bitte erneut versuchen"},
                waits.linger);
            continue;
        }
        // No pointer is kept: the session deletes itself when its caller is done, or goes with the
        // server as its child.
        new ControlSession(socket, m_commands, waits, m_callers, this);
    }
}

}  // namespace lw
