#pragma once
// The guarded event loop: an error in any handler abandons that handler, shows "Fehler"
// once and the program goes on with the next event.
#include <QApplication>
#include <functional>

namespace lw {

class GuardedApplication final : public QApplication {
    Q_OBJECT
  public:
    GuardedApplication(int& argc, char** argv);

    // Shows the "Fehler" box. Until set, failures are only reported on standard error.
    void setErrorReporter(std::function<void()> report) { m_report = std::move(report); }

    bool notify(QObject* receiver, QEvent* event) override;

    // Reports a failure the way a failing handler does; for handlers run outside notify().
    void reportFailure(const char* what);

  private:
    std::function<void()> m_report;
    bool m_reportOpen = false;
};

}  // namespace lw
