#pragma once
// What leitwerk-sim and leitwerk-chaos share: the stop signals and the wait for the sockets,
// a connection's buffers, taking its lines, sending, the orderly close and the record file.
// Both serve on one thread in one poll loop.
#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lw::tools {

using Clock = std::chrono::steady_clock;

// SIGTERM and SIGINT end the server. They get through only inside wait(), so none slips in
// between the check of requested() and the wait. SIGPIPE is ignored.
class StopSignals {
  public:
    StopSignals();
    bool requested() const;
    // Waits for the sockets in fds (a negative fd is left out), until wake (max: no limit) or
    // a stop signal; ppoll's result, errno as it left it.
    int wait(std::vector<pollfd>& fds, Clock::time_point wake) const;

  private:
    sigset_t m_waitMask{};
};

// One connection of a client.
struct Peer {
    int fd = -1;
    std::string input;   // the client's line so far
    std::string output;  // bytes not yet taken by the socket
    bool closing = false;
    Clock::time_point closeDeadline{};
};

// Everything clients send, appended to a file as it comes (--record); nothing when not open.
class RecordFile {
  public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    bool open(const std::string& path);  // false: errno says why
    void write(const char* bytes, std::size_t n);
    void close();

  private:
    std::FILE* m_file = nullptr;
};

enum class PeerState { Open, Closed, Failed };

// Takes what the client sent: records it and hands on each whole line without its CR LF.
// Open once the socket has nothing more for now; Closed or Failed when the client is gone
// (the caller closes the connection).
PeerState readLines(Peer& peer, RecordFile& record,
                    const std::function<void(std::string_view line)>& onLine);

enum class SendState { Sent, Full, Failed, Closed };

// Sends what the output holds; Full when the socket takes no more now, Failed when the
// connection broke (the caller closes it), Closed when it was closed already.
SendState sendOutput(Peer& peer);

// The orderly close. What the client sent last is still recorded; unread input would turn
// the close into a reset.
void closeOrderly(Peer& peer, RecordFile& record);

// Sends what is queued for the peer before the server exits, until deadline at the latest.
// flush(peer) sends (and closes on failure); true when everything went out.
template <typename P, typename Flush>
void sendBeforeExit(P& peer, Clock::time_point deadline, Flush flush) {
    while (peer.fd >= 0 && !peer.output.empty() && Clock::now() < deadline) {
        if (!flush(peer)) {
            pollfd p{peer.fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
        }
    }
}

// One look at the sockets: waits as StopSignals::wait does, then reads and sends on the
// connections and accepts new ones when listenFd (negative: none) is ready. False when the
// wait failed, errno says why; a signal only cuts the wait short.
template <typename P, typename Read, typename Flush, typename Accept>
bool pollOnce(const StopSignals& signals, std::vector<pollfd>& fds, std::vector<P>& peers,
              int listenFd, Clock::time_point wake, Read read, Flush flush, Accept accept) {
    fds.clear();
    for (const auto& peer : peers) {
        const short events = static_cast<short>(POLLIN | (peer.output.empty() ? 0 : POLLOUT));
        fds.push_back({peer.fd, events, 0});
    }
    fds.push_back({listenFd, POLLIN, 0});
    if (signals.wait(fds, wake) < 0) {
        return errno == EINTR;
    }
    // Connections accepted below are not in fds; those polled come first, in order.
    const std::size_t polled = fds.size() - 1;
    for (std::size_t i = 0; i < polled; ++i) {
        P& peer = peers[i];
        if (peer.fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            read(peer);
        }
        if (peer.fd >= 0 && (fds[i].revents & POLLOUT) != 0) {
            flush(peer);
        }
    }
    if ((fds.back().revents & POLLIN) != 0) {
        accept();
    }
    return true;
}

// Each write to fd leaves as a segment of its own: script sends stay apart on the wire.
void sendAtOnce(int fd);

}  // namespace lw::tools
