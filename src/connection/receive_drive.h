#pragma once
// Reception driven by the socket: bytes that arrive (or an end of the connection) while tmrRead
// is enabled run the receive tick at once, and while more is waiting the next tick follows
// right after, through the event loop. The 100 ms timer stays as the fallback. Whatever stops
// tmrRead to wait for an answer of its own still keeps the receive loop away from it.
#include <QElapsedTimer>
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

    // What has arrived when the program is to end is still received and dispatched, for at
    // most kFinalLimitMs: done runs once nothing has been waiting for kFinalQuietMs (the
    // system gets its turn to hand over what it holds), or when reception stops (tmrRead off,
    // as without a connection: then at once, before this returns).
    static constexpr int kFinalLimitMs = 1000;
    static constexpr int kFinalQuietMs = 50;
    void receiveRest(std::function<void()> done);

  private:
    void schedule();
    void run();
    void checkRest();

    ServerLink& m_link;
    QTimer* m_tmrRead;
    std::function<void()> m_runTick;
    bool m_scheduled = false;
    std::function<void()> m_restDone;
    QTimer m_restCheck;
    QElapsedTimer m_restClock;
    qint64 m_lastArrival = 0;
};

}  // namespace lw
