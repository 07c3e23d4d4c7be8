/*
 * Builds the lines of the command socket and reads them back. Both parsers go through objectFrom
 * and hasVersion before they look at a field; each field they use is then checked for type and
 * range, and the first check that fails decides the error text. No state is kept between calls, so
 * the functions may be used in any order. The German keys and verbs are spelled out in the writing
 * and in the reading half, which must change together.
 */
#include "control/control_protocol.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace lw {

namespace {

// Both limits are compared with QString::size(), which counts UTF-16 units: a character outside
// the basic plane, such as an emoji, counts as two.
constexpr qsizetype kWhoLimit = 200;    // characters
constexpr qsizetype kTargetLimit = 64;  // an alarm id is 36

// Success shows only in ok: a line that fails gives an empty object, but so does the valid line
// {}.
QJsonObject objectFrom(std::string_view line, bool& ok) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(line.data(), static_cast<qsizetype>(line.size())), &error);
    ok = error.error == QJsonParseError::NoError && document.isObject();
    return document.object();
}

// JSON has one number type, so the version is compared as a double: 1 and 1.0 pass, while "1" in
// quotes or a missing key fails on isDouble().
bool hasVersion(const QJsonObject& object) {
    const QJsonValue version = object.value("version");
    return version.isDouble() && version.toDouble() == kControlProtocolVersion;
}

// The two separators U+2028 and U+2029 have Unicode categories of their own, so the test for
// Other_Control alone would let them through.
bool hasControlCharacter(const QString& text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            return true;
        }
    }
    return false;
}

// An alarm id or "alle": letters, digits and '-' only, so that it is safe in any log or query.
bool isTarget(const QString& text) {
    if (text.isEmpty() || text.size() > kTargetLimit) {
        return false;
    }
    // Compared by code unit, not with QChar::isLetter(), which would also accept umlauts and other
    // scripts: "alle" passes, "für" and "a b" fail.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed =
            (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

}  // namespace

const char* verbName(ControlVerb verb) {
    switch (verb) {
        case ControlVerb::Status:
            return "status";
        case ControlVerb::Acknowledge:
            return "quittieren";
        case ControlVerb::Probe:
            return "probealarm";
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new verb is left out.
    return "status";
}

// Compact output has no line breaks and a line feed inside a string is escaped, so the LF added at
// the end is the only one in the line.
std::string requestLine(const ControlRequest& request) {
    QJsonObject object{{"version", kControlProtocolVersion},
                       {"befehl", verbName(request.verb)},
                       {"wer", QString::fromStdString(request.who)}};
    if (request.verb == ControlVerb::Acknowledge) {
        object.insert("ziel", QString::fromStdString(request.target));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

Result<ControlRequest> parseRequest(std::string_view line) {
    bool ok = false;
    const QJsonObject object = objectFrom(line, ok);
    if (!ok) {
        return fail("Anfrage ist kein JSON-Objekt");
    }
    // Checked before the verb, so that a caller with another version hears about the version and
    // not about an unknown command.
    if (!hasVersion(object)) {
        return fail("Anfrage ohne passende Version (erwartet: " +
                    std::to_string(kControlProtocolVersion) + ")");
    }
    const QJsonValue verb = object.value("befehl");
    ControlRequest request;
    // Comparing QJsonValues compares the type too: a missing "befehl", or one that is a number,
    // equals none of the three and ends in the else branch.
    if (verb == QJsonValue("status")) {
        request.verb = ControlVerb::Status;
    } else if (verb == QJsonValue("quittieren")) {
        request.verb = ControlVerb::Acknowledge;
    } else if (verb == QJsonValue("probealarm")) {
        request.verb = ControlVerb::Probe;
    } else {
        return fail("unbekannter Befehl");
    }
    const QJsonValue who = object.value("wer");
    // The trimmed text serves only to refuse a name of blanks; what is stored is the name as sent,
    // outer spaces included.
    if (!who.isString() || who.toString().trimmed().isEmpty() ||
        who.toString().size() > kWhoLimit || hasControlCharacter(who.toString())) {
        return fail("\"wer\" fehlt oder ist ungültig");
    }
    request.who = who.toString().toStdString();
    // With the other verbs a "ziel" is not looked at and target stays empty.
    if (request.verb == ControlVerb::Acknowledge) {
        const QJsonValue target = object.value("ziel");
        if (!target.isString() || !isTarget(target.toString())) {
            return fail("\"ziel\" fehlt oder ist ungültig (Alarm-ID oder \"alle\")");
        }
        request.target = target.toString().toStdString();
    }
    return request;
}

// The code is written as given, although parseAnswer accepts only 0 to 125; keeping to that range
// is up to whoever fills the answer.
std::string answerLine(const ControlAnswer& answer) {
    const QJsonObject object{{"version", kControlProtocolVersion},
                             {"code", answer.code},
                             {"text", QString::fromUtf8(answer.text)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

Result<ControlAnswer> parseAnswer(std::string_view line) {
    bool ok = false;
    const QJsonObject object = objectFrom(line, ok);
    if (!ok || !hasVersion(object)) {
        return fail("unlesbare Antwort");
    }
    const QJsonValue code = object.value("code");
    const QJsonValue text = object.value("text");
    const double number = code.toDouble(-1);
    // The range is tested before the cast, because casting a double that does not fit an int is
    // undefined. A code of 3.5 passes the range but differs from its cast, 3, and is refused.
    if (!code.isDouble() || number < 0 || number > 125 || number != static_cast<int>(number) ||
        !text.isString()) {
        return fail("unlesbare Antwort");
    }
    return ControlAnswer{static_cast<int>(number), text.toString().toStdString()};
}

// Works on decoded characters, not bytes, so that controls such as U+009B, two bytes in UTF-8, are
// caught as well. ESC followed by "[2J" becomes "?[2J"; a carriage return also becomes '?'.
std::string printableText(std::string_view utf8) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const bool control = c.category() == QChar::Other_Control && c != u'\n' && c != u'\t';
        shown.append(control ? QChar(u'?') : c);
    }
    return shown.toStdString();
}

}  // namespace lw
