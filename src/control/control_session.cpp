/*
 * Takes one caller from request to answer in three stages, told apart by two flags: reading until
 * m_asked, waiting for the commands, then closing once m_answered is set. A single timer bounds
 * the current stage and is started anew at each change, so timedOut reads the flags to know which
 * wait ran out. The commands may reply at once, later or after the session is gone. Each ending
 * goes through deleteLater or the parent, and the destructor gives the caller's place back.
 */
#include "control/control_session.h"

#include <QLocalSocket>
#include <QPointer>
#include <exception>
#include <utility>

namespace lw {

namespace {

constexpr std::size_t kTextLimit = kControlAnswerLimit / 8;

// Codes beyond the exit codes a shell can tell apart are no answer the caller can use.
int exitCodeOf(int code) {
    // A shell sees only the low eight bits, so 256 would look like 0, that is success; here it
    // becomes 1.
    return code >= 0 && code <= 125 ? code : kControlRefused;
}

// Whole seconds are rounded down: 3000 ms gives "3 s", 1500 ms gives "1 s", and 300 ms, as with a
// timer divisor, stays "300 ms".
std::string seconds(std::chrono::milliseconds wait) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    return whole >= 1 ? std::to_string(whole) + " s" : std::to_string(wait.count()) + " ms";
}

}  // namespace

ControlSession::ControlSession(QLocalSocket* socket, ControlCommands& commands,
                               const ControlWaits& waits, std::shared_ptr<int> callers,
                               QObject* parent)
    : QObject(parent),
      m_socket(socket),
      m_commands(commands),
      m_waits(waits),
      m_callers(std::move(callers)) {
    ++*m_callers;
    // Until now the socket was a child of the server; as a child of the session it is deleted
    // together with it.
    m_socket->setParent(this);
    // What a caller sends beyond one request is never read: it must not pile up either.
    m_socket->setReadBufferSize(static_cast<qint64>(kControlRequestLimit));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { timedOut(); });
    connect(m_socket, &QLocalSocket::readyRead, this, [this] { read(); });
    // Gone before the answer: a late answer then finds no session and reaches nobody.
    connect(m_socket, &QLocalSocket::disconnected, this, [this] { deleteLater(); });
    // Started before the first read, since that read may already move on to a later stage with its
    // own wait, which this start would overwrite.
    m_timer.start(m_waits.request);
    // Bytes that arrived before readyRead was connected raise no signal of their own, so they are
    // fetched here.
    read();
}

ControlSession::~ControlSession() {
    --*m_callers;
}

void ControlSession::read() {
    while (!m_asked && !m_answered) {
        // Stays above 0: a buffer that reaches the limit without a line feed is answered below and
        // ends the loop.
        const qint64 room = static_cast<qint64>(kControlRequestLimit) - m_buffer.size();
        const QByteArray chunk = m_socket->read(room);
        if (chunk.isEmpty()) {
            return;
        }
        m_buffer += chunk;
        if (const qsizetype end = m_buffer.indexOf('\n'); end >= 0) {
            QByteArray line = m_buffer.left(end);
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            // Set before parsing, so that bytes behind the line feed are not taken for a second
            // request.
            m_asked = true;
            const Result<ControlRequest> request = parseRequest(
                std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
            if (!request) {
                answer({kControlBadRequest, request.error()});
                return;
            }
            ask(*request);
            return;
        }
        // A line whose LF is byte 4096 was accepted above; 4096 bytes without one are too many.
        if (m_buffer.size() >= static_cast<qsizetype>(kControlRequestLimit)) {
            answer({kControlBadRequest, "Anfrage zu lang (höchstens " +
                                            std::to_string(kControlRequestLimit) + " Byte)"});
            return;
        }
    }
}

void ControlSession::ask(const ControlRequest& request) {
    m_timer.start(request.verb == ControlVerb::Probe ? m_waits.probe : m_waits.answer);
    // Becomes null when the session is deleted, so a reply that the commands kept does nothing
    // then.
    const QPointer<ControlSession> self(this);
    ControlCommands::Reply reply = [self](int code, std::string text) {
        if (self) {
            self->answer({exitCodeOf(code), std::move(text)});
        }
    };
    try {
        switch (request.verb) {
            case ControlVerb::Status:
                m_commands.status(std::move(reply));
                break;
            case ControlVerb::Acknowledge:
                m_commands.acknowledge(request.target, request.who, std::move(reply));
                break;
            case ControlVerb::Probe:
                m_commands.probe(request.who, std::move(reply));
                break;
        }
    } catch (const std::exception& e) {
        // If the commands replied before they threw, answer() has already taken that reply and
        // drops this one.
        answer({kControlNoAnswer, std::string("Fehler: ") + e.what()});
    } catch (...) {
        answer({kControlNoAnswer, "Fehler"});
    }
}

void ControlSession::timedOut() {
    if (m_answered) {
        // The answer was not taken in time: the caller is cut off.
        m_socket->abort();
        deleteLater();
    } else if (!m_asked) {
        answer({kControlBadRequest, "keine Anfrage in " + seconds(m_waits.request)});
    } else {
        // The timer still holds the interval set in ask, so the text names the right wait for a
        // probe as well as for the other verbs.
        answer({kControlNoAnswer,
                "keine Antwort des Programms in " + seconds(m_timer.intervalAsDuration())});
    }
}

void ControlSession::answer(const ControlAnswer& answer) {
    if (m_answered) {
        return;
    }
    m_answered = true;
    disconnect(m_socket, &QLocalSocket::readyRead, this, nullptr);
    if (m_socket->state() != QLocalSocket::ConnectedState) {
        // Deferred, because read() or a command further up the call stack may still be using this
        // object.
        deleteLater();
        return;
    }
    // Escaped, even the longest text stays within what a caller reads.
    ControlAnswer bounded = answer;
    if (bounded.text.size() > kTextLimit) {
        // The cut counts bytes and may split a character; answerLine replaces the broken rest when
        // it decodes the text.
        bounded.text.resize(kTextLimit);
    }
    m_socket->write(QByteArray::fromStdString(answerLine(bounded)));
    // Closes only after the pending bytes are written; disconnected then deletes the session, and
    // the linger timer covers a caller that does not read.
    m_socket->disconnectFromServer();
    m_timer.start(m_waits.linger);
}

void ControlSession::refuse(QLocalSocket* socket, const ControlAnswer& answer,
                            std::chrono::milliseconds linger) {
    // Connected before the write, so that a connection that closes right away is noticed too.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // With the socket as context the timer lapses when the socket is deleted first, so the lambda
    // does not touch a dead pointer.
    QTimer::singleShot(linger, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->write(QByteArray::fromStdString(answerLine(answer)));
    socket->disconnectFromServer();
}

}  // namespace lw
