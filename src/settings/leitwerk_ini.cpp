#include "settings/leitwerk_ini.h"

#include <QSettings>
#include <QString>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "core/regular_file.h"

namespace lw {

namespace {

// "1" and "0" as the user writes them; anything else keeps the default.
bool flag(const QSettings& ini, const QString& key, bool fallback) {
    const QString text = ini.value(key).toString().trimmed();
    if (text == "1") {
        return true;
    }
    if (text == "0") {
        return false;
    }
    return fallback;
}

constexpr int kLargestNumber = 10000;

int number(const QSettings& ini, const QString& key, int fallback) {
    bool ok = false;
    const int value = ini.value(key).toString().trimmed().toInt(&ok);
    return ok && value >= 0 && value <= kLargestNumber ? value : fallback;
}

QString iniPath(const std::string& folder) {
    return QString::fromStdString(folder) + "/" + kLeitwerkIniName;
}

// Writes each missing key with its default; the message for standard error when that fails.
std::string writeMissing(QSettings& ini, std::initializer_list<std::pair<const char*, int>> keys) {
    bool missing = false;
    for (const auto& [key, fallback] : keys) {
        if (!ini.contains(key)) {
            ini.setValue(key, fallback);
            missing = true;
        }
    }
    if (!missing) {
        return {};
    }
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        return ini.fileName().toStdString() +
               " kann nicht geschrieben werden; fehlende Einstellungen gelten mit ihren Vorgaben";
    }
    return {};
}

}  // namespace

std::string leitwerkIniRefusal(const std::string& folder) {
    if (fileKindAt(std::filesystem::path(iniPath(folder).toStdU16String())) !=
        FileKind::NotRegular) {
        return {};
    }
    return notRegularFileText(kLeitwerkIniName) + "; es gelten die Vorgaben";
}

std::string loadDisplayOptions(const std::string& folder, DisplayOptions& options) {
    if (std::string refused = leitwerkIniRefusal(folder); !refused.empty()) {
        options = {};
        return refused;
    }
    QSettings ini(iniPath(folder), QSettings::IniFormat);
    const DisplayOptions defaults;
    std::string problem = writeMissing(ini, {{"Anzeige/Namen", defaults.names ? 1 : 0},
                                             {"Anzeige/Statustext", defaults.statusTexts ? 1 : 0}});
    options.names = flag(ini, "Anzeige/Namen", defaults.names);
    options.statusTexts = flag(ini, "Anzeige/Statustext", defaults.statusTexts);
    return problem;
}

std::string loadAlertOptions(const std::string& folder, AlertOptions& options) {
    if (std::string refused = leitwerkIniRefusal(folder); !refused.empty()) {
        options = {};
        return refused;
    }
    QSettings ini(iniPath(folder), QSettings::IniFormat);
    const AlertOptions d;
    std::string problem =
        writeMissing(ini, {{"Alarmierung/DoppelSek", d.repeatSeconds},
                           {"Alarmierung/StilleVerbindungMin", d.connectionSilenceMinutes},
                           {"Alarmierung/StilleFunkMin", d.radioSilenceMinutes},
                           {"Alarmierung/Ton", d.sound ? 1 : 0},
                           {"Alarmierung/BefehlSek", d.commandSeconds}});
    options.repeatSeconds = number(ini, "Alarmierung/DoppelSek", d.repeatSeconds);
    options.connectionSilenceMinutes =
        number(ini, "Alarmierung/StilleVerbindungMin", d.connectionSilenceMinutes);
    options.radioSilenceMinutes = number(ini, "Alarmierung/StilleFunkMin", d.radioSilenceMinutes);
    options.sound = flag(ini, "Alarmierung/Ton", d.sound);
    options.commandSeconds = number(ini, "Alarmierung/BefehlSek", d.commandSeconds);
    return problem;
}

}  // namespace lw
