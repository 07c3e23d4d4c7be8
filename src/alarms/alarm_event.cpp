/*
 * Turns a received message, or a probe raised at the station, into an AlarmEvent, and maps alarm
 * kinds to names and alias kinds. The builders for received messages strip the line end, let
 * baseEvent fill the common fields, then cut their own fields at fixed positions and look up names
 * if tables are given. No state is kept between calls, and id, duplicate and shown stay at their
 * defaults here.
 */
#include "alarms/alarm_event.h"

#include <utility>

#include "alarms/fms_lines.h"
#include "alarms/pocsag_heading.h"
#include "alarms/pocsag_text.h"
#include "core/cp1252_from_utf8.h"
#include "core/text.h"
#include "names/pocsag_name.h"

namespace lw {

const char* alarmKindName(AlarmKind kind) {
    switch (kind) {
        case AlarmKind::Zvei:
            return "zvei";
        case AlarmKind::Fms:
            return "fms";
        case AlarmKind::Pocsag:
            return "pocsag";
        case AlarmKind::Probe:
            return "probe";
    }
    return "zvei";
}

std::optional<AlarmKind> alarmKindFromName(std::string_view name) {
    // Comparing against alarmKindName keeps both directions in step. A new kind must join this
    // list too, or its name is not recognised. The match is exact, including case.
    for (AlarmKind kind : {AlarmKind::Zvei, AlarmKind::Fms, AlarmKind::Pocsag, AlarmKind::Probe}) {
        if (name == alarmKindName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<AliasKind> aliasKindOf(AlarmKind kind) {
    switch (kind) {
        case AlarmKind::Zvei:
            return AliasKind::Zvei;
        case AlarmKind::Fms:
            return AliasKind::Fms;
        case AlarmKind::Pocsag:
            return AliasKind::Pocsag;
        case AlarmKind::Probe:
            return std::nullopt;
    }
    return std::nullopt;
}

namespace {

// An empty cut gives a blank, the value the event's character fields start with, so a message that
// is too short reads as having none.
char charAtOr(std::string_view message, std::size_t pos) {
    const std::string_view c = midView(message, pos, 1);
    return c.empty() ? ' ' : c.front();
}

AlarmEvent baseEvent(AlarmKind kind, std::string_view message, const Stamp& stamp,
                     std::string line) {
    AlarmEvent event;
    event.kind = kind;
    event.raw = blankControls(std::string(message));
    event.stamp = stamp;
    event.channel = numericValueAt(message, 16);
    event.line = std::move(line);
    return event;
}

}  // namespace

AlarmEvent zveiEvent(std::string_view message, const Stamp& stamp, std::string line,
                     const NameDisplay& names) {
    // Done before baseEvent, whose blankControls would otherwise turn the line end into trailing
    // blanks in raw.
    message = withoutLineEnd(message);
    AlarmEvent event = baseEvent(AlarmKind::Zvei, message, stamp, std::move(line));
    event.code = blankControls(mid(message, 18, 5));
    event.alarmType = charAtOr(message, 24);
    if (names.tables) {
        event.name = names.tables->zvei.find(event.code).value_or("");
    }
    return event;
}

AlarmEvent fmsEvent(std::string_view message, const Stamp& stamp, std::string line,
                    const NameDisplay& names) {
    message = withoutLineEnd(message);
    AlarmEvent event = baseEvent(AlarmKind::Fms, message, stamp, std::move(line));
    event.code = blankControls(mid(message, 18, 8));
    event.status = charAtOr(message, 27);
    event.direction = charAtOr(message, 31);
    event.tki = charAtOr(message, 33);
    event.text = trimBlanks(fmsText(message));
    if (names.tables) {
        event.name = names.tables->fms.find(event.code).value_or("");
        event.statusText =
            names.tables->statusTexts.text(event.direction == '0' ? 'L' : 'F', event.status)
                .value_or("");
    }
    return event;
}

AlarmEvent pocsagEvent(std::string_view message, const Stamp& stamp, std::string line,
                       const NameDisplay& names) {
    message = withoutLineEnd(message);
    AlarmEvent event = baseEvent(AlarmKind::Pocsag, message, stamp, std::move(line));
    event.code = blankControls(mid(message, 18, 7));
    event.function = numericValueAt(message, 26);
    // Only a digit counts: numericValueAt gives 0 for anything else.
    const char digit = charAtOr(message, 26);
    // Without this a letter or a missing character would pass as function 0 and get sub-address
    // 'A'.
    if (digit < '0' || digit > '9') {
        event.function = -1;
    }
    // Function 2 gives 'A' + 2 = 'C'. Functions 4 to 9 keep their number but leave the sub-address
    // blank.
    if (event.function >= 0 && event.function <= 3) {
        event.subAddress = static_cast<char>('A' + event.function);
    }
    event.text = trimBlanks(pocsagMessageText(pocsagTextPart(message)));
    if (names.tables) {
        // Needs the sub-address set above, as the lookup takes it along with the address.
        event.name = pocsagName(names.tables->pocsag, event.code, event.subAddress).value_or("");
    }
    return event;
}

AlarmEvent probeEvent(const Stamp& stamp, const std::string& who) {
    // Counted in characters, so that no UTF-8 sequence is cut in two.
    std::string kept;
    std::size_t characters = 0;
    for (const char c : who) {
        // UTF-8 continuation bytes have the form 10xxxxxx. In "ö" (C3 B6) only C3 counts, and the
        // loop stops at the first byte of character 61, with character 60 complete.
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (!continuation && ++characters > kProbeWhoLength) {
            break;
        }
        kept += c;
    }
    // Trimming after the controls are blanked means that input of nothing but blanks and controls
    // also ends up as "unbekannt".
    std::string name = trimBlanks(blankControls(cp1252FromUtf8(kept)));
    if (name.empty()) {
        name = "unbekannt";
    }
    AlarmEvent event;
    event.kind = AlarmKind::Probe;
    event.stamp = stamp;
    event.code = kProbeCode;
    event.name = "Probealarm";
    event.text = w1252("Probealarm ausgelöst von ") + name;
    event.line = blankControls(stamp.date + ' ' + stamp.time + " - " + event.text);
    // A probe has just this one line, so the list holds the same text as line.
    event.lines = {event.line};
    return event;
}

}  // namespace lw
