/*
 * Fills one LeitwerkIni from the settings file in a folder. A path that is not a regular file ends
 * the load early; otherwise one IniReader serves every key, directly or through the option
 * readers, and collects problems and pending changes as it goes. Those are fetched only at the
 * end.
 */
#include "settings/leitwerk_ini.h"

#include <QString>
#include <filesystem>

#include "core/regular_file.h"
#include "settings/ini_reader.h"

namespace lw {

namespace {

int whole(long long value) {
    return static_cast<int>(value);  // the table's ranges fit an int
}

}  // namespace

std::string leitwerkIniRefusal(const std::string& folder) {
    const QString path = QString::fromStdString(folder) + "/" + kLeitwerkIniName;
    // Going through UTF-16 keeps umlauts in the folder name independent of the narrow system
    // encoding.
    if (fileKindAt(std::filesystem::path(path.toStdU16String())) != FileKind::NotRegular) {
        return {};
    }
    return notRegularFileText(kLeitwerkIniName) + "; es gelten die Vorgaben";
}

LeitwerkIni loadLeitwerkIni(const std::string& folder, IniAccess access) {
    LeitwerkIni result;
    // A FIFO or device is never opened: the defaults hold, nothing is written, and nothing is
    // forwarded, since the broker would be a guess.
    if (std::string refused = leitwerkIniRefusal(folder); !refused.empty()) {
        result.mqtt.server.clear();
        result.problems.push_back(std::move(refused));
        return result;
    }
    IniReader ini(folder, access == IniAccess::ReadOnly);
    result.display.names = ini.flag("Anzeige/Namen");
    result.display.statusTexts = ini.flag("Anzeige/Statustext");
    AlertOptions& alerts = result.alerts;
    // DoppelSek=4000 lies outside 0 to 3600, so number() reports it and 10 applies.
    alerts.repeatSeconds = whole(ini.number("Alarmierung/DoppelSek"));
    alerts.connectionSilenceMinutes = whole(ini.number("Alarmierung/StilleVerbindungMin"));
    alerts.radioSilenceMinutes = whole(ini.number("Alarmierung/StilleFunkMin"));
    alerts.sound = ini.flag("Alarmierung/Ton");
    alerts.commandSeconds = whole(ini.number("Alarmierung/BefehlSek"));
    alerts.repeatOpenSeconds = whole(ini.number("Alarmierung/WiederholenSek"));
    alerts.escalationMinutes = whole(ini.number("Alarmierung/EskalationMin"));
    readMqttOptions(ini, folder, result.mqtt);
    result.historyDays = whole(ini.number("Verlauf/Tage"));
    readCentralOptions(ini, result.central);
    result.connection.secondServer = ini.text("Verbindung/Ersatzserver");
    result.connection.backMinutes = whole(ini.number("Verbindung/ZurueckMin"));
    readWebOptions(ini, result.web);
    // replace() only queues a change, so this follows all option readers. With ReadOnly nothing is
    // queued and the result is empty.
    result.unwritable = ini.write();
    // Moves the list out of the reader, so a problem reported later would be lost.
    result.problems = ini.problems();
    return result;
}

}  // namespace lw
