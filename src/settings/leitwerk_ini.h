#pragma once
// leitwerk.ini beside telnet.ini: the settings that telnet.ini, whose ten lines older
// installations rely on, has no room for. Qt's INI format with German keys; what is missing
// is written with its default, so that the user finds every setting to change.
#include <string>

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
};

// The message when leitwerk.ini in `folder` is a FIFO, device, socket or folder, which is never
// opened: the defaults hold then, and nothing is written. "" when it is a file or missing.
std::string leitwerkIniRefusal(const std::string& folder);

// Reads [Anzeige] from leitwerk.ini in `folder` and writes the missing keys with their
// defaults. Returns the message for standard error when the defaults could not be written
// (the values are used all the same) or the file is refused (the defaults hold), or "" when
// all is well.
std::string loadDisplayOptions(const std::string& folder, DisplayOptions& options);

// The same for [Alarmierung]. A number that is not a whole number from 0 to 10000 keeps its
// default.
std::string loadAlertOptions(const std::string& folder, AlertOptions& options);

}  // namespace lw
