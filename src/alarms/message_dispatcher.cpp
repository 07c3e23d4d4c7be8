/*
 * Takes complete lines from the framer, picks a handler by their first characters, and turns
 * alarms into output lines and sink events. A pass looks ahead over the waiting lines for the raw
 * text, fixes one time stamp, then takes and handles the lines between beginBatch and endBatch.
 * Alarm handlers send their lines through show(), which collects them in m_alarmLines, and
 * announce() moves that list into the event, so clearing, showing and announcing must keep this
 * order. Failures of the output are held in m_failure and raised once the batch has been closed.
 */
#include "alarms/message_dispatcher.h"

#include "alarms/information_lines.h"
#include "alarms/pocsag_heading.h"
#include "alarms/pocsag_text.h"
#include "alarms/zvei_lines.h"
#include "core/text.h"

namespace lw {

namespace {

// A line of one blank is the server's keep-alive: neither shown nor processed.
constexpr std::string_view kBlankLine = " \r\n";
constexpr std::string_view kBlankLineLf = " \n";
constexpr const char* kFiveBlanks = "     ";

// The whole line must match: two blanks or a bare line end are no keep-alive and go on to
// dispatchLine, where they match no prefix.
bool isKeepAlive(std::string_view line) {
    return line == kBlankLine || line == kBlankLineLf;
}

}  // namespace

void MessageDispatcher::dispatchPending(LineFramer& input) {
    dispatchUntil(input, nullptr);
}

void MessageDispatcher::dispatchUntil(LineFramer& input,
                                      const std::function<bool(std::string_view)>& isAnswer) {
    // An empty isAnswer, as dispatchPending passes it, accepts no line, so nothing stops the pass
    // early.
    const auto awaited = [&isAnswer](const std::string& line) {
        return isAnswer && isAnswer(line);
    };
    std::string completed;
    bool any = false;
    for (const std::string& line : input.lines()) {
        if (awaited(line)) {
            break;
        }
        // Keep-alives count here although they add no text: when only they are waiting, the loop
        // below must still run to take them out of the framer.
        any = true;
        if (!isKeepAlive(line)) {
            completed += line;
        }
    }
    if (!any) {
        return;
    }
    if (!completed.empty() && m_state.ConnectStep != 1) {
        m_display.setRawText(withoutLineEnd(completed));
    }
    // All lines of one receive carry the same time of reception.
    m_stamp = m_clock.now();
    // The lines of one receive go to the log together.
    m_output.beginBatch();
    try {
        // The framer is asked anew each time because handling a "100" line also takes the
        // information lines behind it.
        while (input.hasLine() && !awaited(input.frontLine())) {
            const std::string line = input.takeLine();
            if (!isKeepAlive(line)) {
                dispatchLine(line, input);
            }
        }
    } catch (...) {
        // What was shown is still logged; the failure that cut the batch short is the one
        // to report.
        m_failure.run([this] { m_output.endBatch(); });
        // The holder is a member and outlives this call, so a failure left in it would surface in
        // a later pass.
        m_failure.take();
        throw;
    }
    m_failure.run([this] { m_output.endBatch(); });
    m_failure.raise();
}

// A line with any other start, such as a "111:" line that no "100" took along, only leaves its
// trace in ReceivedText.
void MessageDispatcher::dispatchLine(const std::string& line, LineFramer& input) {
    m_state.ReceivedText = line;
    // Positions in mid count from 1, so this shows the first seven characters at most: "101:2"
    // with its line end gives "Antwort 101:2  (Fehler)".
    if (startsWith(line, "101")) {
        // A short answer must not put its line end into the info line.
        m_display.setInfoText("Antwort " + blankControls(mid(withoutLineEnd(line), 1, 7)) +
                              "  (Fehler)");
        answered(false);
    } else if (startsWith(line, "100")) {
        m_display.setInfoText("Verbindung zu FUNKWART OK");
        // The listener hears of the answer before the block behind it is read, so MessageLine
        // still holds its earlier value at that moment.
        answered(true);
        takeInformationBlock(input);
    } else if (startsWith(line, "300")) {
        ++m_alarmMessages;
        if (m_state.ZveiFilter == 1) {
            ShowZveiAlarm(line);
        } else {
            announceUnshown(line);
        }
    } else if (startsWith(line, "310:")) {
        ++m_alarmMessages;
        if (m_state.FmsFilter == 1) {
            ShowFmsStatus(line);
        } else {
            announceUnshown(line);
        }
    } else if (startsWith(line, "320:")) {
        ++m_alarmMessages;
        if (m_state.PocsagFilter == 1) {
            showPocsagMessage(line);
        } else {
            announceUnshown(line);
        }
    }
}

AlarmEvent MessageDispatcher::dispatchProbe(
    const std::string& who, const std::function<void(const AlarmEvent&)>& announce) {
    AlarmEvent event = probeEvent(m_clock.now(), who);
    event.id = m_probeIds.next();
    if (announce) {
        announce(event);
    }
    // Set directly instead of through show(), which would add the probe's line to m_alarmLines.
    m_state.OutputLine = event.line;
    // The probe tests AW.dat too: its line is logged whatever SaveFlag holds.
    m_failure.run([this] { m_output.showAndAlwaysLog(); });
    if (m_sink != nullptr) {
        m_sink->alarm(event);
    }
    m_failure.raise();
    return event;
}

void MessageDispatcher::answered(bool positive) {
    if (m_answers) {
        m_answers(positive);
    } else {
        m_state.ServerConfirmed = positive ? 1 : 0;
    }
}

void MessageDispatcher::takeInformationBlock(LineFramer& input) {
    const InformationBlock info = takeInformationLines(input);
    for (const std::string& entry : info.entries) {
        m_list.addEntry(entry);
    }
    // Without a "111:4:" line the earlier MessageLine stays as it is.
    if (info.messageLine) {
        m_state.MessageLine = *info.messageLine;
    }
    // Blank lines alone behind a "100" add nothing: there may be no entry to select.
    if (info.ran && m_list.entryCount() > 0) {
        m_list.selectEntry(m_list.entryCount() - 1);
    }
}

void MessageDispatcher::show(std::string line) {
    // One output line is one line in AW.dat: nothing received may end or break it.
    m_state.OutputLine = blankControls(std::move(line));
    // Collected before the output is tried, so the event lists the line even when logging it
    // fails.
    m_alarmLines.push_back(m_state.OutputLine);
    m_failure.run([this] { m_output.ShowOutputLine(); });
}

void MessageDispatcher::showNameLine(std::optional<std::string> line) {
    if (line) {
        show(std::move(*line));
    }
}

// Needs a sink: the pointer is used unchecked here, so callers test it first.
void MessageDispatcher::announce(AlarmEvent event, bool shown) {
    event.shown = shown;
    if (shown) {
        event.lines = std::move(m_alarmLines);
    }
    // A vector that was moved from has no guaranteed content; clearing makes it empty for certain.
    m_alarmLines.clear();
    m_sink->alarm(event);
}

void MessageDispatcher::announceUnshown(const std::string& line) {
    if (m_sink == nullptr) {
        return;
    }
    // The event carries the line it would have had, so that every receiver sees one form.
    if (startsWith(line, "300")) {
        announce(
            zveiEvent(line, m_stamp, blankControls(zveiAlarmLines(line, m_stamp).first), m_names),
            false);
    } else if (startsWith(line, "310:")) {
        // Only the status line is used: the window action is ignored, so a hidden status never
        // minimizes or shows the window.
        const FmsLines lines = fmsStatusLines(line, m_state.RemoteControlId, m_stamp);
        announce(fmsEvent(line, m_stamp, blankControls(lines.statusLine), m_names), false);
    } else {
        // Only "320:" lines get this far, since dispatchLine calls this for the three alarm kinds
        // alone.
        announce(pocsagEvent(line, m_stamp, blankControls(pocsagHeading(line, m_stamp).addressLine),
                             m_names),
                 false);
    }
}

void MessageDispatcher::ShowZveiAlarm(const std::string& line) {
    // Without a sink announce() never runs, so the previous alarm's lines would still be here.
    m_alarmLines.clear();
    ZveiLines lines = zveiAlarmLines(line, m_stamp);
    m_state.ExtraText = std::move(lines.extraText);
    show(lines.first);
    // Gets no line passed, so it has to come before the next show() replaces OutputLine.
    m_output.logOnceMore();
    showNameLine(zveiNameLine(m_names, line));
    if (!m_state.ExtraText.empty()) {
        show(kFiveBlanks + m_state.ExtraText);
    }
    if (m_sink != nullptr) {
        announce(zveiEvent(line, m_stamp, std::move(lines.first), m_names), true);
    }
}

void MessageDispatcher::ShowFmsStatus(const std::string& line) {
    m_alarmLines.clear();
    FmsLines lines = fmsStatusLines(line, m_state.RemoteControlId, m_stamp);
    // Copied before the next statement moves the line away, because the event needs it at the end.
    const std::string statusLine = blankControls(lines.statusLine);
    show(std::move(lines.statusLine));
    showNameLine(fmsNameLine(m_names, line));
    if (lines.action != WindowAction::None) {
        m_display.applyWindowAction(lines.action);
    }
    for (std::string& text : lines.textLines) {
        show(std::move(text));
    }
    if (m_sink != nullptr) {
        announce(fmsEvent(line, m_stamp, statusLine, m_names), true);
    }
}

void MessageDispatcher::showPocsagMessage(const std::string& line) {
    m_alarmLines.clear();
    PocsagHeading heading = pocsagHeading(line, m_stamp);
    const std::string addressLine = blankControls(heading.addressLine);
    show(std::move(heading.heading));
    show(std::move(heading.addressLine));
    showNameLine(pocsagNameLine(m_names, line));
    // From here on ReceivedText holds only the text part; the event below is still built from the
    // whole message in line.
    m_state.ReceivedText = pocsagTextPart(line);
    // One line comes first for each character of code 127, then the text in pieces of 44: 100
    // characters give lines of 44, 44 and 12, each behind five blanks.
    for (std::string& text : pocsagTextLines(m_state.ReceivedText, m_stamp)) {
        show(std::move(text));
    }
    // Shown even when the message has no text, and part of the event's lines like the others.
    show("     ---------------------------------");
    if (m_sink != nullptr) {
        announce(pocsagEvent(line, m_stamp, addressLine, m_names), true);
    }
}

}  // namespace lw
