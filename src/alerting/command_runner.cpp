#include "alerting/command_runner.h"

#include <QProcess>

namespace lw {

QString startCommand(const AlarmCommand& command) noexcept {
    try {
        QProcess process;
        process.setProgram(command.program);
        process.setArguments(command.arguments);
        process.setWorkingDirectory(command.workingDirectory);
        // No input for the program, and nothing of its output on the client's own streams.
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

}  // namespace lw
