#pragma once
// leitwerk.ini beside telnet.ini: the settings that telnet.ini, whose ten lines older
// installations rely on, has no room for. Qt's INI format with German keys; what is missing
// is written with its default, so that the user finds every setting to change. Every key, its
// default and its range stand in one table (ini_reader.h).
#include <string>
#include <vector>

#include "settings/central_options.h"
#include "settings/mqtt_options.h"
#include "settings/web_options.h"

namespace lw {

inline constexpr const char* kLeitwerkIniName = "leitwerk.ini";

struct DisplayOptions {
    bool names = true;        // [Anzeige] Namen
    bool statusTexts = true;  // [Anzeige] Statustext
};

struct AlertOptions {
    int repeatSeconds = 10;            // [Alarmierung] DoppelSek: a repeat runs no actions
    int connectionSilenceMinutes = 5;  // StilleVerbindungMin: no byte that long, rebuild
    int radioSilenceMinutes = 0;       // StilleFunkMin: no alarm that long, warn; 0 = off
    bool sound = true;                 // Ton: the sound of the alarm rules
    int commandSeconds = 60;           // BefehlSek: a rule's command running longer is ended
    int repeatOpenSeconds = 30;        // WiederholenSek: an open alarm's sound again; 0 = once
    int escalationMinutes = 5;         // EskalationMin: still open then, the escalation starts
};

// [Verbindung]: the second alarm server. The address is checked where it is used
// (server_address.h in src/connection), by the rules of the first server's address.
struct ConnectionOptions {
    std::string secondServer;  // Ersatzserver: "a.b.c.d:port" as written; empty: none
    int backMinutes = 5;       // ZurueckMin: on the second server, try the first this often
};

// The message when leitwerk.ini in `folder` is a FIFO, device, socket or folder, which is never
// opened: the defaults hold then, and nothing is written. "" when it is a file or missing.
std::string leitwerkIniRefusal(const std::string& folder);

// Everything leitwerk.ini says, read once at the start.
struct LeitwerkIni {
    DisplayOptions display;
    AlertOptions alerts;
    MqttOptions mqtt;
    int historyDays = 0;     // [Verlauf] Tage: how long verlauf.db keeps an alarm; 0 = for ever
    CentralOptions central;  // [Verlauf] Datenbank and Station
    ConnectionOptions connection;
    WebOptions web;  // [Web]
    // German, UTF-8, each once: every value that is not valid, with what applies instead. For
    // standard error, the info line and AW.dat.
    std::vector<std::string> problems;
    // German, UTF-8: the missing keys could not be written (the values apply all the same);
    // "" when they could. For standard error.
    std::string unwritable;
};

// ReadOnly: the folder is only read (--daten names another one for what is written), so the
// missing keys just keep their defaults.
enum class IniAccess { AddMissingKeys, ReadOnly };

// Reads leitwerk.ini in `folder` and, unless ReadOnly, writes the missing keys with their
// defaults. A value that is not valid keeps its default, except where the default is not the
// safe side (TLS).
LeitwerkIni loadLeitwerkIni(const std::string& folder,
                            IniAccess access = IniAccess::AddMissingKeys);

}  // namespace lw
