#pragma once
// The one write to a standard stream, for the console writer's thread: straight to the
// system, past the stream's buffer, so that the end of the program never has to flush a
// buffer that a stalled reader would not take.
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace lw {

// Writes all the bytes, waiting as long as the reader takes; returns how many got out (fewer
// when the reader has gone).
std::size_t writeToStream(std::FILE* stream, std::string_view bytes);

}  // namespace lw
