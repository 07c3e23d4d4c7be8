/*
 * Turns the central history settings into CentralOptions. readCentralOptions takes the raw texts
 * from the IniReader, lets parseCentralUrl split the address and chooseStation settle the name,
 * and passes failures on to the reader as problems. A refused address does not stop the load: host
 * stays empty, so enabled() is false, while the station is still chosen. centralPassword stands
 * apart from this path, because the password comes from the credential or the secret store and is
 * not a part of CentralOptions.
 */
#include "settings/central_options.h"

#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>
#include <optional>
#include <utility>

#include "settings/credential_file.h"
#include "settings/ini_reader.h"
#include "settings/leitwerk_ini.h"

namespace lw {

namespace {

constexpr int kLongestStation = 64;

const char* const kForm = "postgresql://benutzer@host:5432/datenbank";

// Case matters here: "Require" is unknown and makes parseCentralUrl refuse the whole address.
bool knownSslMode(const QString& mode) {
    return mode == "disable" || mode == "allow" || mode == "prefer" || mode == "require" ||
           mode == "verify-ca" || mode == "verify-full";
}

// The length counts UTF-16 units, so a character outside the basic plane uses up two of the 64.
bool validStation(const QString& station) {
    if (station.isEmpty() || station.size() > kLongestStation) {
        return false;
    }
    for (const QChar c : station) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return false;
        }
    }
    return true;
}

}  // namespace

Result<CentralOptions> parseCentralUrl(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    // The password check comes first: whatever else is wrong, the message never repeats it.
    if (url.isValid() && !url.password().isEmpty()) {
        return fail(std::string("enthält ein Passwort; es gehört nicht in die Datei, sondern in "
                                "den Schlüsselbund (Eintrag ") +
                    kCentralPasswordKey + ") oder die Zugangsdatei " + kCentralPasswordCredential);
    }
    // Host and user are both required; the port may be missing.
    if (!url.isValid() || (url.scheme() != "postgresql" && url.scheme() != "postgres") ||
        url.host().isEmpty() || url.userName().isEmpty() || !url.fragment().isNull()) {
        return fail(std::string("ist keine Adresse der Form ") + kForm);
    }
    QString database = url.path();
    if (database.startsWith('/')) {
        database.remove(0, 1);
    }
    // The path has lost its one leading slash: "/verlauf" names the database "verlauf", while "/"
    // alone leaves nothing and "/a/b" still holds a slash, so both are refused.
    if (database.isEmpty() || database.contains('/')) {
        return fail(std::string("nennt keine Datenbank (") + kForm + ")");
    }
    CentralOptions options;
    options.host = url.host().toStdString();
    options.port = url.port(5432);
    options.user = url.userName().toStdString();
    options.database = database.toStdString();
    // A parameter other than sslmode fails the whole address instead of being ignored, so a
    // misspelt one cannot silently leave libpq's default in force. If sslmode appears twice, the
    // last one counts.
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key != "sslmode" || !knownSslMode(value)) {
            return fail(
                "versteht nur ?sslmode=disable, prefer, require, verify-ca oder "
                "verify-full");
        }
        options.sslMode = value.toStdString();
    }
    return options;
}

StationChoice chooseStation(const std::string& configured) {
    // The host name has to pass the same check as a configured name, since it is the fallback in
    // both cases below; "leitwerk" stands in when it fails.
    QString host = QSysInfo::machineHostName();
    if (!validStation(host)) {
        host = QStringLiteral("leitwerk");
    }
    const QString value = QString::fromStdString(configured);
    if (value.isEmpty()) {
        return {host.toStdString(), {}};
    }
    if (validStation(value)) {
        return {configured, {}};
    }
    return {host.toStdString(),
            std::string(kLeitwerkIniName) + " " +
                "[Verlauf] Station ist ungültig (1 bis 64 Zeichen ohne Steuerzeichen), es gilt " +
                host.toStdString()};
}

void readCentralOptions(IniReader& ini, CentralOptions& options) {
    options = CentralOptions();
    const std::string url = ini.text("Verlauf/Datenbank");
    if (!url.empty()) {
        if (Result<CentralOptions> parsed = parseCentralUrl(url)) {
            // This replaces the whole struct, including station, so the station has to be set
            // after it.
            options = std::move(*parsed);
        } else {
            ini.report(std::string(kLeitwerkIniName) + " " + "[Verlauf] Datenbank " +
                       parsed.error() + "; es wird nur der lokale Verlauf geführt");
        }
    }
    StationChoice station = chooseStation(ini.text("Verlauf/Station"));
    options.station = std::move(station.station);
    if (!station.problem.empty()) {
        ini.report(std::move(station.problem));
    }
}

Result<std::string> centralPassword(SecretStore* store) {
    return credentialOrStoredPassword(kCentralPasswordCredential, store,
                                      "Passwort des zentralen Verlaufs", "Anmeldung ohne Passwort");
}

}  // namespace lw
