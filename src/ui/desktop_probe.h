#pragma once
// What the desktop offers the alarm path right now: a notification service and a tray. Asked
// without waiting: look() sends the questions, the getters give the answers of the last look.
#include <functional>
#include <memory>
#include <optional>

namespace lw {

class DesktopProbe {
  public:
    virtual ~DesktopProbe() = default;
    // Sends the questions (none while earlier ones are still out); returns at once.
    virtual void look() = 0;
    // Nothing before the first answer.
    virtual std::optional<bool> notificationService() const = 0;
    // Whether a tray icon can be shown now.
    virtual bool tray() = 0;
    // Called on the event thread when an answer has come.
    void setAnswered(std::function<void()> answered) { m_answered = std::move(answered); }

  protected:
    void answered() {
        if (m_answered) {
            m_answered();
        }
    }

  private:
    std::function<void()> m_answered;
};

// Looks once at once.
std::unique_ptr<DesktopProbe> makeDesktopProbe();

}  // namespace lw
