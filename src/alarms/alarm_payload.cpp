#include "alarms/alarm_payload.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTime>

#include "alarms/zvei_lines.h"
#include "core/cp1252.h"
#include "core/text.h"

namespace lw {

namespace {

QString unicode(std::string_view cp1252) {
    return fromCp1252(cp1252);
}

// A blank stands for "no value" in the event's character fields and becomes an empty string.
QString charText(char c) {
    return c == ' ' ? QString() : unicode(std::string_view(&c, 1));
}

// A level from the alarm: only printable ASCII, so that every receiver and every broker sees
// the same bytes; levels and wildcards are for the prefix alone.
std::string alarmLevel(std::string_view cp1252) {
    std::string level = trimBlanks(cp1252);
    for (char& c : level) {
        // Read as unsigned, a byte such as 0xE4 is 228 and falls above 0x7E. Blanks inside the
        // text stay: "A B/1" becomes "A B_1".
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E || c == '+' || c == '#' || c == '/') {
            c = '_';
        }
    }
    // An empty level would leave the topic ending in a slash, so "_" holds its place.
    return level.empty() ? std::string("_") : level;
}

// Checks characters after the conversion, not bytes: 0x80 to 0x9F are control characters in
// Unicode but mostly printable in Windows-1252, such as the euro sign at 0x80. Slashes and umlauts
// stay, so "site/+" becomes "site/_". Replacing comes before trimming, so a tab at the edge turns
// into '_' and is not trimmed away.
std::string cleanedPrefix(std::string_view cp1252) {
    QString text = unicode(cp1252);
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == '+' || u == '#') {
            c = '_';
        }
    }
    text = text.trimmed();
    return text.isEmpty() ? std::string("_") : text.toUtf8().toStdString();
}

// "I" to "IV" as the FMS line shows the tactical short information.
QString tsiText(char tki) {
    // The numerals do not follow the digits: '1' is "III" and '2' is "II", as in tkiNumeral of the
    // FMS lines, but without its padding.
    switch (tki) {
        case '0':
            return QStringLiteral("I");
        case '1':
            return QStringLiteral("III");
        case '2':
            return QStringLiteral("II");
        case '3':
            return QStringLiteral("IV");
        default:
            return charText(tki);
    }
}

// The character AW.dat shows after the address for the function digit: its value plus ten
// in hexadecimal, first character, so 0 to 5 give "A" to "F" and 6 to 9 give "1".
QString functionChar(int function) {
    if (function < 0 || function > 9) {
        return {};
    }
    // Function 3 gives 13, "d" in hexadecimal, so "D"; function 6 gives 16, which is "10", so "1".
    return QString::number(function + 10, 16).left(1).toUpper();
}

QString timestamp(const Stamp& stamp) {
    const QDate date = QDate::fromString(QString::fromStdString(stamp.date), "dd.MM.yyyy");
    const QTime time = QTime::fromString(QString::fromStdString(stamp.time), "hh:mm:ss");
    if (!date.isValid() || !time.isValid()) {
        return {};
    }
    // A fixed offset is what makes the ISO text carry it.
    const QDateTime local(date, time, Qt::LocalTime);
    // The offset is the one this machine's time zone had at the stamp's own time, not the current
    // one, so a summer alarm keeps its summer offset when sent later.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

}  // namespace

std::string topicSegment(std::string_view cp1252) {
    return alarmLevel(cp1252);
}

std::string topicPrefix(std::string_view cp1252) {
    return cleanedPrefix(cp1252);
}

std::string alarmTopic(std::string_view prefix, const AlarmEvent& event) {
    std::string topic = topicPrefix(prefix) + "/alarm/";
    switch (event.kind) {
        case AlarmKind::Zvei:
            return topic + "zvei/" + topicSegment(event.code);
        case AlarmKind::Fms: {
            // The name files match either case: one vehicle, one topic.
            std::string identifier = event.code;
            for (char& c : identifier) {
                if (c >= 'a' && c <= 'z') {
                    c = static_cast<char>(c - 'a' + 'A');
                }
            }
            return topic + "fms/" + topicSegment(identifier);
        }
        case AlarmKind::Pocsag: {
            std::string address = event.code;
            if (event.subAddress != ' ') {
                address += event.subAddress;
            }
            return topic + "pocsag/" + topicSegment(address);
        }
        case AlarmKind::Probe:
            // One topic for every probe: who raised it is in the message, never in the topic.
            return topic + "probe";
    }
    return topic;
}

std::string alarmPayload(const AlarmEvent& event) {
    QJsonObject json;
    json["id"] = QString::fromStdString(event.id);
    json["timestamp"] = timestamp(event.stamp);
    json["channel"] = event.channel;
    json["description"] = unicode(event.name);
    json["duplicate"] = event.duplicate;
    json["raw"] = unicode(event.raw);
    const QString code = unicode(trimBlanks(event.code));
    switch (event.kind) {
        case AlarmKind::Zvei:
            json["type"] = "zvei";
            json["zvei"] = code;
            json["alarmType"] = charText(event.alarmType);
            json["alarmTypeText"] = unicode(zveiTypeText(event.alarmType));
            break;
        case AlarmKind::Fms:
            json["type"] = "fms";
            json["fms"] = code;
            json["status"] = charText(event.status);
            json["direction"] = event.direction == '0' ? "0" : "1";
            json["directionText"] =
                event.direction == '0' ? "Fahrzeug->Leitstelle" : "Leitstelle->Fahrzeug";
            json["tsi"] = charText(event.tki);
            json["tsiText"] = tsiText(event.tki);
            json["statusText"] = unicode(event.statusText);
            json["text"] = unicode(event.text);
            break;
        case AlarmKind::Pocsag:
            json["type"] = "pocsag";
            json["ric"] = code;
            json["function"] = event.function >= 0 && event.function <= 9
                                   ? QJsonValue(event.function)
                                   : QJsonValue(QJsonValue::Null);
            json["functionChar"] = functionChar(event.function);
            json["msg"] = unicode(event.text);
            break;
        case AlarmKind::Probe:
            json["type"] = "probe";
            json["text"] = unicode(event.text);
            break;
    }
    return QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace lw
