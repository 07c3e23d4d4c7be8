/*
 * Drives a login on a link of its own as a small state machine: start sends "210", receive takes
 * lines until a greeting is accepted, answers with the "220" login and waits for the verdict.
 * Acceptance leaves the link open with unread lines still in it; refusal, timeout or a lost
 * connection ends in fail.
 */
#include "connection/trial_login.h"

#include "alarms/information_lines.h"
#include "connection/awaited_answer.h"
#include "core/text.h"

namespace lw {

TrialLogin::TrialLogin() {
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &TrialLogin::fail);
    connect(&m_link, &ServerLink::dataArrived, this, &TrialLogin::receive);
    connect(&m_link, &ServerLink::ended, this, &TrialLogin::receive);
}

void TrialLogin::start(const ServerAddress& to, std::string userName, std::string password,
                       int timeoutMs) {
    cancel();
    m_userName = std::move(userName);
    m_password = std::move(password);
    m_link.openSocket();
    m_link.connectTo(to.address, to.port);
    m_link.sendLine("210");
    m_stage = Stage::AwaitingGreeting;
    m_timeout.start(timeoutMs);
}

// Also forgets the greeting and resets the link, so after loggedIn both must be taken over before
// this or start is called.
void TrialLogin::cancel() {
    m_timeout.stop();
    m_stage = Stage::Idle;
    m_messageLine.clear();
    m_entries.clear();
    m_link.resetLibrary();
}

void TrialLogin::fail() {
    // The reset comes before the signal, so a slot may call start again without its new attempt
    // being cancelled here.
    cancel();
    emit failed();
}

void TrialLogin::receive() {
    // Once logged in, nothing more is read here and a later close is not reported as a failure.
    if (!running()) {
        return;
    }
    ReceiveStatus status = ReceiveStatus::Data;
    while (status == ReceiveStatus::Data) {
        status = m_link.receive();
    }
    LineFramer& input = m_link.input();
    // Before its login the server has no alarms for this client; a keep-alive or anything
    // else before an answer is not kept.
    while (input.hasLine() && m_stage == Stage::AwaitingGreeting) {
        const std::string line = input.takeLine();
        if (isPositiveAnswer(line)) {
            m_entries.push_back(blankControls(mid(withoutLineEnd(line), 5, 21)));
            InformationBlock info = takeInformationLines(input);
            m_entries.insert(m_entries.end(), info.entries.begin(), info.entries.end());
            m_messageLine = info.messageLine.value_or("");
            m_link.sendLine("220:" + m_userName + ":" + m_password + ":" + m_messageLine);
            m_stage = Stage::AwaitingLogin;
        }
    }
    while (input.hasLine() && m_stage == Stage::AwaitingLogin) {
        const std::string line = input.takeLine();
        if (startsWith(line, "101")) {
            fail();
            return;
        }
        if (isPositiveAnswer(line)) {
            m_stage = Stage::LoggedIn;
            m_timeout.stop();
            emit loggedIn();
            return;
        }
    }
    // Checked after the buffered lines, so an acceptance that arrived together with the close
    // still counts.
    if (status == ReceiveStatus::Closed || status == ReceiveStatus::Error) {
        fail();
    }
}

}  // namespace lw
