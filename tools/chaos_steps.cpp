// The script side of leitwerk-chaos: stepping through the actions, waiting for logins,
// connections and time, and what each action does to the server.
#include <algorithm>

#include "chaos_server.h"

namespace lw::chaos {

namespace {

// Time a connection closed by the script may still linger: the Close step sets its closeDeadline
// to now plus these two seconds.
constexpr auto kCloseGrace = std::chrono::seconds(2);
// Actions run back to back between two looks at the sockets; a long repeat block without
// waits must not starve the connections.
constexpr int kStepsPerTurn = 1000;

}  // namespace

// Ends the script but not necessarily the server: m_stop is set only under exitAfterScript. The
// reason lands in the event log, "script" after the last step or "time-limit" from a checkpoint.
// The Exit step doesn't come through here; it sets m_stop itself.
void ChaosServer::endScript(std::string_view why) {
    m_scriptRunning = false;
    m_events.write("end", 0, why);
    if (m_options.exitAfterScript) {
        m_stop = true;
    }
}

// Login and Accept compare for inequality with the count stored when the wait began, so whatever
// was counted before that step doesn't end the wait. Session asks for a state instead and is over
// at once if a session already exists.
bool ChaosServer::waitIsOver() {
    switch (m_waiting) {
        case Waiting::Login:
            return m_logins != m_countAtWait;
        case Waiting::Accept:
            return m_accepts != m_countAtWait;
        case Waiting::Session:
            return session() != nullptr;
        case Waiting::Nothing:
            break;
    }
    return true;
}

// The names go into the event log with a "timeout" and match what the script waits for.
const char* ChaosServer::waitName() const {
    switch (m_waiting) {
        case Waiting::Login:
            return "wait-login";
        case Waiting::Accept:
            return "wait-accept";
        case Waiting::Session:
            return "wait-session";
        case Waiting::Nothing:
            break;
    }
    return "";
}

// Runs steps until one has to wait, and never blocks: it returns and, when called again, goes on
// from m_pc, m_wakeAt and m_waiting. A wait for an event keeps m_pc on its own step until it is
// over; other steps move m_pc on in runStep.
void ChaosServer::advanceScript() {
    const auto& steps = m_options.script.steps;
    for (int budget = kStepsPerTurn; m_scriptRunning && !m_stop; --budget) {
        const auto now = Clock::now();
        if (budget <= 0) {
            m_wakeAt = now;  // go on right after a look at the sockets
            return;
        }
        if (m_waiting != Waiting::Nothing) {
            // The event is looked at before the deadline, so one that has arrived wins even if
            // this turn comes late. A timeout is only logged; the script then goes on with the
            // next step just as after a success.
            if (!waitIsOver()) {
                if (!m_waitDeadline || now < *m_waitDeadline) {
                    return;
                }
                m_events.write("timeout", 0, waitName());
            }
            m_waiting = Waiting::Nothing;
            ++m_pc;
            continue;
        }
        // Stands before the test for the end of the steps, so that a wait as the last action still
        // holds back the "end" event.
        if (now < m_wakeAt) {
            return;
        }
        if (m_pc >= steps.size()) {
            endScript("script");
            return;
        }
        if (!runStep(steps[m_pc], now)) {
            return;
        }
    }
}

// One step; false when the script stops here for now.
bool ChaosServer::runStep(const Step& step, Clock::time_point now) {
    // A missing number counts as 0 ms here. The event waits therefore look at step.number
    // themselves: without a number they have no deadline, while 0 gives one that has already
    // passed at the next look.
    const auto ms = std::chrono::milliseconds(step.number.value_or(0));
    switch (step.op) {
        case Op::Wait:
            // The step itself is done at once; advanceScript holds back the following one until
            // m_wakeAt.
            m_wakeAt = now + ms;
            break;
        case Op::WaitLogin:
        case Op::WaitAccept:
        case Op::WaitSession:
            m_waiting = step.op == Op::WaitLogin    ? Waiting::Login
                        : step.op == Op::WaitAccept ? Waiting::Accept
                                                    : Waiting::Session;
            // Only the login and accept waits read this count; a wait for a session ignores it.
            m_countAtWait = step.op == Op::WaitLogin ? m_logins : m_accepts;
            m_waitDeadline.reset();
            if (step.number) {
                m_waitDeadline = now + ms;
            }
            return true;  // ++m_pc once the wait is over
        case Op::Send:
        case Op::Raw:
            sendScriptBytes(step.bytes);
            break;
        case Op::BeforeGreeting:
            m_beforeGreeting.push_back(step.bytes);
            break;
        case Op::Close:
            for (auto& c : m_connections) {
                if (!c.closing) {
                    c.closing = true;
                    // Answers still queued are dropped, so a client waiting for one sees the close
                    // instead. Connections already closing keep their earlier deadline.
                    c.answers.clear();
                    c.closeDeadline = now + kCloseGrace;
                }
            }
            // Only after the loop, since removing elements from the vector would invalidate the
            // iteration.
            dropFinished();
            break;
        case Op::Reset:
            for (auto& c : m_connections) {
                resetConnection(c);
            }
            dropFinished();
            break;
        case Op::Refuse:
        case Op::Blackhole:
        case Op::Listen:
            m_wantedMode = step.op == Op::Refuse      ? tools::LoopbackListener::Mode::Refusing
                           : step.op == Op::Blackhole ? tools::LoopbackListener::Mode::Blackhole
                                                      : tools::LoopbackListener::Mode::Open;
            // The change may not take at once, for example when listen fails, so the wish is kept
            // in m_wantedMode and marked pending besides being tried right here.
            m_listenerPending = true;
            applyListenerMode();
            break;
        case Op::Mute:
        case Op::Unmute:
            m_muted = step.op == Op::Mute;
            m_events.write(m_muted ? "mute" : "unmute", 0);
            break;
        case Op::AnswerAfter:
            m_answerAfter = ms;
            m_events.write("answer-after", 0, std::to_string(ms.count()));
            break;
        case Op::AnswerDelay:
            m_answerDelay = ms;
            m_events.write("answer-delay", 0, std::to_string(ms.count()));
            break;
        case Op::Mark:
            m_events.write("mark", 0, step.bytes);
            break;
        case Op::TimeLimit:
            // Sets the limit without interrupting anything: only a Checkpoint step compares it
            // with the clock. With 5000, a checkpoint after 4999 ms passes and one after 5000 ms
            // ends the script. A later TimeLimit replaces the earlier one.
            m_timeLimit = now + ms;
            break;
        case Op::Checkpoint:
            if (m_timeLimit && now >= *m_timeLimit) {
                endScript("time-limit");
                return false;
            }
            break;
        case Op::Repeat:
            // A count of 0 skips the block, going on behind its End. It must not reach the stack,
            // where End would decrement the unsigned 0 and wrap around.
            if (step.number == 0u) {
                m_pc = step.partner + 1;
                return true;
            }
            m_repeatsLeft.push_back(*step.number);
            break;
        case Op::End:
            // The innermost block's count is on top. "repeat 3" pushes 3; End makes it 2 and 1,
            // jumping back each time, then 0 and pops it, so the body runs three times. The jump
            // goes behind the Repeat step, which would otherwise push a fresh count.
            if (--m_repeatsLeft.back() > 0) {
                m_pc = step.partner + 1;
                return true;
            }
            m_repeatsLeft.pop_back();
            break;
        case Op::Exit:
            m_events.write("exit", 0);
            m_stop = true;
            return false;
    }
    ++m_pc;
    return true;
}

}  // namespace lw::chaos
