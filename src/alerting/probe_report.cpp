/*
 * Gathers the answers to a probe alarm and hands out one summary line. Callers first announce what
 * they await with expect() and expectCommands(), and answers come in through settle() and
 * commandEnded(). Once complete() has been called, each further answer makes finishIfDone() check
 * whether anything is still owed. The time limit bypasses that check and calls finish() directly,
 * so text() must cope with answers that never came.
 */
#include "alerting/probe_report.h"

#include <algorithm>

namespace lw {

namespace {

const char* linkName(ProbeReport::Link link) {
    switch (link) {
        case ProbeReport::Link::Sound:
            return "Ton";
        case ProbeReport::Link::Notice:
            return "Hinweis";
        case ProbeReport::Link::Window:
            return "Fenster";
        case ProbeReport::Link::Mqtt:
            return "MQTT";
    }
    return "";
}

// What a link the rules did not ask for says.
const char* notAsked(ProbeReport::Link link) {
    return link == ProbeReport::Link::Mqtt ? "nicht eingerichtet" : "nicht verlangt";
}

}  // namespace

ProbeReport::ProbeReport(std::string alarmId, int limitMs, Done done)
    : m_id(std::move(alarmId)), m_done(std::move(done)) {
    m_limit.setSingleShot(true);
    m_limit.setInterval(std::max(1, limitMs));
    connect(&m_limit, &QTimer::timeout, this, &ProbeReport::finish);
    // From the start: a probe that never reaches the rules is reported all the same.
    m_limit.start();
}

void ProbeReport::expect(Link link) {
    // The enum value is the index, so a new Link needs a larger m_links and a name in linkName().
    m_links[static_cast<std::size_t>(link)].expected = true;
}

void ProbeReport::settle(Link link, std::string outcome) {
    State& state = m_links[static_cast<std::size_t>(link)];
    // The first outcome stands and later ones are dropped, as is an answer for a link not
    // announced before; expect() therefore has to come first.
    if (!state.expected || state.outcome) {
        return;
    }
    state.outcome = std::move(outcome);
    finishIfDone();
}

void ProbeReport::expectCommands(int count) {
    // Adds up, so it can be called once for each rule.
    m_commands += count;
}

void ProbeReport::commandEnded(bool ok) {
    ++(ok ? m_commandsOk : m_commandsFailed);
    finishIfDone();
}

void ProbeReport::complete() {
    m_complete = true;
    finishIfDone();
}

void ProbeReport::finishIfDone() {
    // Until complete() answers are merely stored; otherwise the first link to answer could end the
    // report before the next was announced.
    if (!m_complete || m_finished) {
        return;
    }
    const bool linksDone = std::all_of(m_links.begin(), m_links.end(), [](const State& s) {
        return !s.expected || s.outcome.has_value();
    });
    // With nothing announced this holds at once, and complete() itself sends the line. More ends
    // than announced also count as done.
    if (linksDone && m_commandsOk + m_commandsFailed >= m_commands) {
        finish();
    }
}

void ProbeReport::finish() {
    if (m_finished) {
        return;
    }
    // Set before the callback, so an answer arriving from within m_done cannot send a second line.
    m_finished = true;
    m_limit.stop();
    if (m_done) {
        m_done(text());
    }
    emit finished();
}

std::string ProbeReport::text() const {
    std::string line = "Probealarm:";
    const char* separator = " ";
    if (!m_logFailure.empty()) {
        line += " AW.dat fehlt (" + m_logFailure + ")";
        separator = ", ";
    }
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        const auto link = static_cast<Link>(i);
        const State& state = m_links[i];
        line += separator;
        separator = ", ";
        line += linkName(link);
        line += ' ';
        // Three cases: not announced gives notAsked(), answered gives the outcome, announced but
        // silent gives "keine Antwort".
        line += !state.expected ? notAsked(link) : state.outcome ? *state.outcome : "keine Antwort";
    }
    line += ", Befehle ";
    if (m_commands == 0) {
        line += "keine";
    } else {
        line += std::to_string(m_commandsOk) + " ok";
        if (m_commandsFailed > 0) {
            line += ", " + std::to_string(m_commandsFailed) + " fehlgeschlagen";
        }
        // Three commands with one success and one failure read "1 ok, 1 fehlgeschlagen, 1 ohne
        // Ende".
        if (const int running = m_commands - m_commandsOk - m_commandsFailed; running > 0) {
            line += ", " + std::to_string(running) + " ohne Ende";
        }
    }
    if (m_open) {
        line += ", wartet auf Quittierung";
    }
    return line;
}

}  // namespace lw
