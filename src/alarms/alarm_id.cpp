#include "alarms/alarm_id.h"

#include <chrono>
#include <random>

namespace lw {

namespace {

// splitmix64: a fast generator with a good spread, seeded from the system's random source.
std::uint64_t mix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

void hex(std::string& out, std::uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = digits - 1; i >= 0; --i) {
        out += kDigits[(value >> (4 * i)) & 0xF];
    }
}

}  // namespace

AlarmIdSource::AlarmIdSource() {
    std::random_device device;
    m_state = (std::uint64_t{device()} << 32) ^ device();
}

std::string AlarmIdSource::next() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return next(ms, mix(m_state));
}

std::string AlarmIdSource::next(std::int64_t unixMilliseconds, std::uint64_t randomBits) {
    // Within one millisecond, or when the clock stepped back, the 12 bits after the version
    // count on from the last id, so that ids keep their order (RFC 9562, method 1).
    if (unixMilliseconds <= m_lastMs) {
        if (++m_counter > 0xFFF) {
            m_counter = 0;
            ++m_lastMs;
        }
    } else {
        m_lastMs = unixMilliseconds;
        // A random start leaves room to count, and two sources rarely meet.
        m_counter = static_cast<std::uint16_t>((randomBits >> 52) & 0x7FF);
    }
    const auto ms = static_cast<std::uint64_t>(m_lastMs) & 0xFFFFFFFFFFFFu;
    const std::uint64_t randB = randomBits & 0x3FFFFFFFFFFFFFFFu;  // 62 bits
    std::string id;
    id.reserve(36);
    hex(id, ms >> 16, 8);
    id += '-';
    hex(id, ms & 0xFFFF, 4);
    id += '-';
    hex(id, 0x7000u | m_counter, 4);
    id += '-';
    hex(id, 0x8000u | ((randB >> 48) & 0x3FFF), 4);
    id += '-';
    hex(id, randB & 0xFFFFFFFFFFFFu, 12);
    return id;
}

}  // namespace lw
