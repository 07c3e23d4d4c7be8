#include "connection/connection_sequence.h"

#include "alarms/information_lines.h"
#include "connection/address_text.h"
#include "connection/login_encoding.h"
#include "core/text.h"
#include "ui/cp1252.h"

namespace lw {

namespace {

const std::string kNoConnection = w1252("Keine Verbindung zu FUNKWART, prüfe IP-Adresse ");
constexpr std::string_view kBlankLine = " \r\n";

}  // namespace

void ConnectionSequence::showInfo(const std::string& text) {
    MainWindow::setCaption(m.window.lblInfo, text);
}

void ConnectionSequence::cmdConnect_Click() {
    m_unattended = false;
    m.state.ConnectStep = 0;
    enableTimer(m.window.tmrNeustart);
}

void ConnectionSequence::connectUnattended() {
    cmdConnect_Click();
    m_unattended = true;
}

void ConnectionSequence::tmrNeustart_Timer() {
    ++m.state.ConnectStep;
    disableTimer(m.window.tmrRead);
    switch (m.state.ConnectStep) {
        case 1:
            if (!step1()) {
                return;
            }
            break;
        case 2:
            step2();
            break;
        case 3:
            step3();
            break;
        case 4:
            if (!step4()) {
                return;  // the program is ending
            }
            break;
        default:
            break;
    }
    closingRule();
}

bool ConnectionSequence::step1() {
    const std::string ip = MainWindow::text(m.window.edIP);
    showInfo("Warten - Verbindungsversuch zu Server " + ip);
    // Success must come from this sequence's own "100", not from an earlier connection.
    m.state.ServerConfirmed = 0;
    m.link.resetLibrary();
    if (!m.link.openSocket()) {
        return false;
    }
    const auto address = parseIpv4Address(ip);
    const auto port = parsePortText(MainWindow::text(m.window.edPort));
    if (!address || *address == 0xFFFFFFFFu || !port) {
        const std::string reason = !address || *address == 0xFFFFFFFFu
                                       ? w1252("Ungültige Server-IP \"") + trimBlanks(ip) +
                                             "\" - bitte IPv4-Adresse eintragen"
                                       : w1252("Ungültiger Port \"") +
                                             trimBlanks(MainWindow::text(m.window.edPort)) +
                                             "\" - bitte Zahl von 1 bis 65535 eintragen";
        m.state.ConnectStep = 4;
        showInfo(reason);
        if (!failedConclusion()) {
            return false;
        }
        showInfo(reason);  // keep the reason in view after the disconnect line
        return true;
    }
    m.link.connectTo(*address, *port);
    m.window.cmdDisconnect->setEnabled(true);
    m.window.cmdConnect->setEnabled(false);
    showInfo("  Verbindung erfolgreich zu " + ip);
    m.state.SendText = "210";
    m.link.sendLine(m.state.SendText);
    return true;
}

void ConnectionSequence::step2() {
    m.link.receive();
    LineFramer& input = m.link.input();
    if (input.hasLine() && input.frontLine() == kBlankLine) {
        input.takeLine();
    } else if (input.hasLine() && startsWith(input.frontLine(), "100")) {
        m.state.ReceivedText = input.takeLine();
        m.window.lbA1->addEntry(mid(dropLast(m.state.ReceivedText, 2), 5, 21));
        showInfo("Verbindung zu FUNKWART OK");
        m.state.ServerConfirmed = 1;
        const InformationBlock info = takeInformationLines(input);
        for (const std::string& entry : info.entries) {
            m.window.lbA1->addEntry(entry);
        }
        if (info.messageLine) {
            m.state.MessageLine = *info.messageLine;
        }
        if (info.ran) {
            m.window.lbA1->selectEntry(m.window.lbA1->entryCount() - 1);
        }
    }
    buildLoginFields();
    if (m.state.UserName.empty() || m.state.Password.empty()) {
        disableTimer(m.window.tmrNeustart);
        return;
    }
    m.state.SendText = loginMessage();
    m.link.sendLine(m.state.SendText);
}

void ConnectionSequence::step3() {
    m.link.receive();
    LineFramer& input = m.link.input();
    if (input.hasLine() && input.frontLine() == kBlankLine) {
        input.takeLine();
        return;
    }
    if (input.hasLine() && startsWith(input.frontLine(), "100")) {
        m.state.ReceivedText = input.takeLine();
        m.window.lbA1->addEntry("100");
        showInfo("Verbindung zu FUNKWART OK");
        m.state.ServerConfirmed = 1;
    }
    showInfo(m.state.ServerConfirmed == 1 ? " Login OK" : " Login nicht OK");
}

bool ConnectionSequence::step4() {
    if (m.state.ServerConfirmed == 1) {
        showInfo("Verbindung zu FUNKWORT hergestellt");
        disableTimer(m.window.tmrNeustart);
        if (m.state.MinimizedFlag == 1) {
            m.window.showMinimized();
        }
        m.state.ConnectStep = 0;
        return true;
    }
    return failedConclusion();
}

bool ConnectionSequence::failedConclusion() {
    showInfo(kNoConnection);
    disableTimer(m.window.tmrNeustart);
    if (m_unattended) {
        // A modal question would stop every further attempt until someone answers it.
        cmdDisconnect_Click();
        showInfo(kNoConnection + MainWindow::text(m.window.edIP) +
                 w1252(" - neuer Versuch bei der nächsten Prüfung"));
        enableTimer(m.window.tmrOK);
        return true;
    }
    const bool end = m.dialogs.askYesNo(
        "INFO",
        fromCp1252(kNoConnection + MainWindow::text(m.window.edIP) + "\rProgramm beenden?"));
    cmdDisconnect_Click();
    if (end) {
        m.endProgram();
    }
    return !end;
}

void ConnectionSequence::closingRule() {
    if (m.state.ConnectStep > 10) {
        showInfo(w1252("Verbindung nicht möglich"));
        m.state.OutputLine = w1252("  Verbindung nicht möglich, Abbruch!");
        m.output.AppendToLog();
        disableTimer(m.window.tmrNeustart);
        disableTimer(m.window.tmrOK);
        disableTimer(m.window.tmrRead);
    }
    if (m.state.ServerConfirmed == 1) {
        enableTimer(m.window.tmrRead);
        enableTimer(m.window.tmrOK);
    }
}

void ConnectionSequence::buildLoginFields() {
    m.state.UserName = encodeLoginField(MainWindow::text(m.window.edUser));
    m.state.Password = encodeLoginField(MainWindow::text(m.window.edPasswort));
}

std::string ConnectionSequence::loginMessage() const {
    return "220:" + m.state.UserName + ":" + m.state.Password + ":" + m.state.MessageLine;
}

void ConnectionSequence::SendLogin() {
    enableTimer(m.window.tmrRead);
    buildLoginFields();
    m.state.SendText = loginMessage();
    m.link.sendLine(m.state.SendText);
}

void ConnectionSequence::cmdDisconnect_Click() {
    m.window.cmdConnect->setEnabled(true);
    m.window.cmdDisconnect->setEnabled(false);
    disableTimer(m.window.tmrRead);
    disableTimer(m.window.tmrOK);
    const Stamp now = m.clock.now();
    const std::string text = "  Verbindung manuell beendet. " + now.date + " " + now.time;
    showInfo(text);
    m.state.OutputLine = text;
    m.output.ShowOutputLine();
    MainWindow::setText(m.window.edEingabe, "");
    m.state.SendText.clear();
}

}  // namespace lw
