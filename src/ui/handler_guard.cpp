/*
 * Wraps event handlers so that their failures end as reports. guarded() builds a table row that
 * runs the handler and then raises what m_held has put aside; report() sends either failure to one
 * outlet. The rows point back to the guard, so it must outlive them.
 */
#include "ui/handler_guard.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "core/journal_stream.h"
#include "ui/guarded_application.h"

namespace lw {

EventBinding HandlerGuard::guarded(const char* name, QObject* source, EventKind kind,
                                   std::function<void(QEvent*)> run) {
    return {name, source, kind, [this, name, run = std::move(run)](QEvent* e) {
                try {
                    run(e);
                    // Still inside the try, so a held failure is reported under this handler's
                    // name; a handler that throws skips this.
                    m_held.raise();
                } catch (const std::exception& failure) {
                    report(std::string(name) + ": " + failure.what());
                } catch (...) {
                    report(std::string(name) + ": unbekannter Fehler");
                }
            }};
}

void HandlerGuard::report(const std::string& what) {
    if (m_face != nullptr) {
        // The face's own line, written beside the event thread: a stalled standard error
        // must not hold up reception.
        m_face->showError(QString::fromStdString(what));
    } else if (auto* app = qobject_cast<GuardedApplication*>(QCoreApplication::instance())) {
        app->reportFailure(what.c_str());
    } else {
        std::fprintf(stderr, "%sFehler: %s\n", stderrPrefix(JournalPriority::Error).c_str(),
                     what.c_str());
    }
}

void HandlerGuard::reportHeld() {
    // Outside a handler there is no name to put in front of the cause.
    if (const std::exception_ptr failure = m_held.take()) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            report(e.what());
        }
    }
}

}  // namespace lw
