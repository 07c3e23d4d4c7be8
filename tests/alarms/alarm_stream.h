#pragma once
// A reproducible stream of mixed alarms as the server sends them, for tests and benchmarks.
#include <random>
#include <string>
#include <vector>

#include "message_text.h"

namespace lw::test {

inline std::string zveiLine(int channel, int code, int type) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "300:2010-12-13 %d %05d %d", channel, code, type);
    return buf;
}

inline std::string fmsLine(int vehicle, int status, const std::string& text) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "310:2010-12-13 1 6235%04d %d   0 1 ", vehicle, status);
    return buf + hexOf(text);
}

inline std::string pocsagLine(int address, int function, const std::string& text) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "320:2010-12-13 1 %07d %d ", address, function);
    return buf + hexOf(text);
}

// n alarm lines, each ended by CR LF, cycling through ZVEI, FMS with text, POCSAG alpha.
inline std::vector<std::string> mixedAlarms(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        switch (i % 3) {
            case 0:
                lines.push_back(zveiLine(i % 10, 10000 + i, 1 + i % 4));
                break;
            case 1:
                lines.push_back(fmsLine(i, i % 10, "Einsatz " + std::to_string(i) + "#Zufahrt Nord"));
                break;
            default:
                lines.push_back(pocsagLine(1234500 + i, i % 4,
                                           "Brand in Halle " + std::to_string(i) + ", Zufahrt Nord"));
                break;
        }
        lines.back() += "\r\n";
    }
    return lines;
}

// The bytes cut into chunks of 1 to maxChunk bytes, at points chosen by a fixed seed.
inline std::vector<std::string> randomChunks(const std::string& bytes, std::size_t maxChunk,
                                             unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> size(1, maxChunk);
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min(size(random), bytes.size() - at);
        chunks.push_back(bytes.substr(at, n));
        at += n;
    }
    return chunks;
}

}  // namespace lw::test
