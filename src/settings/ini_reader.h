#pragma once
// leitwerk.ini read key by key against one table of its keys: a value that is not valid is
// reported once with the default that applies instead, and every missing key is written with
// its default and a comment saying what it means in one go, so that the user finds each
// setting to change. The file's own lines, comments and order stay as they are.
#include <QSettings>
#include <optional>
#include <string>
#include <vector>

#include "settings/ini_text.h"

namespace lw {

enum class IniKind { Flag, Number, Text, Words };

struct IniKey {
    const char* name;  // "Section/Key", as QSettings names it
    IniKind kind;
    const char* fallback;  // the default, as written where the key is missing
    const char* meaning;   // German (UTF-8): the comment written above a key that was missing
    long long min = 0;     // Number: the range
    long long max = 0;
    const char* words = nullptr;  // Words: the words a list may name, comma-separated
};

// Every key, its default and its range. Flags take 0/1, ja/nein, true/false in any case.
inline constexpr IniKey kLeitwerkIniKeys[] = {
    {"Anzeige/Namen", IniKind::Flag, "1",
     "Namen aus den Namensdateien (zvei.csv, fms.csv, poc.csv) zu den Alarmen anzeigen"},
    {"Anzeige/Statustext", IniKind::Flag, "1",
     "FMS-Status als Text (fms_status.csv) statt nur als Zahl anzeigen"},
    // A repeat window longer than an hour would swallow the next real alarm.
    {"Alarmierung/DoppelSek", IniKind::Number, "10",
     "Sekunden, in denen ein gleicher Alarm als Wiederholung gilt und nichts auslöst", 0, 3600},
    // A connection silent for a day is dead; the check every 120 s finds it sooner anyway.
    {"Alarmierung/StilleVerbindungMin", IniKind::Number, "5",
     "Minuten ohne Daten von FUNKWART, nach denen die Verbindung neu aufgebaut wird; 0: nie", 0,
     1440},
    // A quiet station may hear no alarm for days; a week still warns.
    {"Alarmierung/StilleFunkMin", IniKind::Number, "0",
     "Minuten ohne Alarm, nach denen gewarnt wird; 0: keine Warnung", 0, 10080},
    {"Alarmierung/Ton", IniKind::Flag, "1", "Ton der Alarmregeln (alarme.csv) abspielen"},
    // A rule's command running longer is ended; 0: no limit. A day bounds a forgotten one.
    {"Alarmierung/BefehlSek", IniKind::Number, "60",
     "Sekunden, nach denen der Befehl einer Alarmregel beendet wird; 0: keine Grenze", 0, 86400},
    // An open alarm's sound comes again this often; 0: once. An hour between is no reminder.
    {"Alarmierung/WiederholenSek", IniKind::Number, "30",
     "Sekunden, nach denen der Ton eines offenen Alarms wiederkommt; 0: nur einmal", 0, 3600},
    // Minutes an alarm may stay open before its escalation starts; a day at most.
    {"Alarmierung/EskalationMin", IniKind::Number, "5",
     "Minuten, die ein Alarm offen bleiben darf, bevor die Eskalation beginnt", 1, 1440},
    {"MQTT/Server", IniKind::Text, "",
     "MQTT-Broker, an den Alarme weitergeleitet werden (Name oder Adresse); leer: keine "
     "Weiterleitung"},
    {"MQTT/Port", IniKind::Number, "1883", "Port des MQTT-Brokers", 1, 65535},
    {"MQTT/Benutzer", IniKind::Text, "", "Benutzername am MQTT-Broker; leer: ohne Anmeldung"},
    {"MQTT/TLS", IniKind::Flag, "0", "Verbindung zum MQTT-Broker mit TLS verschlüsseln"},
    {"MQTT/CADatei", IniKind::Text, "",
     "Datei mit dem CA-Zertifikat für TLS; leer: die Zertifikate des Systems"},
    {"MQTT/Praefix", IniKind::Text, "leitwerk", "Anfang der MQTT-Themen, z. B. leitwerk/alarm"},
    // Empty: derived from the host and the folder (mqtt_options.h).
    {"MQTT/ClientId", IniKind::Text, "",
     "Client-ID am MQTT-Broker; leer: aus Rechnername und Ordner gebildet"},
    {"MQTT/Warteschlange", IniKind::Number, "100000",
     "Höchstzahl der Alarme, die auf die Weiterleitung warten", 1, 100'000'000},
    // The kinds forwarded, whatever the display switches show.
    {"MQTT/Arten", IniKind::Words, "zvei,fms,pocsag", "Weitergeleitete Alarmarten", 0, 0,
     "zvei,fms,pocsag"},
    // Discovery messages for Home Assistant under homeassistant/ (home_assistant.h).
    {"MQTT/HomeAssistant", IniKind::Flag, "0",
     "Home Assistant: Gerät mit Sensoren und Knöpfen per MQTT-Discovery anmelden"},
    // Days the alarm history (verlauf.db) keeps an alarm; 0: for ever. Ten years at most.
    {"Verlauf/Tage", IniKind::Number, "0",
     "Tage, die der Alarmverlauf (verlauf.db) einen Alarm behält; 0: für immer", 0, 3660},
    // The central PostgreSQL history; empty: the local store only (central_options.h).
    {"Verlauf/Datenbank", IniKind::Text, "",
     "Zentraler Verlauf in PostgreSQL, z. B. postgresql://benutzer@host:5432/datenbank; leer: nur "
     "der lokale Verlauf"},
    // What marks this station's rows there; empty: the host name.
    {"Verlauf/Station", IniKind::Text, "",
     "Name dieser Wache im zentralen Verlauf; leer: der Rechnername"},
    // A second alarm server, "a.b.c.d:port" as the first one's address; empty: none.
    {"Verbindung/Ersatzserver", IniKind::Text, "",
     "Zweiter Alarmserver als IPv4-Adresse:Port, z. B. 192.168.1.21:4000; leer: keiner"},
    // Minutes on the second server between trials of the first; a day at most.
    {"Verbindung/ZurueckMin", IniKind::Number, "5",
     "Minuten auf dem Ersatzserver zwischen zwei Versuchen mit dem ersten Server", 1, 1440},
    // The web server's port; 0: no web server.
    {"Web/Port", IniKind::Number, "0", "Port der Großanzeige und der Web-API; 0: kein Webserver", 0,
     65535},
    // Where it listens; anything beyond loopback needs a Token (web_options.h).
    {"Web/Adresse", IniKind::Text, "127.0.0.1",
     "Adresse, an der der Webserver lauscht; außer 127.0.0.1 nur mit Token"},
    {"Web/Token", IniKind::Text, "",
     "Zugangsschlüssel der Webseiten und der API, mindestens 20 Zeichen; leer: ohne"},
    // PEM files for HTTPS; both empty: plain HTTP.
    {"Web/Zertifikat", IniKind::Text, "", "PEM-Datei des Zertifikats für HTTPS; leer: HTTP"},
    {"Web/Schluessel", IniKind::Text, "", "PEM-Datei des privaten Schlüssels für HTTPS"},
};

class IniReader {
  public:
    // leitwerk.ini in `folder`. readOnly: the file is never written, whatever is missing or
    // replaced (a settings folder the program only reads).
    IniReader(const std::string& folder, bool readOnly);

    // The value of a Flag key; one that is not valid is reported and its default applies.
    bool flag(const char* key);
    // The same for a Flag key where the default is not safe: nullopt for a value that is not
    // valid, which the caller reports with `consequence` ("die Weiterleitung startet nicht").
    std::optional<bool> strictFlag(const char* key, const std::string& consequence);
    // The value of a Number key within its range, else reported and the default.
    long long number(const char* key);
    // The words of a Words key, lower case; a list that is empty or names an unknown word is
    // reported and its default applies.
    std::vector<std::string> words(const char* key);
    // The value of a Text key, trimmed.
    std::string text(const char* key);
    // Replaces the value of a key in the file (a default an older version wrote); only its
    // line changes.
    void replace(const char* key, const std::string& value);

    // A problem the caller found in a value, in German (UTF-8), with what applies instead.
    void report(std::string problem) { m_problems.push_back(std::move(problem)); }

    // Writes what is missing or replaced, and nothing else of the file; the message when that
    // fails, else "".
    std::string write();
    // Every value that was not valid, in German (UTF-8), each once.
    std::vector<std::string> problems() { return std::move(m_problems); }

  private:
    // The value as the user wrote it, trimmed; nullopt when the key is missing.
    std::optional<QString> raw(const char* key) const;
    void invalid(const IniKey& key, const QString& value, const std::string& consequence);

    QSettings m_ini;
    std::vector<IniLineChange> m_missing;
    std::vector<IniLineChange> m_replaced;
    bool m_readOnly = false;
    std::vector<std::string> m_problems;
};

}  // namespace lw
