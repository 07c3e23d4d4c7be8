#include "alerting/command_runner.h"

#include <QProcess>

namespace lw {

QString startCommand(const AlarmCommand& command) noexcept {
    try {
        QProcess process;
        process.setProgram(command.program);
        process.setArguments(command.arguments);
        process.setWorkingDirectory(command.workingDirectory);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        if (process.startDetached()) {
            return {};
        }
        return QStringLiteral(
                   "alarme.csv Zeile %1: Befehl »%2« startet nicht (%3); Programm "
                   "und Pfad prüfen")
            .arg(command.line)
            .arg(command.program, process.errorString());
    } catch (...) {
        return QStringLiteral("alarme.csv Zeile %1: Befehl »%2« startet nicht")
            .arg(command.line)
            .arg(command.program);
    }
}

QString CommandRunner::start(const AlarmCommand& command) {
    const std::int64_t now = m_clock.steadySeconds();
    while (!m_starts.empty() && m_starts.front() <= now - kCommandWindowSeconds) {
        m_starts.pop_front();
    }
    if (m_starts.size() >= kMaxCommandStarts) {
        return QStringLiteral(
                   "alarme.csv Zeile %1: Befehl »%2« nicht gestartet: schon %3 "
                   "Befehle in %4 s, zu viele Alarme auf einmal")
            .arg(command.line)
            .arg(command.program)
            .arg(kMaxCommandStarts)
            .arg(kCommandWindowSeconds);
    }
    m_starts.push_back(now);
    return m_starter(command);
}

}  // namespace lw
