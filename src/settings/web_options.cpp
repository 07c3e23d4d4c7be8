/*
 * Fills the web options from the ini file without judging them, and separately decides whether a
 * server may start with them. The check stops at the first reason found: address, then token, then
 * the certificate pair.
 */
#include "settings/web_options.h"

#include <QHostAddress>
#include <QString>

#include "settings/ini_reader.h"

namespace lw {

void readWebOptions(IniReader& ini, WebOptions& options) {
    options.port = static_cast<int>(ini.number("Web/Port"));
    options.address = ini.text("Web/Adresse");
    options.token = ini.text("Web/Token");
    options.certificate = ini.text("Web/Zertifikat");
    options.key = ini.text("Web/Schluessel");
}

std::string webStartRefusal(const WebOptions& options) {
    QHostAddress address;
    // Only a literal IP address parses; a host name such as "localhost" is refused.
    if (!address.setAddress(QString::fromStdString(options.address))) {
        return "Web-Server startet nicht: [Web] Adresse \"" + options.address +
               "\" ist keine IP-Adresse";
    }
    if (!address.isLoopback() &&
        QString::fromStdString(options.token).size() < static_cast<qsizetype>(kShortestWebToken)) {
        return "Web-Server startet nicht: [Web] Adresse " + options.address +
               " ist von anderen Rechnern erreichbar und verlangt einen Token von mindestens " +
               std::to_string(kShortestWebToken) + " Zeichen ([Web] Token)";
    }
    // True when exactly one is set.
    if (options.certificate.empty() != options.key.empty()) {
        return "Web-Server startet nicht: für HTTPS gehören [Web] Zertifikat und Schluessel "
               "zusammen";
    }
    return {};
}

}  // namespace lw
