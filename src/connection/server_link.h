#pragma once
// The connection to the server as every part of the program uses it: the socket, and the
// pending input from which every receive of the program takes its lines.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <string>
#include <string_view>

#include "alarms/line_framer.h"
#include "connection/tcp_socket.h"
#include "core/program_state.h"

namespace lw {

class ServerLink final : public QObject {
    Q_OBJECT
  public:
    static constexpr std::size_t kReceiveBufferSize = 1024;

    explicit ServerLink(ProgramState& state);

    // The socket library's reset: releases the previous socket and forgets its pending input.
    void resetLibrary();
    bool openSocket();
    bool socketOpen() const { return m_socket.isOpen(); }
    // True once the connect of this sequence has completed.
    bool connected() { return m_socket.connectionStands(); }
    void connectTo(std::uint32_t addressNetworkOrder, std::uint16_t port);
    // Sends text + CR LF in one send.
    void sendLine(std::string_view text);

    // One receive of at most 1024 bytes, appended to the pending input. ReceivedCount becomes
    // the number of bytes, 0 when nothing came, the connect is under way or the server
    // closed, -1 on an error.
    ReceiveStatus receive();

    LineFramer& input() { return m_input; }

  private:
    ProgramState& m_state;
    TcpSocket m_socket;
    LineFramer m_input;
    // Bytes sent before the connection stands (the "210" right after connect) go out as soon
    // as it does, not only with the next receive.
    QTimer m_flush;
};

}  // namespace lw
