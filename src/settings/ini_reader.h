#pragma once
// leitwerk.ini read key by key against one table of its keys: a value that is not valid is
// reported once with the default that applies instead, and every missing key is written with
// its default in one go, so that the user finds each setting to change.
#include <QSettings>
#include <optional>
#include <string>
#include <vector>

namespace lw {

enum class IniKind { Flag, Number, Text, Words };

struct IniKey {
    const char* name;  // "Section/Key", as QSettings names it
    IniKind kind;
    const char* fallback;  // the default, as written where the key is missing
    long long min = 0;     // Number: the range
    long long max = 0;
    const char* words = nullptr;  // Words: the words a list may name, comma-separated
};

// Every key, its default and its range. Flags take 0/1, ja/nein, true/false in any case.
inline constexpr IniKey kLeitwerkIniKeys[] = {
    {"Anzeige/Namen", IniKind::Flag, "1"},
    {"Anzeige/Statustext", IniKind::Flag, "1"},
    // A repeat window longer than an hour would swallow the next real alarm.
    {"Alarmierung/DoppelSek", IniKind::Number, "10", 0, 3600},
    // A connection silent for a day is dead; the check every 120 s finds it sooner anyway.
    {"Alarmierung/StilleVerbindungMin", IniKind::Number, "5", 0, 1440},
    // A quiet station may hear no alarm for days; a week still warns.
    {"Alarmierung/StilleFunkMin", IniKind::Number, "0", 0, 10080},
    {"Alarmierung/Ton", IniKind::Flag, "1"},
    // A rule's command running longer is ended; 0: no limit. A day bounds a forgotten one.
    {"Alarmierung/BefehlSek", IniKind::Number, "60", 0, 86400},
    // An open alarm's sound comes again this often; 0: once. An hour between is no reminder.
    {"Alarmierung/WiederholenSek", IniKind::Number, "30", 0, 3600},
    // Minutes an alarm may stay open before its escalation starts; a day at most.
    {"Alarmierung/EskalationMin", IniKind::Number, "5", 1, 1440},
    {"MQTT/Server", IniKind::Text, ""},
    {"MQTT/Port", IniKind::Number, "1883", 1, 65535},
    {"MQTT/Benutzer", IniKind::Text, ""},
    {"MQTT/TLS", IniKind::Flag, "0"},
    {"MQTT/CADatei", IniKind::Text, ""},
    {"MQTT/Praefix", IniKind::Text, "leitwerk"},
    // Empty: derived from the host and the folder (mqtt_options.h).
    {"MQTT/ClientId", IniKind::Text, ""},
    {"MQTT/Warteschlange", IniKind::Number, "100000", 1, 100'000'000},
    // The kinds forwarded, whatever the display switches show.
    {"MQTT/Arten", IniKind::Words, "zvei,fms,pocsag", 0, 0, "zvei,fms,pocsag"},
    // Days the alarm history (verlauf.db) keeps an alarm; 0: for ever. Ten years at most.
    {"Verlauf/Tage", IniKind::Number, "0", 0, 3660},
    // The central PostgreSQL history; empty: the local store only (central_options.h).
    {"Verlauf/Datenbank", IniKind::Text, ""},
    // What marks this station's rows there; empty: the host name.
    {"Verlauf/Station", IniKind::Text, ""},
    // A second alarm server, "a.b.c.d:port" as the first one's address; empty: none.
    {"Verbindung/Ersatzserver", IniKind::Text, ""},
    // Minutes on the second server between trials of the first; a day at most.
    {"Verbindung/ZurueckMin", IniKind::Number, "5", 1, 1440},
    // The web server's port; 0: no web server.
    {"Web/Port", IniKind::Number, "0", 0, 65535},
    // Where it listens; anything beyond loopback needs a Token (web_options.h).
    {"Web/Adresse", IniKind::Text, "127.0.0.1"},
    {"Web/Token", IniKind::Text, ""},
    // PEM files for HTTPS; both empty: plain HTTP.
    {"Web/Zertifikat", IniKind::Text, ""},
    {"Web/Schluessel", IniKind::Text, ""},
};

class IniReader {
  public:
    // leitwerk.ini in `folder`.
    explicit IniReader(const std::string& folder);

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
    // Replaces the value of a key in the file (a default an older version wrote).
    void replace(const char* key, const std::string& value);

    // A problem the caller found in a value, in German (UTF-8), with what applies instead.
    void report(std::string problem) { m_problems.push_back(std::move(problem)); }

    // Writes what is missing or replaced; the message when that fails, else "".
    std::string write();
    // Every value that was not valid, in German (UTF-8), each once.
    std::vector<std::string> problems() { return std::move(m_problems); }

  private:
    // The value as the user wrote it, trimmed; nullopt when the key is missing.
    std::optional<QString> raw(const char* key) const;
    void invalid(const IniKey& key, const QString& value, const std::string& consequence);

    QSettings m_ini;
    bool m_dirty = false;
    std::vector<std::string> m_problems;
};

}  // namespace lw
