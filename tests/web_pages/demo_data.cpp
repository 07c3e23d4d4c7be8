/*
 * Builds JSON samples of alarms, vehicles and a status, with times counted back from the moment of
 * the call. The alarm builders start from common(), which fills the fields shared by all kinds,
 * and add their own. demoAlarms() lines them up from newest to oldest, and demoStatus() picks its
 * open alarms from such a list by position, so the order matters. The counter behind the ids is
 * shared by the whole process and not reset, so a second call gives different ids.
 */
#include "demo_data.h"

#include <QAtomicInt>
#include <QTimeZone>

namespace lw::test {

namespace {

QAtomicInt g_sequence;

QDateTime demoMoment(double minutesAgo) {
    // Fractions of a minute count: 2.5 becomes -150000 ms. A negative argument gives a moment in
    // the future.
    return QDateTime::currentDateTimeUtc().addMSecs(static_cast<qint64>(-minutesAgo * 60000.0));
}

QJsonObject common(double minutesAgo, const QString& type, const QString& name, int channel) {
    // The id keeps this moment to the millisecond; the timestamp comes from a second reading of
    // the clock and is cut to whole seconds.
    const QDateTime t = demoMoment(minutesAgo);
    return QJsonObject{{"id", demoId(t.toMSecsSinceEpoch(), g_sequence.fetchAndAddRelaxed(1))},
                       {"type", type},
                       {"timestamp", demoTime(minutesAgo)},
                       {"channel", channel},
                       {"description", name},
                       {"duplicate", false}};
}

}  // namespace

// The moment fills the first 12 hex digits, so ids sort by time even as text. n = 5 gives the
// groups 7005, 8005 and 000000000005. With n = 4096 the two middle groups wrap to 7000 and 8000,
// but the last one, 000000001000, still tells the id apart.
QString demoId(qint64 ms, int n) {
    const QString time = QString("%1").arg(ms, 12, 16, QChar('0'));
    return QString("%1-%2-7%3-8%4-%5")
        .arg(time.left(8), time.mid(8, 4))
        .arg(n & 0xfff, 3, 16, QChar('0'))
        .arg(n & 0xfff, 3, 16, QChar('0'))
        .arg(QString("%1").arg(n, 12, 16, QChar('0')));
}

QString demoTime(double minutesAgo) {
    // Winter time, as in the pictures; the browser runs in Europe/Berlin.
    return demoMoment(minutesAgo).toOffsetFromUtc(3600).toString(Qt::ISODate);
}

QJsonObject zveiAlarm(double minutesAgo, const QString& code, const QString& name,
                      const QString& typeText) {
    QJsonObject a = common(minutesAgo, "zvei", name, 2);
    a["zvei"] = code;
    // Any text brings type 1; without text both fields stay empty.
    a["alarmType"] = typeText.isEmpty() ? "" : "1";
    a["alarmTypeText"] = typeText;
    return a;
}

QJsonObject fmsAlarm(double minutesAgo, const QString& fms, const QString& name,
                     const QString& status, const QString& statusText, const QString& direction,
                     const QString& text) {
    QJsonObject a = common(minutesAgo, "fms", name, 1);
    a["fms"] = fms;
    a["status"] = status;
    a["direction"] = direction;
    a["directionText"] = direction == "0" ? "Fahrzeug->Leitstelle" : "Leitstelle->Fahrzeug";
    a["tsi"] = "1";
    a["tsiText"] = "III";
    a["statusText"] = statusText;
    a["text"] = text;
    return a;
}

QJsonObject pocsagAlarm(double minutesAgo, const QString& ric, int function, const QString& name,
                        const QString& msg) {
    QJsonObject a = common(minutesAgo, "pocsag", name, 1);
    a["ric"] = ric;
    a["function"] = function;
    // Functions 0 to 3 become A to D: 3 gives 'A' + 3 = D.
    a["functionChar"] = QString(QChar('A' + function));
    a["msg"] = msg;
    return a;
}

QJsonObject probeAlarm(double minutesAgo, const QString& who) {
    QJsonObject a = common(minutesAgo, "probe", "Probealarm", 0);
    a["text"] = "Probealarm ausgelöst von " + who;
    return a;
}

// The minutes must rise down the list to keep the newest first. demoStatus() takes entries 0 and
// 2, so a line added near the top changes which alarms are open.
QJsonArray demoAlarms() {
    return QJsonArray{
        pocsagAlarm(3, "1234567", 3, "Vollalarm FF Musterstadt",
                    "B3 Brand Wohngebäude, Hauptstraße 12, Musterstadt – Personen vermisst"),
        fmsAlarm(4, "62351110", "HLF 20 Musterstadt", "3", "Einsatz übernommen"),
        zveiAlarm(5, "21510", "FF Musterstadt Vollalarm", "mit Weckton"),
        fmsAlarm(9, "62351230", "RTW Musterstadt", "4", "Am Einsatzort"),
        fmsAlarm(14, "62351450", "DLK 23/12", "5", "Sprechwunsch"),
        pocsagAlarm(22, "1234570", 1, "Info Wehrführung", "Übung Donnerstag 19:30 Uhr fällt aus"),
        fmsAlarm(31, "62351110", "HLF 20 Musterstadt", "2", "Einsatzbereit auf Wache"),
        zveiAlarm(47, "21514", "Sirene Ortsteil Nord", "Sirenenalarm Probe"),
        probeAlarm(58, "wache1"),
        fmsAlarm(63, "62351670", "MTW Musterstadt", "6", "Nicht einsatzbereit"),
    };
}

QJsonObject vehicle(const QString& kennung, const QString& name, const QString& status,
                    const QString& statusText, double minutesAgo, const QString& gruppe) {
    return QJsonObject{{"kennung", kennung},
                       {"name", name},
                       {"status", status},
                       {"statusText", statusText},
                       {"seit", demoTime(minutesAgo)},
                       {"gruppe", gruppe}};
}

// Vehicles that also have fms alarms in demoAlarms() repeat their latest status and age from
// there, such as 62351110 with status 3 four minutes ago; change both together.
QJsonArray demoVehicles() {
    return QJsonArray{
        vehicle("62351110", "HLF 20 Musterstadt", "3", "Einsatz übernommen", 4, "einsatz"),
        vehicle("62351230", "RTW Musterstadt", "4", "Am Einsatzort", 9, "einsatz"),
        vehicle("62351450", "DLK 23/12", "5", "Sprechwunsch", 14, "sprechwunsch"),
        vehicle("62351340", "TLF 3000", "2", "Einsatzbereit auf Wache", 95, "frei"),
        vehicle("62351560", "ELW 1", "1", "Einsatzbereit über Funk", 37, "frei"),
        vehicle("62351670", "MTW Musterstadt", "6", "Nicht einsatzbereit", 63, "aus"),
        vehicle("62351780", "GW-L2", "2", "Einsatzbereit auf Wache", 300, "frei"),
        vehicle("62351890", "KdoW", "9", "Fremdanmeldung", 12, "sonst"),
    };
}

QJsonObject demoStatus(const QJsonArray& alarms) {
    QJsonArray open;
    // With demoAlarms() these are the pocsag alarm of 3 minutes ago and the zvei alarm of 5
    // minutes ago. The list needs at least three entries.
    for (int i : {0, 2}) {
        const QJsonObject a = alarms[i].toObject();
        open.append(QJsonObject{{"id", a["id"]},
                                {"zeit", a["timestamp"]},
                                {"name", a["description"]},
                                {"text", a["type"] == "pocsag" ? a["msg"] : a["alarmTypeText"]},
                                {"art", a["type"]}});
    }
    return QJsonObject{
        {"phase", "connected"},
        {"server", "192.168.10.5:9300"},
        {"ersatzserver", false},
        {"selbsttest",
         QJsonObject{{"ok", false}, {"warnungen", QJsonArray{"kein Tonausgabegerät gefunden"}}}},
        {"offen", open},
        {"version", "1.1.0"}};
}

}  // namespace lw::test
