#pragma once
// alarme.csv beside telnet.ini: which alarms alert the user, and how. Rows
// "art;muster;text;ton;hinweis;vorne;befehl" under that header (any case), comments with '#',
// UTF-8 or Windows-1252, as the name files:
//  - art: zvei, fms, pocsag or probe. A rule acts on alarms of its kind alone: a probe never
//    sets off the rules of a received alarm, nor a received alarm those of probe.
//  - muster: the code, '?' for one character, a final '*' for the rest, as in the alias
//    files; empty or '*' for every alarm of the kind.
//      ZVEI: five digits ("12345", "123??").
//      FMS: the eight-character identifier, optionally '/', a direction and one status
//        character, '?' or '*' for any ("6235????", "62350001/3", "*/F5", "/*5"). The
//        direction: 'L' or none from the vehicle, 'F' to the vehicle, '*' either. Without '/'
//        every status in either direction matches.
//      POCSAG: the seven-digit address, which matches every sub-address, or the address and
//        its sub-address letter A-D, which matches that one only ("1234567", "1234567B",
//        "12345*").
//      probe: empty or '*': a probe has no code.
//  - text: a regular expression searched in the FMS or POCSAG text, upper and lower case
//    alike (pager texts are often all capitals); empty for none. ZVEI has no text; a probe's
//    is "Probealarm ausgelöst von <wer>".
//  - ton: empty, 0 or nein: no sound; 1 or ja: the built-in sound; else a WAV file, relative
//    to the folder of alarme.csv.
//  - hinweis: a desktop notification; vorne: show and raise the window (1/ja, 0/nein/empty).
//  - befehl: a program with arguments (alarm_command.h).
//  - quittieren (optional column): ja/1: the alarm stays open until a person acknowledges it.
//  - eskalation (optional column, after quittieren): a command like befehl, started once when
//    the alarm is still open after [Alarmierung] EskalationMin; %OFFENSEIT% gives the seconds.
// A bad row is left out with a message "alarme.csv Zeile N: ..."; the others are used.
#include <QRegularExpression>
#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alarms/alarm_event.h"
#include "alerting/alarm_command.h"
#include "names/alias_key.h"

namespace lw {

inline constexpr std::string_view kAlarmRulesFileName = "alarme.csv";
// Every alarm is held against every rule: a file of more would be a mistake, not a wish.
inline constexpr std::size_t kMaxAlarmRules = 1000;

enum class AlarmSound { None, BuiltIn, File };

// Of an FMS telegram, as the rule asks for it.
enum class FmsDirection { Either, FromVehicle, ToVehicle };

struct AlarmRule {
    std::size_t line = 0;
    AlarmKind kind = AlarmKind::Zvei;
    std::optional<AliasKey> code;  // nothing: every code
    char status = '\0';            // FMS: the status in capitals; '\0' for every status
    FmsDirection direction = FmsDirection::Either;
    std::optional<QRegularExpression> text;
    AlarmSound sound = AlarmSound::None;
    QString soundFile;  // AlarmSound::File: the absolute path
    bool notify = false;
    bool raise = false;
    std::optional<CommandTemplate> command;
    bool acknowledge = false;
    std::optional<CommandTemplate> escalation;
};

struct AlarmRules {
    std::vector<AlarmRule> rules;  // in the order of the file
};

struct AlarmRulesFile {
    AlarmRules rules;
    std::vector<std::string> problems;  // German, Windows-1252, one per message
};

// The rules of alarme.csv given as its bytes; `folder` is where the file lies, for relative
// sound files and programs. Does not look at the disk.
AlarmRulesFile readAlarmRules(std::string_view bytes, const QString& folder);

// alarme.csv in `folder`. A missing file gives no rules and no message; one that cannot be
// read or is larger than the name files may be gives no rules and a message. A sound file that
// is not there is reported; its rule sounds the built-in sound instead.
AlarmRulesFile loadAlarmRules(const QString& folder);

struct AlarmActions {
    AlarmSound sound = AlarmSound::None;
    QString soundFile;  // AlarmSound::File
    bool notify = false;
    bool raise = false;
    std::vector<AlarmCommand> commands;  // in the order of the file, ready to start
    // Some matching rule wants the alarm acknowledged: it stays open until then.
    bool acknowledge = false;
    struct Escalation {
        CommandTemplate command;  // expanded when it is due, with the time the alarm was open
        std::size_t line = 0;
    };
    std::vector<Escalation> escalations;  // in the order of the file

    bool any() const {
        return sound != AlarmSound::None || notify || raise || !commands.empty() || acknowledge;
    }
};

// What `event` sets off: every matching rule adds its actions; the first that has a sound
// chooses it. A repeated alarm (event.duplicate) sets off nothing.
AlarmActions actionsFor(const AlarmRules& rules, const AlarmEvent& event);

}  // namespace lw
