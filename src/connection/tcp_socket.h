#pragma once
// One TCP connection in the shape of the socket calls the client is written against (reset,
// socket, connect, send, recv), over POSIX sockets. Nothing here ever waits on the network:
// the window's one thread calls it from timer ticks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lw {

// Connecting: the connect has not completed yet, so nothing can have arrived; a caller that
// waits for an answer must not read this as a silent server.
enum class ReceiveStatus { Data, Nothing, Connecting, Closed, Error };

struct ReceiveResult {
    ReceiveStatus status;
    std::size_t count;  // > 0 only for Data
};

class TcpSocket {
  public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;

    // Releases the socket, together with anything still waiting to be sent.
    void reset();

    // A new IPv4 stream socket, non-blocking and close-on-exec; a socket still open is
    // released first. False when the system cannot make one.
    bool open();
    bool isOpen() const { return m_fd >= 0; }

    // Starts a connection and returns at once; whether it succeeds shows in later receives
    // (Nothing while it is under way, Error when it failed).
    void connect(std::uint32_t addressNetworkOrder, std::uint16_t port);

    // Never blocks and never raises SIGPIPE; the outcome is not reported. Bytes the system
    // cannot take yet (connect still under way, send buffer full) are kept, in order, and go
    // out with the next send, receive or flushPending.
    void send(std::string_view bytes);

    // At most capacity bytes. Nothing when no data is waiting; Connecting while the connect is
    // under way; Closed after an orderly close by the peer; Error when the connect failed,
    // the connection broke, or the socket is not open. Once a connection has failed, every
    // later receive on it reports Error.
    ReceiveResult receive(char* buffer, std::size_t capacity);

    // Hands kept bytes to the system as far as it takes them now. Call it from a short timer
    // (or when the handle becomes writable) so that a line sent right after connect leaves
    // as soon as the connection stands rather than with the next receive.
    void flushPending();
    std::size_t pendingSendBytes() const { return m_pending.size(); }

    // True once the connect has completed (and not failed).
    bool connectionStands();

    // The system's handle, for a readiness notifier; -1 when not open.
    int nativeHandle() const { return m_fd; }

  private:
    // Classifies a failed send or recv; false when the call should simply be tried later.
    bool noteFailure(int error);

    int m_fd = -1;
    bool m_failed = false;
    bool m_connected = false;
    std::string m_pending;
};

}  // namespace lw
