/*
 * Turns AW.dat text into history alarms and stores those the database does not hold yet. The
 * parser goes line by line with at most one alarm open: a code line opens it, the lines after it
 * are collected, and the next code line, a heading, a closing line, a stray line or the end of the
 * text finishes it. The import parses each file whole and writes its alarms through one inserter
 * per file, in transactions of at most 1000 new alarms. It stops at the first failure; what was
 * committed before stays stored.
 */
#include "store/aw_dat_import.h"
#include "core/cp1252_from_utf8.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

#include "alarms/alarm_id.h"
#include "alarms/zvei_lines.h"
#include "core/text.h"
#include "store/alarm_inserter.h"
#include "store/history_database.h"

namespace lw {

namespace {

// The calls of mid(5) below cut off exactly this indent, so the two lengths must agree.
const QString kIndent(5, ' ');
// New alarms per transaction; those already present do not count towards it.
constexpr std::size_t kImportStep = 1000;
const QString kPocsagEnd = "     ---------------------------------";
const QString kStampPattern = R"((\d\d\.\d\d\.\d{4}) - (\d\d:\d\d:\d\d))";

// The lines are read as Latin-1, one character a byte: this gives the bytes back.
std::string bytesOf(const QString& text) {
    return text.toLatin1().toStdString();
}

// False leaves the alarm untouched, and the parser then does not take the line as a code line. An
// offset of 3600 seconds is kept as 60 minutes.
bool stampTime(const QString& date, const QString& time, HistoryAlarm& alarm) {
    const std::optional<LocalSecond> local =
        localSecond(Stamp{date.toStdString(), time.toStdString()});
    if (!local) {
        return false;
    }
    alarm.timeMs = local->seconds * 1000;
    alarm.utcOffsetMinutes = local->offsetSeconds / 60;
    return true;
}

// The numeral comes as the three characters the pattern captured, so the leading blanks are part
// of the comparison. Anything else gives its first character that is not blank.
std::string tkiDigit(const QString& numeral) {
    if (numeral == "  I") {
        return "0";
    }
    if (numeral == "III") {
        return "1";
    }
    if (numeral == " II") {
        return "2";
    }
    if (numeral == " IV") {
        return "3";
    }
    return numeral.trimmed().left(1).toStdString();
}

// The reverse of zveiTypeText(): tries each type until its text is the one read. Empty when none
// fits.
std::string zveiTypeOf(const std::string& extraText) {
    for (char type : {'1', '2', '3'}) {
        if (zveiTypeText(type) == extraText) {
            return std::string(1, type);
        }
    }
    return {};
}

// The alarm being read and the lines that belong to it.
struct Open {
    HistoryAlarm alarm;
    QStringList lines;
    QString pieces;       // the text lines without their indent
    bool closed = false;  // POCSAG: its closing line came
};

}  // namespace

// linesWithoutAlarm is added to and not reset, so one counter can run over several files.
std::vector<HistoryAlarm> parseAwDat(std::string_view bytes, std::size_t& linesWithoutAlarm) {
    // The fields are found by position, and a dot also accepts a blank; a changed column width
    // would make the whole line fail to match. Capture 1 is the channel in all three code line
    // patterns.
    static const QRegularExpression zvei("^SK(\\d): (..)-(...) {17}" + kStampPattern + "$");
    static const QRegularExpression fms("^SK(\\d): (.) (.) (..) (....) (.) ([LF]) (...)    " +
                                        kStampPattern + "$");
    static const QRegularExpression pocsag("^SK(\\d): Adr\\. (.{7})/(.) {9}" + kStampPattern + "$");
    static const QRegularExpression deleted("^" + kStampPattern + " -  127 ist aufgetreten$");
    std::vector<HistoryAlarm> out;
    std::optional<Open> open;
    QString heading;  // a POCSAG heading waiting for its address line
    QString previous;
    // Completes the open alarm and hands it to the result. With none open it does nothing, so each
    // branch below may call it without asking.
    const auto finish = [&] {
        if (!open) {
            return;
        }
        HistoryAlarm& a = open->alarm;
        // The Latin-1 characters become bytes again and only then are read as CP1252: byte 0x80 is
        // the euro sign there, but a control character in Latin-1.
        a.lines = utf8FromCp1252(bytesOf(open->lines.join('\n')));
        const std::string text = trimBlanks(bytesOf(open->pieces));
        if (a.kind == AlarmKind::Zvei) {
            // The type stands in the last line after the code line; with the code line alone there
            // is none to read.
            a.alarmType = open->lines.size() > 1 ? zveiTypeOf(bytesOf(open->lines.back().mid(5)))
                                                 : std::string();
        } else {
            a.text = utf8FromCp1252(text);
        }
        out.push_back(std::move(a));
        open.reset();
    };
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // A last line without a newline runs to the end of the text; start then lies beyond it and
        // the loop ends.
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view raw = bytes.substr(start, end - start);
        start = end + 1;
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
        }
        // Latin-1 keeps one character for every byte: the fields stay at their positions.
        const QString line = QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
        // A blank line neither ends the open alarm nor changes previous.
        if (line.trimmed().isEmpty()) {
            continue;
        }
        QRegularExpressionMatch m;
        HistoryAlarm alarm;
        bool codeLine = false;
        if ((m = zvei.match(line)).hasMatch()) {
            // Only a direct repeat is dropped. Once another line has been added to the alarm, the
            // same code line opens a new one.
            if (open && open->alarm.kind == AlarmKind::Zvei && line == previous &&
                open->lines.size() == 1) {
                continue;  // AW.dat has a ZVEI alarm's first line twice
            }
            alarm.kind = AlarmKind::Zvei;
            alarm.code = (m.captured(2) + m.captured(3)).toStdString();
            codeLine = stampTime(m.captured(4), m.captured(5), alarm);
        } else if ((m = fms.match(line)).hasMatch()) {
            alarm.kind = AlarmKind::Fms;
            // The four fields are joined without their blanks: "6 b 12 3456" becomes "6B123456".
            alarm.code = (m.captured(2) + m.captured(3) + m.captured(4) + m.captured(5))
                             .toUpper()
                             .toStdString();
            alarm.fmsStatus = utf8FromCp1252(bytesOf(m.captured(6)));
            alarm.fmsDirection = m.captured(7) == "L" ? "0" : "1";
            alarm.fmsTki = tkiDigit(m.captured(8));
            codeLine = stampTime(m.captured(9), m.captured(10), alarm);
        } else if ((m = pocsag.match(line)).hasMatch()) {
            alarm.kind = AlarmKind::Pocsag;
            alarm.code = m.captured(2).toStdString();
            const QChar f = m.captured(3).at(0);
            // A to F give 0 to 5, but only A to D are also kept as a letter: E gives function 4
            // and no pocsagSub.
            if (f >= 'A' && f <= 'F') {
                alarm.pocsagFunction = f.unicode() - 'A';
            }
            if (f >= 'A' && f <= 'D') {
                alarm.pocsagSub = std::string(1, static_cast<char>(f.unicode()));
            }
            codeLine = stampTime(m.captured(4), m.captured(5), alarm);
        }
        previous = line;
        // A line that matched a pattern but has no valid time is not opened here; it falls through
        // to the end of the loop, closes the open alarm and is counted.
        if (codeLine) {
            finish();
            alarm.channel = m.captured(1).toInt();
            alarm.shown = true;
            open = Open{std::move(alarm), {}, {}, false};
            // The heading came before the address line and so goes first in the lines. Before
            // another kind of alarm it is dropped.
            if (!heading.isEmpty() && open->alarm.kind == AlarmKind::Pocsag) {
                open->lines << heading;
            }
            open->lines << line;
            heading.clear();
            continue;
        }
        // Must be tested before the indent: a heading also starts with five blanks and would
        // otherwise become text of the previous alarm.
        if (line.startsWith("     Pocsag (") && line.endsWith(')')) {
            finish();
            heading = line;
            continue;
        }
        const bool belongs = open && !open->closed;
        // The closing line is indented too, so it is caught before it could be added to the text.
        if (belongs && open->alarm.kind == AlarmKind::Pocsag && line == kPocsagEnd) {
            open->lines << line;
            open->closed = true;
            finish();
            continue;
        }
        // Kept among the lines but not in pieces, so it does not show up in the alarm's text.
        if (belongs && open->alarm.kind == AlarmKind::Pocsag && deleted.match(line).hasMatch()) {
            open->lines << line;
            continue;
        }
        // The pieces are joined without a separator: "ABC" and "DEF" on two lines give "ABCDEF".
        if (belongs && line.startsWith(kIndent)) {
            open->lines << line;
            open->pieces += line.mid(5);
            continue;
        }
        finish();
        heading.clear();
        ++linesWithoutAlarm;
    }
    // The last alarm has no following line that would finish it.
    finish();
    return out;
}

Result<ImportCounts> importAwDat(const std::vector<std::string>& files, const std::string& folder,
                                 bool markCentral) {
    const QString path = QDir(QString::fromStdString(folder)).filePath(kHistoryFileName);
    const QString connection = "lw_history_import";
    // Declared before the database handle and the queries, so it is destroyed after them on every
    // return: Qt wants a connection unused when it is removed.
    struct Closer {
        QString name;
        ~Closer() { closeHistory(name); }
    } closer{connection};
    // The running client writes in short transactions; on a busy machine one may take longer
    // than the writer's own second, and the import is there to wait for it.
    constexpr int kImportBusyMilliseconds = 15000;
    Result<QSqlDatabase, HistoryFailure> opened =
        openHistory(path, connection, true, kImportBusyMilliseconds);
    if (!opened) {
        return fail("Verlauf " + path.toStdString() +
                    " kann nicht geschrieben werden: " + opened.error().reason);
    }
    QSqlDatabase& db = *opened;
    ImportCounts counts;
    AlarmIdSource ids;
    for (const std::string& name : files) {
        QFile file(QString::fromStdString(name));
        if (!file.open(QIODevice::ReadOnly)) {
            return fail(name + " kann nicht gelesen werden: " + file.errorString().toStdString());
        }
        const QByteArray bytes = file.readAll();
        const std::vector<HistoryAlarm> alarms =
            parseAwDat(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                       counts.unreadable);
        // Begun only after the file is read and parsed, so other writers do not wait for that
        // work.
        if (QSqlError error; !beginWrite(db, error)) {
            return fail("Verlauf " + path.toStdString() +
                        " kann nicht geschrieben werden: " + reasonOf(error));
        }
        // The same alarm: the same second, kind, code and text. No unique index holds this, as
        // the server may send one alarm twice within a second and both are kept live.
        QSqlQuery present(db);
        present.prepare(
            "SELECT 1 FROM alarm WHERE code = ? AND rowid BETWEEN ? AND ? AND kind = ?"
            " AND IFNULL(text, '') = ? LIMIT 1");
        AlarmInserter inserter(db, markCentral);
        // A copy, since the id and the key are set on it below.
        for (HistoryAlarm alarm : alarms) {
            // The range covers one whole second: 5400 ms gives the keys from timeKey(5000) up to
            // just before timeKey(6000). An alarm stored live with milliseconds is found this way
            // too.
            const qint64 second = alarm.timeMs - alarm.timeMs % 1000;
            present.addBindValue(QString::fromStdString(alarm.code));
            present.addBindValue(QVariant::fromValue<qint64>(timeKey(second)));
            present.addBindValue(QVariant::fromValue<qint64>(timeKey(second + 1000) - 1));
            present.addBindValue(static_cast<int>(alarm.kind));
            present.addBindValue(QString::fromStdString(alarm.text));
            if (!present.exec()) {
                db.rollback();
                return fail(present.lastError().text().toStdString());
            }
            // Rows added earlier in this transaction are seen as well, so an alarm that stands
            // twice in the files is added once.
            if (present.next()) {
                ++counts.present;
                present.finish();
                continue;
            }
            present.finish();
            // The id is made anew on each import and cannot reveal a repeat; that is why the query
            // above compares the content.
            alarm.id = ids.next(alarm.timeMs, QRandomGenerator::global()->generate64());
            bool inserted = false;
            if (!inserter.insert(alarm, inserted)) {
                db.rollback();
                return fail("Verlauf " + path.toStdString() +
                            " kann nicht geschrieben werden: " + reasonOf(inserter.lastError()));
            }
            ++counts.added;
            // Short transactions: a client writing the same store waits at most a moment.
            if (counts.added % kImportStep == 0) {
                present.finish();
                // The inserter must forget its newest key and names here, because another writer
                // may take keys before the next transaction begins.
                inserter.committed();
                if (!db.commit()) {
                    return fail("Verlauf " + path.toStdString() +
                                " kann nicht geschrieben werden: " + reasonOf(db.lastError()));
                }
                if (QSqlError error; !beginWrite(db, error)) {
                    return fail("Verlauf " + path.toStdString() +
                                " kann nicht geschrieben werden: " + reasonOf(error));
                }
            }
        }
        // Commits what is left after the last full step; with 2500 new alarms in the first file
        // that is 500.
        if (!db.commit()) {
            return fail("Verlauf " + path.toStdString() +
                        " kann nicht geschrieben werden: " + db.lastError().text().toStdString());
        }
    }
    return counts;
}

}  // namespace lw
