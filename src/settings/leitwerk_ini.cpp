#include "settings/leitwerk_ini.h"

#include <QSettings>
#include <QString>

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

}  // namespace

std::string loadDisplayOptions(const std::string& folder, DisplayOptions& options) {
    const QString path = QString::fromStdString(folder) + "/" + kLeitwerkIniName;
    QSettings ini(path, QSettings::IniFormat);
    const DisplayOptions defaults;
    bool missing = false;
    for (const auto& [key, fallback] : {std::pair{"Anzeige/Namen", defaults.names},
                                        std::pair{"Anzeige/Statustext", defaults.statusTexts}}) {
        if (!ini.contains(key)) {
            ini.setValue(key, fallback ? 1 : 0);
            missing = true;
        }
    }
    options.names = flag(ini, "Anzeige/Namen", defaults.names);
    options.statusTexts = flag(ini, "Anzeige/Statustext", defaults.statusTexts);
    if (!missing) {
        return {};
    }
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        return path.toStdString() +
               " kann nicht geschrieben werden; fehlende Einstellungen gelten mit ihren Vorgaben";
    }
    return {};
}

}  // namespace lw
