#pragma once
// The event loop without a window: an error in any handler abandons that handler, goes to
// standard error with date and time, and the program goes on with the next event.
#include <QCoreApplication>

#include "core/clock.h"

namespace lw {

class GuardedCoreApplication final : public QCoreApplication {
  public:
    GuardedCoreApplication(int& argc, char** argv, const Clock& clock);

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    const Clock& m_clock;
};

}  // namespace lw
