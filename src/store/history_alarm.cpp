/*
 * Converts an alarm between the pipeline's event form, with Windows-1252 texts and a stamp of date
 * and time, and the history's form, with UTF-8 texts and a point in time. On the way in,
 * historyAlarmOf turns the stamp into UTC through localSecond and keeps the UTC offset beside it.
 * On the way back, eventOf rebuilds the stamp from both through localTimeText, so milliseconds,
 * row id and station do not survive the round trip. The only state kept between calls is
 * localSecond's cached hour, one per thread.
 */
#include "store/history_alarm.h"

#include <QDateTime>
#include <array>
#include <optional>

#include "core/cp1252_from_utf8.h"

namespace lw {

namespace {

std::string charText(char c) {
    return std::string(1, c);
}

std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// The caller makes sure that `at` + 1 lies inside the text. A character that is no digit gives -1,
// which the range checks on minute and second then refuse.
int twoDigits(const std::string& text, std::size_t at) {
    const char a = text[at];
    const char b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') {
        return -1;
    }
    return (a - '0') * 10 + (b - '0');
}

}  // namespace

// Reading the time zone costs tens of microseconds a call, so the start of the stamp's hour is
// kept: the clock changes at the hour.
std::optional<LocalSecond> localSecond(const Stamp& stamp) {
    struct Hour {
        std::string key;
        std::int64_t seconds = 0;
        int offsetSeconds = 0;
    };
    // One cache per thread, so no lock is needed. Its key starts empty and a real key holds at
    // least the two hour characters, so the first call always reads the time zone.
    thread_local Hour cached;
    if (stamp.time.size() != 8 || stamp.time[2] != ':' || stamp.time[5] != ':') {
        return std::nullopt;
    }
    const int minute = twoDigits(stamp.time, 3);
    const int second = twoDigits(stamp.time, 6);
    if (minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    const std::string key = stamp.date + stamp.time.substr(0, 2);
    // The hour's digits are not checked before this: QDateTime refuses a bad date or hour such as
    // 25, and the return then leaves the cache as it was.
    if (key != cached.key) {
        const QDateTime hour = QDateTime::fromString(
            QString::fromLatin1(stamp.date + " " + stamp.time.substr(0, 2) + ":00:00"),
            "dd.MM.yyyy hh:mm:ss");
        if (!hour.isValid()) {
            return std::nullopt;
        }
        cached = Hour{key, hour.toSecsSinceEpoch(), hour.offsetFromUtc()};
    }
    // For 18:05:09 this is the cached start of 18:00:00 plus 5 * 60 + 9 = 309 seconds.
    return LocalSecond{cached.seconds + minute * 60 + second, cached.offsetSeconds};
}

HistoryAlarm historyAlarmOf(const AlarmEvent& event, std::int64_t receivedMs) {
    HistoryAlarm a;
    a.id = event.id;
    if (const std::optional<LocalSecond> local = localSecond(event.stamp)) {
        // With the stamp at second 1000, a receivedMs of 1000450 is kept whole; at 1002100 the
        // alarm came in later than its stamp says, and the time becomes 1000000.
        a.timeMs = receivedMs / 1000 == local->seconds ? receivedMs : local->seconds * 1000;
        a.utcOffsetMinutes = local->offsetSeconds / 60;
    } else {
        a.timeMs = receivedMs;
        a.utcOffsetMinutes = QDateTime::fromMSecsSinceEpoch(receivedMs).offsetFromUtc() / 60;
    }
    a.kind = event.kind;
    a.channel = event.channel;
    // Capitals come after the conversion: every byte of a multi-byte UTF-8 character is 0x80 or
    // above, so upperAscii changes only a to z and cannot break an umlaut.
    a.code = upperAscii(utf8FromCp1252(event.code));
    // Only the fields of the event's own kind are filled. The others keep their defaults, empty
    // texts and a pocsagFunction of -1.
    switch (event.kind) {
        case AlarmKind::Zvei:
            a.alarmType = charText(event.alarmType);
            break;
        case AlarmKind::Fms:
            a.fmsStatus = utf8FromCp1252(charText(event.status));
            a.fmsDirection = utf8FromCp1252(charText(event.direction));
            a.fmsTki = utf8FromCp1252(charText(event.tki));
            break;
        case AlarmKind::Pocsag:
            a.pocsagFunction = event.function;
            // A blank means no sub-address and is stored as an empty text; firstChar in eventOf
            // turns the empty text back into a blank.
            if (event.subAddress != ' ') {
                a.pocsagSub = charText(event.subAddress);
            }
            break;
        case AlarmKind::Probe:
            break;
    }
    a.text = utf8FromCp1252(event.text);
    a.name = utf8FromCp1252(event.name);
    a.statusText = utf8FromCp1252(event.statusText);
    if (event.lines.empty()) {
        a.lines = utf8FromCp1252(event.line);
    } else {
        for (const std::string& line : event.lines) {
            if (!a.lines.empty()) {
                a.lines += '\n';
            }
            // No newline follows the last line, as eventOf would read one as a further, empty
            // line.
            a.lines += utf8FromCp1252(line);
        }
    }
    a.repeat = event.duplicate;
    a.shown = event.shown;
    a.raw = utf8FromCp1252(event.raw);
    return a;
}

AlarmEvent eventOf(const HistoryAlarm& alarm) {
    const auto firstChar = [](const std::string& text) {
        const std::string cp = cp1252FromUtf8(text);
        return cp.empty() ? ' ' : cp.front();
    };
    AlarmEvent e;
    e.id = alarm.id;
    e.kind = alarm.kind;
    const std::string when = localTimeText(alarm);
    // The date takes characters 0 to 9, a blank stands at 10 and the time starts at 11. The size
    // check keeps substr from throwing when the text is shorter.
    e.stamp = Stamp{when.substr(0, 10), when.size() > 11 ? when.substr(11) : ""};
    e.channel = alarm.channel;
    e.code = cp1252FromUtf8(alarm.code);
    e.alarmType = firstChar(alarm.alarmType);
    e.status = firstChar(alarm.fmsStatus);
    e.direction = firstChar(alarm.fmsDirection);
    e.tki = firstChar(alarm.fmsTki);
    e.function = alarm.pocsagFunction;
    e.subAddress = firstChar(alarm.pocsagSub);
    e.text = cp1252FromUtf8(alarm.text);
    e.name = cp1252FromUtf8(alarm.name);
    e.statusText = cp1252FromUtf8(alarm.statusText);
    const std::string lines = cp1252FromUtf8(alarm.lines);
    std::size_t start = 0;
    // An empty text gives no lines at all. "a\nb" gives "a" with `start` moving to 2, then "b" up
    // to the end, where the missing newline ends the loop.
    while (start <= lines.size() && !lines.empty()) {
        const std::size_t end = lines.find('\n', start);
        e.lines.push_back(lines.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    e.line = e.lines.empty() ? "" : e.lines.front();
    e.duplicate = alarm.repeat;
    e.shown = alarm.shown;
    e.raw = cp1252FromUtf8(alarm.raw);
    return e;
}

std::string localTimeText(const HistoryAlarm& alarm) {
    // The offset stored with the alarm is used, not the zone of this machine, so the text stays
    // the same on a computer set to another zone. With timeMs 0 and an offset of 60 minutes it
    // reads 01.01.1970 01:00:00.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(alarm.timeMs, Qt::OffsetFromUTC,
                                                       alarm.utcOffsetMinutes * 60);
    return t.toString("dd.MM.yyyy hh:mm:ss").toStdString();
}

}  // namespace lw
