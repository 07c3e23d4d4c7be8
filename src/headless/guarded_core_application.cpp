/*
 * Passes each event on to Qt inside a catch-all, so that an exception becomes one line on standard
 * error instead of unwinding the event loop.
 */
#include "headless/guarded_core_application.h"

#include <cstdio>
#include <exception>

#include "core/journal_stream.h"

namespace lw {

namespace {

void report(const Clock& clock, const char* what) {
    const Stamp now = clock.now();
    // The temporary prefix string lives until fprintf returns, so its c_str() stays valid.
    std::fprintf(stderr, "%s%s %s Fehler: %s\n", stderrPrefix(JournalPriority::Error).c_str(),
                 now.date.c_str(), now.time.c_str(), what);
}

}  // namespace

GuardedCoreApplication::GuardedCoreApplication(int& argc, char** argv, const Clock& clock)
    : QCoreApplication(argc, argv), m_clock(clock) {}

bool GuardedCoreApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QCoreApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        report(m_clock, e.what());
    } catch (...) {
        report(m_clock, "unbekannter Fehler");
    }
    // Reached only after an exception: the sender learns that the event was not handled.
    return false;
}

}  // namespace lw
