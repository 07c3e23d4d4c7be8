#pragma once
// A real headless Chromium for tests, driven over the DevTools protocol through a QWebSocket:
// one page (tab), navigated, evaluated in, resized and photographed. Every call waits in a
// local event loop with a deadline, so that servers in the test's own thread keep answering
// meanwhile and a browser that hangs fails the test instead of stopping it. The destructor
// ends the browser; its profile lives in a temporary folder that goes with it.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWebSocket>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace lw::test {

// Gives the event loop turns (timers too) until done() holds or the time is up; false then.
bool runEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

class ChromiumBrowser {
  public:
    // Starts Chromium ($LW_CHROMIUM or `chromium` on the PATH) and attaches to its first page.
    // Throws std::runtime_error when it does not start or its DevTools do not answer in time.
    explicit ChromiumBrowser(std::chrono::milliseconds startTimeout = std::chrono::seconds(20));
    ~ChromiumBrowser();
    ChromiumBrowser(const ChromiumBrowser&) = delete;
    ChromiumBrowser& operator=(const ChromiumBrowser&) = delete;

    // Loads `url` and returns once its load event has fired; false when it did not in time.
    bool navigate(const QString& url, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The value of a JavaScript expression in the page (promises are awaited), as JSON.
    // Throws std::runtime_error when it throws or no answer comes in time.
    QJsonValue evaluate(const QString& expression,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Evaluates `expression` until it is truthy; false when the time ran out first.
    bool waitFor(const QString& expression, std::chrono::milliseconds timeout);

    // The page's viewport in CSS pixels; `mobile`: as a phone (meta viewport, touch).
    void setViewport(int width, int height, bool mobile = false, double scale = 1.0);

    // The visible page as PNG; empty when it failed.
    QByteArray screenshot();

    // Console errors, uncaught exceptions and blocked loads (a Content-Security-Policy
    // violation among them) the page reported so far.
    const QStringList& pageErrors() const { return m_pageErrors; }

    // One DevTools command; the "result" object, or nullopt on an error or time-out.
    std::optional<QJsonObject> command(const QString& method, const QJsonObject& params = {},
                                       std::chrono::milliseconds timeout = std::chrono::seconds(5));

  private:
    void onMessage(const QString& text);
    void stop();

    QTemporaryDir m_profile;
    QProcess m_process;
    QWebSocket m_socket;
    int m_nextId = 1;
    std::map<int, QJsonObject> m_answers;
    int m_loadEvents = 0;
    QStringList m_pageErrors;
};

}  // namespace lw::test
