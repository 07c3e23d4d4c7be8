/*
 * Carries one request over a local socket by running an event loop until the first final outcome.
 * Connecting sends the request line and starts the answer wait; incoming bytes are collected up to
 * a newline and parsed; an error, a disconnect or the deadline ends the call without an answer.
 * The handlers share the function's locals by reference, so they must not outlive the call.
 */
#include "control/control_client.h"

#include <QEventLoop>
#include <QLocalSocket>
#include <QTimer>

namespace lw {

ControlOutcome askProgram(const QString& endpoint, const ControlRequest& request,
                          std::chrono::milliseconds connectWait,
                          std::chrono::milliseconds answerWait) {
    QLocalSocket socket;
    socket.setReadBufferSize(static_cast<qint64>(kControlAnswerLimit));
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    ControlOutcome outcome;
    bool done = false;
    bool connected = false;
    QByteArray buffer;
    // Only the first outcome counts; later signals, such as a disconnect after the answer, change
    // nothing.
    const auto finish = [&](ControlOutcome result) {
        if (!done) {
            done = true;
            outcome = std::move(result);
            loop.quit();
        }
    };
    const auto read = [&] {
        // Reading never takes the buffer past kControlAnswerLimit, so an answer without a newline
        // within that many bytes fails.
        buffer += socket.read(static_cast<qint64>(kControlAnswerLimit) - buffer.size());
        if (const qsizetype end = buffer.indexOf('\n'); end >= 0) {
            const Result<ControlAnswer> answer =
                parseAnswer(std::string_view(buffer.constData(), static_cast<std::size_t>(end)));
            finish(answer ? ControlOutcome{ControlOutcome::Kind::Answered, *answer, {}}
                          : ControlOutcome{ControlOutcome::Kind::Failed, {}, answer.error()});
        } else if (buffer.size() >= static_cast<qsizetype>(kControlAnswerLimit)) {
            finish({ControlOutcome::Kind::Failed, {}, "Antwort zu lang"});
        }
    };
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&] {
        connected = true;
        socket.write(QByteArray::fromStdString(requestLine(request)));
        // Restarts the same timer, so the answer gets its full wait however long connecting took.
        deadline.start(answerWait);
    });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, read);
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, [&] {
        // A complete answer still unread at the close wins over the failure, because finish keeps
        // the first outcome.
        read();
        finish({ControlOutcome::Kind::Failed, {}, "Verbindung ohne Antwort beendet"});
    });
    QObject::connect(
        &socket, &QLocalSocket::errorOccurred, &loop, [&](QLocalSocket::LocalSocketError error) {
            if (!connected) {
                // No socket, or one a crashed program left with nobody behind it.
                const bool absent = error == QLocalSocket::ServerNotFoundError ||
                                    error == QLocalSocket::ConnectionRefusedError;
                finish({absent ? ControlOutcome::Kind::NotRunning : ControlOutcome::Kind::Failed,
                        {},
                        socket.errorString().toStdString()});
            } else if (error != QLocalSocket::PeerClosedError) {
                read();
                finish({ControlOutcome::Kind::Failed, {}, socket.errorString().toStdString()});
            }
        });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        finish({ControlOutcome::Kind::Failed,
                {},
                connected ? "keine Antwort in der erwarteten Zeit"
                          : "keine Verbindung in der erwarteten Zeit"});
    });
    deadline.start(connectWait);
    socket.connectToServer(endpoint);
    // connectToServer may emit its signals before it returns. A quit before exec has no effect, so
    // after such an early finish the loop would never end.
    if (!done) {
        loop.exec();
    }
    QObject::disconnect(&socket, nullptr, &loop, nullptr);
    socket.abort();
    return outcome;
}

}  // namespace lw
