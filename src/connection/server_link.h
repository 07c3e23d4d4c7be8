#pragma once
// The connection to the server as every part of the program uses it: one TCP connection on
// QTcpSocket, and the pending input from which every receive of the program takes its lines.
// Nothing here waits on the network: the handlers call it from timer ticks on the one thread,
// and Qt's event loop does the socket's work between them.
#include <QObject>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "alarms/line_framer.h"
#include "core/program_state.h"

class QTcpSocket;

namespace lw {

// Connecting: the connect has not completed yet, so nothing can have arrived; a caller that
// waits for an answer must not read this as a silent server. Closed: the server closed the
// connection (or reset it: Qt reports both alike), and everything it sent before has been
// received. Error: the connect failed (refused, unreachable, timed out) or the connection
// broke otherwise.
enum class ReceiveStatus { Data, Nothing, Connecting, Closed, Error };

class ServerLink final : public QObject {
    Q_OBJECT
  public:
    static constexpr std::size_t kReceiveBufferSize = 1024;
    // A server that stops reading must not make the client hoard memory for months; past this
    // the connection is dead for all practical purposes and further lines are dropped.
    static constexpr std::int64_t kMaxUnsentBytes = 1024 * 1024;
    // What is read ahead of the receives at most: a server sending faster than the client
    // takes its lines is held back by TCP instead of filling the client's memory.
    static constexpr std::int64_t kReadAheadBytes = 64 * 1024;

    explicit ServerLink(ProgramState& state);
    ~ServerLink() override;
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    // The socket library's reset: releases the previous socket, together with anything still
    // waiting to be sent, and forgets its pending input.
    void resetLibrary();
    // A new socket; one still open is released first.
    bool openSocket();
    bool socketOpen() const { return m_socket != nullptr; }
    // True once the connect of this sequence has completed, and while it has not failed.
    bool connected() const;
    // The connection of `other` becomes this one's, with its pending input and everything on
    // its way; this one's own is released first and `other` is left without one. No byte is
    // lost between: the socket itself changes hands.
    void takeOver(ServerLink& other);
    // Starts the connect and returns at once; how it goes shows in later receives.
    void connectTo(std::uint32_t addressNetworkOrder, std::uint16_t port);
    // Sends text + CR LF in one write, never waiting. Before the connection stands the line is
    // kept and goes out as soon as it does; the outcome is not reported.
    void sendLine(std::string_view text);

    // One receive of at most 1024 bytes, appended to the pending input. ReceivedCount becomes
    // the number of bytes, 0 when nothing came, the connect is under way or the server
    // closed, -1 on an error. Once a connection has failed, every later receive on it reports
    // Error; once the server has closed it, Closed, after everything it sent.
    ReceiveStatus receive();

    LineFramer& input() { return m_input; }

    // Bytes that have arrived and wait for receive.
    std::int64_t bytesWaiting() const;
    // Bytes that have arrived on this connection so far, taken by receive or waiting.
    std::int64_t bytesArrived() const { return m_bytesTaken + bytesWaiting(); }
    // Bytes of sent lines the system has not taken yet.
    std::int64_t unsentBytes() const;
    // True once the server has closed the connection or it has failed.
    bool hasEnded() const { return m_phase == Phase::Closed || m_phase == Phase::Failed; }

  signals:
    // Bytes have arrived; receive takes them.
    void dataArrived();
    // The server closed the connection or it failed; receive reports it once the bytes that
    // came before are taken.
    void ended();

  private:
    enum class Phase { Idle, Connecting, Connected, Closed, Failed };

    void release();
    // The socket's signals to this link.
    void attach();
    void onConnected();
    void onEnded(bool failed);

    ProgramState& m_state;
    QTcpSocket* m_socket = nullptr;
    Phase m_phase = Phase::Idle;
    bool m_wasConnected = false;
    std::int64_t m_bytesTaken = 0;
    // Lines sent while the connect is under way; they go out the moment it completes.
    std::string m_beforeConnect;
    LineFramer m_input;
};

}  // namespace lw
