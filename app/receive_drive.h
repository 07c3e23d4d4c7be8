#pragma once
// Reception driven by the socket: bytes that arrive (or an end of the connection) while tmrRead
// is enabled run the receive tick at once, and while more is waiting the next tick follows
// right after, through the event loop. The 100 ms timer stays as the fallback. Whatever stops
// tmrRead to wait for an answer of its own still keeps the receive loop away from it.
#include <QObject>
#include <QTimer>
#include <functional>

#include "connection/server_link.h"

namespace lw {

class ReceiveDrive final : public QObject {
    Q_OBJECT
  public:
    // runTick: the guarded tmrRead handler, as its binding runs it.
    ReceiveDrive(ServerLink& link, QTimer* tmrRead, std::function<void()> runTick);

  private:
    void schedule();
    void run();

    ServerLink& m_link;
    QTimer* m_tmrRead;
    std::function<void()> m_runTick;
    bool m_scheduled = false;
};

}  // namespace lw
