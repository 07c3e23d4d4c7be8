/*
 * Builds alarm events for tests by laying out a server line and passing it through the same event
 * builders, so the fields come from parsing, not from direct assignment. The id is set afterwards,
 * because the test chooses it. The polling helper lets a test wait for work done on another thread
 * without a fixed delay.
 */
#pragma once
// Alarms as the dispatcher builds them, and a wait for the writer's thread, for the store's
// tests.
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "alarms/alarm_event.h"

namespace lw::test {

// Fixed-width messages as the server sends them: fields at their 1-based positions.
inline std::string message(std::size_t width,
                           std::initializer_list<std::pair<int, std::string>> fields) {
    // Position 1 is offset 0, so a five-digit code at 18 covers offsets 17 to 21. A field must end
    // within the width, otherwise the string grows.
    std::string m(width, ' ');
    for (const auto& [pos, text] : fields) {
        m.replace(static_cast<std::size_t>(pos - 1), text.size(), text);
    }
    return m;
}

inline AlarmEvent zvei(const std::string& code, const Stamp& stamp, const std::string& id) {
    AlarmEvent e = zveiEvent(message(25, {{1, "300:"}, {16, "1"}, {18, code}, {24, "2"}}), stamp,
                             "1  " + code + "  " + stamp.time, {});
    e.id = id;
    return e;
}

inline AlarmEvent fms(const std::string& code, char status, char direction, const Stamp& stamp,
                      const std::string& id) {
    AlarmEvent e = fmsEvent(message(34, {{1, "310:"},
                                         {16, "2"},
                                         {18, code},
                                         {27, std::string(1, status)},
                                         {31, std::string(1, direction)},
                                         {33, "3"}}),
                            stamp, "FMS " + code, {});
    e.id = id;
    return e;
}

inline AlarmEvent pocsag(const std::string& code, char function, const std::string& text,
                         const Stamp& stamp, const std::string& id) {
    // The text follows the 27 columns, so it starts at position 28 whatever its length.
    AlarmEvent e = pocsagEvent(
        message(27, {{1, "320:"}, {16, "3"}, {18, code}, {26, std::string(1, function)}}) + text,
        stamp, "POC " + code, {});
    e.id = id;
    return e;
}

// Waits up to five seconds for `done`.
inline bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last check, since the work may have finished during the final sleep.
    return done();
}

}  // namespace lw::test
