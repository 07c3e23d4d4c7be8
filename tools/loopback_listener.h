#pragma once
// The listening socket of leitwerk-sim and leitwerk-chaos and its three ways of taking
// connection requests (leitwerk-sim only ever uses Open):
//   Open       accepted as usual;
//   Refusing   not listening (the port stays bound): a connect is refused at once;
//   Blackhole  listening with a full queue, like a host that is switched off: the kernel
//              drops each SYN, and a client's non-blocking connect stays pending.
// The queue is filled by a connection of our own that is never accepted, on a listen
// backlog of 0.
#include <cstdint>
#include <string>

namespace lw::tools {

class LoopbackListener {
  public:
    enum class Mode { Open, Refusing, Blackhole };

    LoopbackListener() = default;
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // Binds 127.0.0.1:port (0: a free one) and listens; "" or the reason it failed.
    std::string start(std::uint16_t port);
    std::uint16_t port() const { return m_port; }
    Mode mode() const { return m_mode; }
    // The socket to poll for new connections; -1 unless Open.
    int pollFd() const { return m_mode == Mode::Open ? m_fd : -1; }

    // Each returns false when the change did not take (a listen on a port someone took in
    // the meantime); the caller tries again later.
    bool open();
    bool refuse();
    bool blackhole();

    // The next waiting connection (non-blocking, close-on-exec), or -1.
    int accept();

  private:
    void dropQueued();
    void closeFiller();

    int m_fd = -1;
    int m_filler = -1;
    std::uint16_t m_port = 0;
    Mode m_mode = Mode::Open;
};

}  // namespace lw::tools
