/*
 * Starts a Chromium process, finds its debugging socket and turns DevTools JSON messages into
 * blocking calls. The constructor goes from process to port file, page list and socket, and throws
 * if a step fails. Every request passes through command(), which sends a numbered message and
 * turns the event loop until onMessage() has stored the answer with that number. Messages without
 * a number are events: they raise the load counter that navigate() watches or add to the page
 * errors. Waiting runs other events of the same thread, so handlers may be entered during any
 * call.
 */
#include "chromium_browser.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <stdexcept>

namespace lw::test {

namespace {}  // namespace

// The condition is tested before the deadline, so one that already holds gives true even with a
// timeout of zero. It is called about every 5 ms and may have side effects, as the constructor's
// lambdas do.
bool runEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QEventLoop loop;
        // Wakes the loop even when no event arrives; without it exec() could block for good and
        // the deadline would not be looked at again.
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

namespace {

// The port Chromium chose: the first line of DevToolsActivePort in its profile.
std::optional<int> devToolsPort(const QString& profile) {
    QFile file(profile + "/DevToolsActivePort");
    // The file is missing until the browser has written it, so nullopt here means "ask again", not
    // failure.
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    bool ok = false;
    const int port = file.readLine().trimmed().toInt(&ok);
    return ok && port > 0 ? std::optional<int>(port) : std::nullopt;
}

// The DevTools address of the browser's first page, from /json/list.
std::optional<QUrl> pageSocketUrl(int port, std::chrono::milliseconds timeout) {
    QNetworkAccessManager network;
    QNetworkReply* reply =
        network.get(QNetworkRequest(QUrl(QString("http://127.0.0.1:%1/json/list").arg(port))));
    const bool finished = runEventsUntil([&] { return reply->isFinished(); }, timeout);
    // Deletion is deferred to a later turn of the event loop, so the reply can still be read
    // below.
    reply->deleteLater();
    if (!finished || reply->error() != QNetworkReply::NoError) {
        return std::nullopt;
    }
    for (const QJsonValue& target : QJsonDocument::fromJson(reply->readAll()).array()) {
        if (target["type"].toString() == "page") {
            return QUrl(target["webSocketDebuggerUrl"].toString());
        }
    }
    return std::nullopt;
}

}  // namespace

ChromiumBrowser::ChromiumBrowser(std::chrono::milliseconds startTimeout) {
    if (!m_profile.isValid()) {
        throw std::runtime_error("no temporary folder for the browser's profile");
    }
    // Removed by stop(), once the browser has let go of it.
    m_profile.setAutoRemove(false);
    const QByteArray chosen = qgetenv("LW_CHROMIUM");
    const QString program = chosen.isEmpty() ? QString("chromium") : QString::fromLocal8Bit(chosen);
    m_process.setProgram(program);
    m_process.setArguments(
        {"--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-address=127.0.0.1",
         "--remote-debugging-port=0", "--user-data-dir=" + m_profile.path(), "--no-first-run",
         "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--mute-audio", "--hide-scrollbars",
         "--window-size=1280,800", "--lang=de-DE", "about:blank"});
    // German forms (date fields as TT.MM.JJJJ), as at a German station.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LANG", "de_DE.UTF-8");
    environment.insert("LANGUAGE", "de");
    m_process.setProcessEnvironment(environment);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        throw std::runtime_error(("cannot start " + program).toStdString());
    }
    // One time budget for the steps that follow: if the port takes 6 of 20 seconds, page list and
    // socket share the remaining 14.
    QDeadlineTimer deadline(startTimeout);
    std::optional<int> port;
    runEventsUntil(
        [&] {
            // The assignment keeps the port for the code after the wait. A browser that has
            // already exited ends the wait early, with no port.
            return (port = devToolsPort(m_profile.path())).has_value() ||
                   m_process.state() == QProcess::NotRunning;
        },
        startTimeout);
    std::optional<QUrl> page;
    if (port) {
        runEventsUntil(
            [&] {
                // A request that fails or lists no page is repeated until the deadline; each try
                // gets at most two seconds.
                return (page = pageSocketUrl(*port, std::chrono::seconds(2))).has_value() ||
                       deadline.hasExpired();
            },
            std::chrono::milliseconds(deadline.remainingTime()));
    }
    if (!page) {
        // A constructor that throws gets no destructor call, so the process and the profile must
        // be cleaned up here.
        stop();
        throw std::runtime_error("Chromium's DevTools did not answer");
    }
    // Connected before the socket opens, so that no message can arrive without a receiver.
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket,
                     [this](const QString& text) { onMessage(text); });
    m_socket.open(*page);
    if (!runEventsUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; },
                        std::chrono::milliseconds(deadline.remainingTime()))) {
        stop();
        throw std::runtime_error("cannot attach to Chromium's page");
    }
    // Events are sent only for enabled domains: without Page, navigate() would wait in vain for
    // its load event, and without Runtime and Log, pageErrors() would stay empty.
    for (const char* domain : {"Page.enable", "Runtime.enable", "Log.enable"}) {
        if (!command(domain)) {
            stop();
            throw std::runtime_error(std::string("Chromium refused ") + domain);
        }
    }
}

ChromiumBrowser::~ChromiumBrowser() {
    stop();
}

void ChromiumBrowser::stop() {
    // Closed by itself, the browser ends its helper processes before it exits.
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        // The answer is ignored, since the browser may be gone before it sends one.
        command("Browser.close", {}, std::chrono::seconds(2));
        m_socket.close();
    }
    // Three stages of up to 3 seconds each: leave by itself, terminate, kill.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(3000)) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    // Its helper processes may still write to the profile for a moment after the browser.
    QDir profile(m_profile.path());
    // Up to 100 tries with pauses of 50 ms, so about 5 seconds of waiting at most.
    for (int attempt = 0; attempt < 100 && profile.exists(); ++attempt) {
        if (profile.removeRecursively()) {
            break;
        }
        QThread::msleep(50);
    }
}

void ChromiumBrowser::onMessage(const QString& text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (message.contains("id")) {
        // Filed by number, so a command sent while another is still waiting cannot take the
        // other's answer.
        m_answers[message["id"].toInt()] = message;
        return;
    }
    const QString method = message["method"].toString();
    const QJsonObject params = message["params"].toObject();
    if (method == "Page.loadEventFired") {
        ++m_loadEvents;
    } else if (method == "Runtime.exceptionThrown") {
        const QJsonObject details = params["exceptionDetails"].toObject();
        m_pageErrors << "exception: " + details["exception"].toObject()["description"].toString(
                                            details["text"].toString());
    } else if (method == "Runtime.consoleAPICalled" && params["type"].toString() == "error") {
        QStringList parts;
        for (const QJsonValue& arg : params["args"].toArray()) {
            // Only arguments with a plain value give text: console.error("a", 3) becomes "console:
            // a 3", while an object sent without a value leaves an empty part.
            parts << arg.toObject()["value"].toVariant().toString();
        }
        m_pageErrors << "console: " + parts.join(' ');
    } else if (method == "Log.entryAdded") {
        const QJsonObject entry = params["entry"].toObject();
        if (entry["level"].toString() == "error") {
            m_pageErrors << "log: " + entry["text"].toString();
        }
    }
}

std::optional<QJsonObject> ChromiumBrowser::command(const QString& method,
                                                    const QJsonObject& params,
                                                    std::chrono::milliseconds timeout) {
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        return std::nullopt;
    }
    const int id = m_nextId++;
    QJsonObject message{{"id", id}, {"method", method}};
    if (!params.isEmpty()) {
        message["params"] = params;
    }
    m_socket.sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    if (!runEventsUntil([&] { return m_answers.count(id) > 0; }, timeout)) {
        return std::nullopt;
    }
    const QJsonObject answer = m_answers[id];
    m_answers.erase(id);
    if (answer.contains("error")) {
        return std::nullopt;
    }
    // A command with nothing to return yields an empty object, which still counts as success for
    // callers that test the optional.
    return answer["result"].toObject();
}

bool ChromiumBrowser::navigate(const QString& url, std::chrono::milliseconds timeout) {
    // Read before sending, because the load event may arrive while command() still waits for its
    // answer. The timeout applies to each of the two waits, so 10 seconds can become 20.
    const int before = m_loadEvents;
    if (!command("Page.navigate", {{"url", url}}, timeout)) {
        return false;
    }
    return runEventsUntil([&] { return m_loadEvents > before; }, timeout);
}

QJsonValue ChromiumBrowser::evaluate(const QString& expression, std::chrono::milliseconds timeout) {
    const std::optional<QJsonObject> result = command(
        "Runtime.evaluate",
        {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, timeout);
    if (!result) {
        throw std::runtime_error("no answer to: " + expression.toStdString());
    }
    if (result->contains("exceptionDetails")) {
        const QJsonObject details = (*result)["exceptionDetails"].toObject();
        throw std::runtime_error(
            (expression + ": " +
             details["exception"].toObject()["description"].toString(details["text"].toString()))
                .toStdString());
    }
    // An expression without a JSON value, such as undefined, gives an undefined QJsonValue instead
    // of throwing.
    return (*result)["result"].toObject()["value"];
}

bool ChromiumBrowser::waitFor(const QString& expression, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    // toBool() is false for anything but a JSON boolean, so a non-empty document.title would never
    // count without this conversion. A promise is not awaited here and counts as true at once.
    const QString truthy = "Boolean(" + expression + ")";
    for (;;) {
        const std::optional<QJsonObject> result =
            command("Runtime.evaluate", {{"expression", truthy}, {"returnByValue", true}},
                    std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1)));
        // An expression that throws has no true value and is simply tried again, so it may refer
        // to things the page has yet to create.
        if (result && (*result)["result"].toObject()["value"].toBool()) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        // A condition that never holds makes this a 20 ms pause in which servers and sockets of
        // this thread keep working.
        runEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    }
}

void ChromiumBrowser::setViewport(int width, int height, bool mobile, double scale) {
    command(
        "Emulation.setDeviceMetricsOverride",
        {{"width", width}, {"height", height}, {"deviceScaleFactor", scale}, {"mobile", mobile}});
}

QByteArray ChromiumBrowser::screenshot() {
    const std::optional<QJsonObject> result =
        command("Page.captureScreenshot", {{"format", "png"}}, std::chrono::seconds(10));
    if (!result) {
        return {};
    }
    // DevTools sends the image as Base64 text inside the JSON answer.
    return QByteArray::fromBase64((*result)["data"].toString().toLatin1());
}

}  // namespace lw::test
