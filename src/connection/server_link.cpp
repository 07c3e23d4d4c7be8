#include "connection/server_link.h"

#include "core/text.h"

namespace lw {

ServerLink::ServerLink(ProgramState& state) : m_state(state) {
    m_flush.setInterval(5);
    connect(&m_flush, &QTimer::timeout, this, [this] {
        m_socket.flushPending();
        if (m_socket.pendingSendBytes() == 0 || !m_socket.isOpen()) {
            m_flush.stop();
        }
    });
}

void ServerLink::resetLibrary() {
    m_flush.stop();
    m_socket.reset();
    m_input.clear();
}

bool ServerLink::openSocket() {
    return m_socket.open();
}

void ServerLink::connectTo(std::uint32_t addressNetworkOrder, std::uint16_t port) {
    m_socket.connect(addressNetworkOrder, port);
}

void ServerLink::sendLine(std::string_view text) {
    std::string line(text);
    line += kCrLf;
    m_socket.send(line);
    if (m_socket.pendingSendBytes() > 0) {
        m_flush.start();
    }
}

ReceiveStatus ServerLink::receive() {
    char buffer[kReceiveBufferSize];
    const ReceiveResult result = m_socket.receive(buffer, sizeof buffer);
    switch (result.status) {
        case ReceiveStatus::Data:
            m_state.ReceivedCount = static_cast<int>(result.count);
            m_input.feed(std::string_view(buffer, result.count));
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
    return result.status;
}

}  // namespace lw
