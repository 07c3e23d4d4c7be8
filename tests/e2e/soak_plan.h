#pragma once
// The soak run's script for leitwerk-chaos, drawn at random from a seed: phases of alarm
// traffic (paced, or in random chunks), each ended by one way of misbehaving. The script ends
// at the first phase boundary after the run's duration.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lw::e2e {

struct SoakPlan {
    std::string script;
    std::size_t phases = 0;  // drawn; the run stops at its duration, usually far earlier
};

SoakPlan makeSoakPlan(std::uint32_t seed, std::chrono::seconds duration);

// Alarm number i, unlike every other for i below a million: ZVEI, FMS and POCSAG in turn.
std::string soakAlarm(std::size_t i);

// How long to wait for the client to log in again at the start of a phase before the run
// goes on without it (and the oracle reports it).
inline constexpr std::chrono::seconds kSoakLoginWait{30};
// No alarm is sent within this time before a reset: the kernel may throw away what the
// client has not read yet when the RST comes.
inline constexpr std::chrono::milliseconds kQuietBeforeReset{600};

}  // namespace lw::e2e
