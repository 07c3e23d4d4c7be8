#pragma once
// Alarms, vehicles and a status as the API carries them, for the page tests and the pictures:
// the fields of the MQTT messages, times in German local time relative to now.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace lw::test {

// A UUIDv7 of the moment `ms` (ordered by time like the program's), `n` tells apart ones of
// the same millisecond.
QString demoId(qint64 ms, int n = 0);
// `minutesAgo` before now, ISO 8601 with the offset of Central European Time.
QString demoTime(double minutesAgo);

QJsonObject zveiAlarm(double minutesAgo, const QString& code, const QString& name,
                      const QString& typeText);
QJsonObject fmsAlarm(double minutesAgo, const QString& fms, const QString& name,
                     const QString& status, const QString& statusText,
                     const QString& direction = "0", const QString& text = "");
QJsonObject pocsagAlarm(double minutesAgo, const QString& ric, int function, const QString& name,
                        const QString& msg);
QJsonObject probeAlarm(double minutesAgo, const QString& who);

// A station's last hour: newest first.
QJsonArray demoAlarms();
QJsonArray demoVehicles();
// Connected, one self-test warning, two open alarms (of demoAlarms()).
QJsonObject demoStatus(const QJsonArray& alarms);

QJsonObject vehicle(const QString& kennung, const QString& name, const QString& status,
                    const QString& statusText, double minutesAgo, const QString& gruppe);

}  // namespace lw::test
