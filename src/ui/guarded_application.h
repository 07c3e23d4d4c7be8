#pragma once
// The guarded event loop: an error in any handler abandons that handler, shows "Fehler" with
// its cause once and the program goes on with the next event.
#include <QApplication>
#include <functional>
#include <string>

namespace lw {

class GuardedApplication final : public QApplication {
    Q_OBJECT
  public:
    GuardedApplication(int& argc, char** argv);

    // Shows the "Fehler" box for the failure's cause (German, UTF-8: what failed, why, which
    // file). Until set, failures are only reported on standard error.
    void setErrorReporter(std::function<void(const std::string& what)> report) {
        m_report = std::move(report);
    }

    bool notify(QObject* receiver, QEvent* event) override;

    // Reports a failure the way a failing handler does; for handlers run outside notify().
    void reportFailure(const char* what);

  private:
    std::function<void(const std::string& what)> m_report;
    bool m_reportOpen = false;
};

}  // namespace lw
