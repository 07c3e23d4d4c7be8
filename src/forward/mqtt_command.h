#pragma once
// A command from the broker: <prefix>/befehl/quittieren with an alarm id or "alle", and
// <prefix>/befehl/probealarm with any payload. Only what is checked here reaches the program;
// the payload is compared, never used as it came.
#include <string>
#include <string_view>
#include <variant>

namespace lw {

struct MqttCommand {
    enum Kind { Acknowledge, Probe } kind = Acknowledge;
    // Acknowledge: the alarm id in lower case (8-4-4-4-12 hex digits) or "alle"; Probe: empty.
    std::string target;
};

// Why a message on a command topic was not taken; each is reported once.
enum class MqttCommandFault {
    Retained,   // a kept message would come again at every connect
    TooLong,    // more than kMaxMqttCommandBytes
    NoAlarmId,  // quittieren without an alarm id or "alle"
    Flood,      // more waiting than the program takes in
};
inline constexpr int kMqttCommandFaults = 4;
inline constexpr std::size_t kMaxMqttCommandBytes = 200;

// The German reason for a report line: "MQTT: Befehl auf <topic> übergangen: <reason>".
std::string describe(MqttCommandFault fault);

// `kind`: which command topic the message came on.
std::variant<MqttCommand, MqttCommandFault> parseMqttCommand(MqttCommand::Kind kind,
                                                             std::string_view payload,
                                                             bool retained);

}  // namespace lw
