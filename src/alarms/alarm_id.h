#pragma once
// The id every alarm gets where it enters the pipeline.
#include <cstdint>
#include <string>

namespace lw {

// A UUID of version 7 (RFC 9562), e.g. "0193c1f2-7a3b-7c4d-9e8f-0123456789ab": milliseconds
// since 1970, a 12-bit counter for ids within one millisecond and 62 random bits. It needs no
// stored sequence that a restored backup, a copied folder or a second station could repeat,
// and ids sort by time, which keeps an index in a history database compact. Ids from one
// source are strictly increasing, even within one millisecond or when the clock steps back.
class AlarmIdSource {
  public:
    AlarmIdSource();
    std::string next();
    // The same with the time given (ms since 1970) and the random bits from `randomBits`; for
    // tests.
    std::string next(std::int64_t unixMilliseconds, std::uint64_t randomBits);

  private:
    std::uint64_t m_state;
    std::int64_t m_lastMs = -1;
    std::uint16_t m_counter = 0;  // the 12 bits after the version, counted within one ms
};

}  // namespace lw
