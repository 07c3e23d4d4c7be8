/*
 * Answers the command socket's requests for status, acknowledgement and a probe alarm from the
 * state of the running client. Each answer is a result code with a German UTF-8 text, passed to
 * the reply callback. The status and an acknowledgement are answered before the call returns, a
 * probe only when its report line is ready. ProgramControl joins these commands to the server,
 * which listens once start() is called.
 */
#include "program_control.h"

#include <QCoreApplication>
#include <QString>

#include "control/control_endpoint.h"
#include "control/control_protocol.h"
#include "core/command_options.h"
#include "core/cp1252.h"

namespace lw {

ProgramCommands::ProgramCommands(ClientApp& client, std::string folder)
    : m_client(client), m_folder(std::move(folder)) {}

const char* phaseText(ConnectionPhase phase) {
    switch (phase) {
        case ConnectionPhase::Disconnected:
            return "nicht verbunden";
        case ConnectionPhase::Connecting:
            return "Verbindung wird aufgebaut";
        case ConnectionPhase::LoggingIn:
            return "Anmeldung läuft";
        case ConnectionPhase::Connected:
            return "verbunden";
        case ConnectionPhase::WaitingToRetry:
            return "getrennt, nächster Versuch folgt";
        case ConnectionPhase::Stopped:
            return "getrennt";
    }
    // Reached only for a value outside the cases above. Without a default label the compiler can
    // warn when a new phase lacks its text.
    return "unbekannt";
}

// Builds the whole text first and replies once. Label text and alarm stamps are converted from
// Windows-1252, so that the answer is UTF-8 throughout.
void ProgramCommands::status(Reply reply) {
    const std::string info = fromCp1252(m_client.controls().lblInfo->text()).toStdString();
    AlarmServices& services = m_client.alarmServices();
    const ConnectionSequence& sequence = m_client.sequence();
    std::string text =
        versionText() + "\nOrdner: " + controlFolderText(m_folder) +
        "\nProzess: " + std::to_string(QCoreApplication::applicationPid()) +
        "\nVerbindung: " + phaseText(sequence.phase()) + "\nServer: " + sequence.currentServer() +
        (sequence.onSecondServer() ? " (Ersatzserver)" : "") + "\nInfozeile: " + info;
    const std::vector<OpenAlarm>& open = services.openAlarms().alarms();
    text += "\nOffene Alarme: " + std::to_string(open.size());
    // The newest; a flood's rest is counted, not listed.
    constexpr std::size_t kListed = 50;
    // With 120 open alarms first is 70: the text counts 70 as older and lists indexes 70 to 119.
    // With 50 or fewer it is 0 and all are listed; the comparison also keeps the unsigned
    // subtraction from wrapping.
    const std::size_t first = open.size() > kListed ? open.size() - kListed : 0;
    if (first > 0) {
        text += "\n  (" + std::to_string(first) + " ältere nicht aufgeführt)";
    }
    for (std::size_t i = first; i < open.size(); ++i) {
        const OpenAlarm& alarm = open[i];
        text += "\n  " + alarm.event.id + "  " +
                fromCp1252(alarm.event.stamp.date + ' ' + alarm.event.stamp.time).toStdString() +
                "  " + alarm.label.toStdString();
    }
    const std::vector<std::string> warnings = services.selfTest().warnings();
    text += warnings.empty() ? "\nSelbsttest: ok" : "\nSelbsttest:";
    for (const std::string& warning : warnings) {
        text += "\n  " + warning;
    }
    // Done even with warnings or without a connection: the code tells that the question was
    // answered, not how the program fares.
    reply(kControlDone, text);
}

void ProgramCommands::acknowledge(const std::string& target, const std::string& who, Reply reply) {
    // Ids are written in lower case; one copied from elsewhere may not be.
    const std::string id = QString::fromStdString(target).toLower().toStdString();
    const std::size_t done = m_client.alarmServices().openAlarms().acknowledge(id, who);
    // Acknowledging all with nothing open counts as done, while a single id that matches no open
    // alarm is refused below.
    if (done == 0 && id == kAcknowledgeAll) {
        reply(kControlDone, "Kein Alarm ist offen");
        return;
    }
    if (done == 0) {
        // Names the target as the caller wrote it, not the lowered id.
        reply(kControlRefused, "Kein offener Alarm mit der ID " + target);
        return;
    }
    reply(kControlDone, done == 1 ? std::string("1 Alarm quittiert")
                                  : std::to_string(done) + " Alarme quittiert");
}

void ProgramCommands::probe(const std::string& who, Reply reply) {
    // The line comes once every link has answered; the socket waits for it.
    m_client.alarmServices().probes().raise(
        who, [reply](const std::string& line) { reply(kControlDone, line); });
}

// m_commands is declared before m_server, so it exists when the server receives it and is
// destroyed after the server. Keep that order in the class.
ProgramControl::ProgramControl(ClientApp& client, const std::string& folder, int timerDivisor)
    : m_commands(client, folder), m_server(folder, m_commands) {
    m_server.setTimerDivisor(timerDivisor);
}

}  // namespace lw
