#pragma once
// A reproducible mixed stream of alarm lines as the server sends them, and the output lines
// the client makes of it, for the benchmarks.
#include <cstddef>
#include <string>
#include <vector>

namespace lw::bench {

// `count` alarm lines, each ended by CR LF, taking turns ZVEI, FMS with text and POCSAG alpha
// with text. Fields and texts vary with `seed`; the same seed gives the same lines.
std::vector<std::string> mixedAlarmLines(std::size_t count, unsigned seed);

// The lines back to back, cut into pieces of 1..maxPiece bytes at points chosen by `seed`, as
// the receive loop may get them.
std::vector<std::string> cutAtRandom(const std::vector<std::string>& lines, std::size_t maxPiece,
                                     unsigned seed);

// The output lines the client makes of `lines` (with CR LF), all filters on.
std::vector<std::string> outputLinesOf(const std::vector<std::string>& lines);

// Capital hexadecimal digit pairs of every byte of text, as the server sends texts.
std::string hexDigits(const std::string& text);

}  // namespace lw::bench
