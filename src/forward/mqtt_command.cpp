/*
 * Checks a message step by step, cheapest test first, and returns either a command or the fault
 * that stopped it. The target is a fixed word or an id rebuilt character by character, so nothing
 * else from the payload gets through.
 */
#include "forward/mqtt_command.h"

namespace lw {

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Returns a view into the caller's text, without a copy; blanks alone give an empty view, which
// ends as NoAlarmId.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Takes small letters only, so alarmId() lowers each character first.
bool hexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The id in lower case, or empty when `s` is no UUID of the form the alarms carry.
std::string alarmId(std::string_view s) {
    constexpr std::size_t kLength = 36;
    if (s.size() != kLength) {
        return {};
    }
    std::string id;
    id.reserve(kLength);
    for (std::size_t i = 0; i < kLength; ++i) {
        const char c = lower(s[i]);
        // These four positions split the 36 characters into 8-4-4-4-12. Only the form is checked,
        // not whether such an alarm exists.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !hexDigit(c)) {
            return {};
        }
        id.push_back(c);
    }
    return id;
}

}  // namespace

std::string describe(MqttCommandFault fault) {
    switch (fault) {
        case MqttCommandFault::Retained:
            return "gespeicherte Nachricht (retained) wird nicht ausgeführt";
        case MqttCommandFault::TooLong:
            return "länger als " + std::to_string(kMaxMqttCommandBytes) + " Bytes";
        case MqttCommandFault::NoAlarmId:
            return "keine Alarm-ID";
        case MqttCommandFault::Flood:
            return "zu viele Befehle auf einmal";
    }
    return {};
}

std::variant<MqttCommand, MqttCommandFault> parseMqttCommand(MqttCommand::Kind kind,
                                                             std::string_view payload,
                                                             bool retained) {
    if (retained) {
        return MqttCommandFault::Retained;
    }
    // Measured before trimming, so blanks count: "alle" and 197 spaces make 201 bytes and are
    // refused.
    if (payload.size() > kMaxMqttCommandBytes) {
        return MqttCommandFault::TooLong;
    }
    if (kind == MqttCommand::Probe) {
        return MqttCommand{MqttCommand::Probe, {}};
    }
    const std::string_view text = trimmed(payload);
    // Any mix of case is accepted, but the target is always the lower-case word.
    if (text.size() == 4 && lower(text[0]) == 'a' && lower(text[1]) == 'l' &&
        lower(text[2]) == 'l' && lower(text[3]) == 'e') {
        return MqttCommand{MqttCommand::Acknowledge, "alle"};
    }
    std::string id = alarmId(text);
    if (id.empty()) {
        return MqttCommandFault::NoAlarmId;
    }
    return MqttCommand{MqttCommand::Acknowledge, std::move(id)};
}

}  // namespace lw
