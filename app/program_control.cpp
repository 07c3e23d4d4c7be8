#include "program_control.h"

#include <QCoreApplication>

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
    return "unbekannt";
}

void ProgramCommands::status(Reply reply) {
    const std::string info = fromCp1252(m_client.controls().lblInfo->text()).toStdString();
    reply(kControlDone, versionText() + "\nOrdner: " + controlFolderText(m_folder) +
                            "\nProzess: " + std::to_string(QCoreApplication::applicationPid()) +
                            "\nVerbindung: " + phaseText(m_client.sequence().phase()) +
                            "\nInfozeile: " + info);
}

void ProgramCommands::acknowledge(const std::string&, const std::string&, Reply reply) {
    reply(kControlUnavailable, "Quittieren ist nicht verfügbar");
}

void ProgramCommands::probe(const std::string&, Reply reply) {
    reply(kControlUnavailable, "Probealarm ist nicht verfügbar");
}

ProgramControl::ProgramControl(ClientApp& client, const std::string& folder, int timerDivisor)
    : m_commands(client, folder), m_server(folder, m_commands) {
    m_server.setTimerDivisor(timerDivisor);
}

}  // namespace lw
