#pragma once
// The self-test's checks that need no face: what the rules of alarme.csv ask for against what
// this face and this machine offer, the broker, and the folders of AW.dat and verlauf.db. Each
// gives the warnings of one round (self_test.h); the pure ones are told the facts, the others
// look themselves without writing anything.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "alerting/alarm_rules.h"
#include "alerting/self_test.h"

namespace lw {

// Below this much free space where AW.dat and verlauf.db live, the self-test warns.
inline constexpr std::int64_t kSelfTestMinFreeBytes = 100LL * 1024 * 1024;

bool rulesSound(const AlarmRules& rules);
bool rulesNotify(const AlarmRules& rules);

// "kein Tonausgabegerät gefunden, ..." when a rule has a `ton` and there is no device.
std::vector<std::string> soundDeviceWarnings(const AlarmRules& rules, bool deviceFound);
// "kein Benachrichtigungsdienst, ..." when a rule has `hinweis` and the service is known to be
// missing; nothing while the first answer is still on its way.
std::vector<std::string> notificationWarnings(const AlarmRules& rules,
                                              std::optional<bool> serviceFound);
// "kein Infobereich (Tray), das Symbol fehlt".
std::vector<std::string> trayWarnings(bool trayFound);
// "Alarmton ist ausgeschaltet" (the tray's "Alarmton aus" or [Alarmierung] Ton=0).
std::vector<std::string> soundOffWarnings(bool soundOn);
// Without a window: "ohne Fenster wirken Ton, Hinweis und Fenster nicht (alarme.csv Zeile 3,
// 7)" for the rules with `ton`, `hinweis` or `vorne`; the first ten lines, then "…".
std::vector<std::string> faceWarnings(const AlarmRules& rules, bool window);
// "MQTT-Broker host:port nicht verbunden" while a broker is set and not connected. `broker`:
// "host:port".
std::vector<std::string> brokerWarnings(bool configured, bool connected, const QString& broker);

// "AW.dat (path) ist nicht beschreibbar", "verlauf.db (path) ist nicht beschreibbar": a file
// that is there must be writable, else its folder (which must exist); verlauf.db also needs its
// folder, where SQLite keeps its journal. Nothing is written or created.
std::vector<std::string> writableWarnings(const QString& awDatPath, const QString& storeFolder);

// The free space of one file system, and which of the files live on it.
struct FreeSpace {
    QString root;                 // where it is mounted
    std::int64_t bytesFree = -1;  // for this user; negative: unknown
    QStringList files;            // "AW.dat", "verlauf.db"
};
// "nur noch 87 MB frei auf /pfad (AW.dat, verlauf.db)" for each below kSelfTestMinFreeBytes,
// keyed by the root, so that a falling number is one warning.
std::vector<SelfTestWarning> freeSpaceWarnings(const std::vector<FreeSpace>& spaces);
// The file systems of AW.dat's folder and the store's folder, joined where they are one.
std::vector<FreeSpace> freeSpaceOf(const QString& awDatPath, const QString& storeFolder);

}  // namespace lw
