/*
 * Builds input for the benchmarks and the output lines that belong to it. mixedAlarmLines() makes
 * the alarm lines, cutAtRandom() joins and splits them again, and outputLinesOf() runs whole lines
 * through the framer and dispatcher of a DispatchRig and collects the entries of its list. Each
 * random function seeds a generator of its own, so no state passes from one call to the next.
 */
#include "alarm_stream.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "alarms/line_framer.h"
#include "core/clock.h"
#include "core/program_state.h"
#include "memory_list.h"

namespace lw::bench {

namespace {

// Umlauts are single bytes. The last literal is split because the "e" would otherwise be read as a
// further digit of the \xDF escape.
const char* const kPlaces[] = {"Halle 3",
                               "Lager Nord",
                               "Schule am Markt",
                               "Kl\xE4rwerk",
                               "B 27 km 14,5",
                               "Stra\xDF"
                               "e 12"};
const char* const kWhat[] = {"Brand", "Rauchentwicklung", "VU mit P", "Wasserschaden",
                             "Person in Notlage"};

}  // namespace

std::string hexDigits(const std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        // Where char is signed, \xE4 would be negative and index outside kDigits. As unsigned it
        // is 228: 228 / 16 = 14 and 228 % 16 = 4 give "E4".
        const auto u = static_cast<unsigned char>(c);
        out += kDigits[u / 16];
        out += kDigits[u % 16];
    }
    return out;
}

std::vector<std::string> mixedAlarmLines(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    // All values come from one generator in call order, so an added or removed pick() changes what
    // follows for the same seed.
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<std::string> lines;
    lines.reserve(count);
    char head[64];
    for (std::size_t i = 0; i < count; ++i) {
        std::string line;
        // The bounds 0..5 and 0..4 match the six places and five events; they have to change with
        // the arrays. Both are drawn for ZVEI lines too, which do not use them.
        const std::string place = kPlaces[pick(0, 5)];
        const std::string what = kWhat[pick(0, 4)];
        switch (i % 3) {
            case 0:
                std::snprintf(head, sizeof head, "300:2010-12-13 %d %05d %d", pick(1, 4),
                              pick(10000, 99999), pick(0, 4));
                line = head;
                break;
            case 1:
                std::snprintf(head, sizeof head, "310:2010-12-13 %d 6542%04d %d   %d %d ",
                              pick(1, 2), pick(0, 9999), pick(0, 9), pick(0, 1), pick(0, 3));
                line = head + hexDigits("Einsatz #" + std::to_string(pick(1000, 9999)) + " " +
                                        what + " " + place);
                break;
            default:
                std::snprintf(head, sizeof head, "320:2010-12-13 %d %07d 3 ", pick(1, 2),
                              pick(1000000, 9999999));
                // 40 to 120 characters: one to three text lines of the output.
                line = head + hexDigits(what + " in " + place + ", Zufahrt Nord, Einsatzleiter " +
                                        "an Tor " + std::to_string(pick(1, 9)) +
                                        std::string(static_cast<std::size_t>(pick(0, 60)), '.'));
                break;
        }
        line += "\r\n";
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> cutAtRandom(const std::vector<std::string>& lines, std::size_t maxPiece,
                                     unsigned seed) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
    }
    std::mt19937 random(seed);
    // maxPiece has to be at least 1. The lower bound 1 keeps the loop below moving forward.
    std::uniform_int_distribution<std::size_t> size(1, maxPiece);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < bytes.size();) {
        // The last piece is cut to what is left: a drawn size of 7 with 3 bytes remaining gives 3.
        // Cuts ignore line ends, so even CR and LF may be separated.
        const std::size_t n = std::min(size(random), bytes.size() - at);
        pieces.push_back(bytes.substr(at, n));
        at += n;
    }
    return pieces;
}

std::vector<std::string> outputLinesOf(const std::vector<std::string>& lines) {
    DispatchRig rig;
    for (const std::string& line : lines) {
        rig.framer.feed(line);
        // Dispatched after each line, so the framer never has to hold the whole stream.
        rig.dispatcher.dispatchPending(rig.framer);
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rig.list.entryCount(); ++i) {
        // Copied into strings of their own, as the rig and its list end with this function.
        out.emplace_back(rig.list.entry(i));
    }
    return out;
}

}  // namespace lw::bench
