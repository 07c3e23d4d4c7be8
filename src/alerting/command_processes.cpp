#include "alerting/command_processes.h"

#include <QDeadlineTimer>
#include <iterator>
#include <memory>

namespace lw {

namespace {

// Enough for a first line, however chatty the program; the rest is read and thrown away.
constexpr qsizetype kKeptErrorBytes = 4096;
// A message stays one readable line.
constexpr qsizetype kShownErrorCharacters = 200;
// At the end of the program, this long for the killed commands to go: a command stuck in the
// kernel (a hung share) must not keep SIGTERM from ending the program within two seconds.
constexpr int kEndWaitMilliseconds = 500;

// The first line of `bytes` with text in it, control characters as blanks, so that a program's
// output can neither break a line of AW.dat nor run on for pages.
QString firstLine(const QByteArray& bytes) {
    for (const QByteArray& line : bytes.split('\n')) {
        QString text = QString::fromLocal8Bit(line);
        for (QChar& c : text) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
                c = u' ';
            }
        }
        text = text.trimmed();
        if (!text.isEmpty()) {
            if (text.size() > kShownErrorCharacters) {
                text = text.left(kShownErrorCharacters) + QStringLiteral(" …");
            }
            return text;
        }
    }
    return {};
}

QString withErrorLine(QString message, const QByteArray& errorOutput) {
    const QString line = firstLine(errorOutput);
    if (!line.isEmpty()) {
        message += QStringLiteral(": ") + line;
    }
    return message;
}

QString commandName(const AlarmCommand& command) {
    return QStringLiteral("alarme.csv Zeile %1: Befehl »%2«")
        .arg(command.line)
        .arg(command.program);
}

}  // namespace

CommandProcesses::~CommandProcesses() {
    for (Running& r : m_running) {
        r.process->disconnect();
        if (r.process->state() != QProcess::NotRunning) {
            r.process->kill();
        }
    }
    const QDeadlineTimer deadline(kEndWaitMilliseconds);
    for (Running& r : m_running) {
        if (r.process->state() != QProcess::NotRunning) {
            r.process->waitForFinished(static_cast<int>(deadline.remainingTime()));
        }
        delete r.process;
    }
}

void CommandProcesses::launch(const AlarmCommand& command) noexcept {
    try {
        auto owned = std::make_unique<QProcess>();
        Running running;
        running.process = owned.get();
        running.command = command;
        running.started = m_clock.steadySeconds();
        m_running.push_back(std::move(running));
        QProcess* process = owned.release();
        const Entry entry = std::prev(m_running.end());
        process->setProgram(command.program);
        process->setArguments(command.arguments);
        process->setWorkingDirectory(command.workingDirectory);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        // Standard error stays a pipe: its first line says why a command failed.
        QObject::connect(process, &QProcess::readyReadStandardError, process,
                         [this, entry] { readErrorOutput(*entry); });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [this, entry](QProcess::ProcessError error) {
                             if (error == QProcess::FailedToStart) {
                                 failedToStart(entry);
                             }
                         });
        QObject::connect(process, &QProcess::finished, process,
                         [this, entry](int exitCode, QProcess::ExitStatus status) {
                             finished(entry, exitCode, status);
                         });
        process->start();
    } catch (...) {
        try {
            m_report(commandName(command) + QStringLiteral(" startet nicht"));
        } catch (...) {
            // Nothing left to tell it with; the alarm itself has been shown and logged.
        }
    }
}

void CommandProcesses::tick() {
    if (m_timeLimit <= 0) {
        return;
    }
    const std::int64_t now = m_clock.steadySeconds();
    for (Running& r : m_running) {
        if (r.endingSince < 0 && now - r.started > m_timeLimit) {
            r.endingSince = now;
            r.process->terminate();
        } else if (r.endingSince >= 0 && !r.killed &&
                   now - r.endingSince >= kCommandEndGraceSeconds) {
            r.killed = true;
            r.process->kill();
        }
    }
}

void CommandProcesses::readErrorOutput(Running& r) {
    const QByteArray bytes = r.process->readAllStandardError();
    if (r.errorOutput.size() < kKeptErrorBytes) {
        r.errorOutput += bytes.left(kKeptErrorBytes - r.errorOutput.size());
    }
}

void CommandProcesses::failedToStart(Entry entry) {
    m_report(commandName(entry->command) +
             QStringLiteral(" startet nicht (%1); Programm und Pfad prüfen")
                 .arg(entry->process->errorString()));
    if (entry->command.ended) {
        entry->command.ended(false);
    }
    forget(entry);
}

void CommandProcesses::finished(Entry entry, int exitCode, QProcess::ExitStatus status) {
    readErrorOutput(*entry);
    QString message;
    if (entry->endingSince >= 0) {
        message = commandName(entry->command) +
                  QStringLiteral(
                      " lief länger als %1 s und wurde beendet (BefehlSek in "
                      "leitwerk.ini)")
                      .arg(m_timeLimit);
    } else if (status == QProcess::CrashExit) {
        message = commandName(entry->command) + QStringLiteral(" ist abgestürzt");
    } else if (exitCode != 0) {
        message =
            commandName(entry->command) + QStringLiteral(" endete mit Status %1").arg(exitCode);
    }
    if (!message.isEmpty()) {
        m_report(withErrorLine(message, entry->errorOutput));
    }
    if (entry->command.ended) {
        entry->command.ended(message.isEmpty());
    }
    forget(entry);
}

void CommandProcesses::forget(Entry entry) {
    // Called from the process's own signal: it goes once that has returned.
    entry->process->disconnect();
    entry->process->deleteLater();
    m_running.erase(entry);
}

}  // namespace lw
