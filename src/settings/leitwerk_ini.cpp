#include "settings/leitwerk_ini.h"

#include "settings/ini_reader.h"

namespace lw {

namespace {

int whole(long long value) {
    return static_cast<int>(value);  // the table's ranges fit an int
}

}  // namespace

LeitwerkIni loadLeitwerkIni(const std::string& folder) {
    IniReader ini(folder);
    LeitwerkIni result;
    result.display.names = ini.flag("Anzeige/Namen");
    result.display.statusTexts = ini.flag("Anzeige/Statustext");
    AlertOptions& alerts = result.alerts;
    alerts.repeatSeconds = whole(ini.number("Alarmierung/DoppelSek"));
    alerts.connectionSilenceMinutes = whole(ini.number("Alarmierung/StilleVerbindungMin"));
    alerts.radioSilenceMinutes = whole(ini.number("Alarmierung/StilleFunkMin"));
    alerts.sound = ini.flag("Alarmierung/Ton");
    readMqttOptions(ini, folder, result.mqtt);
    result.unwritable = ini.write();
    result.problems = ini.problems();
    return result;
}

}  // namespace lw
