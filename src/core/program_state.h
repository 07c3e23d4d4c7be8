#pragma once
// The program-wide variables, in one object handed to every subsystem that uses them.
// Member names are the names the whole program uses for them.
#include <cstdint>
#include <string>

namespace lw {

inline constexpr const char* kTitleText = "Leitwerk Telnet-Client f. FUNKWART - V:24092010";

struct ProgramState {
    std::string TitleText;
    std::string AppDir;      // directory of the program file, no trailing separator
    std::string OutputLine;  // the output line being built

    // Switches from the settings; only the value 1 counts as on.
    int SaveFlag = 0;
    int MinimizedFlag = 0;
    int ZveiFilter = 0;
    int FmsFilter = 0;
    int PocsagFilter = 0;

    std::int16_t ConnectStep = 0;
    std::int16_t ServerConfirmed = 0;
    std::int16_t SupervisionTicks = 0;

    int ReceivedCount = 0;     // result of the last receive: bytes, 0 or -1
    std::string ReceivedText;  // the 8-bit text being processed
    std::string MessageLine;   // the four characters behind "111:4:"
    std::string SendText;      // the line to be sent next
    std::string UserName;      // hexadecimal encoding of the user name
    std::string Password;      // hexadecimal encoding of the password
    int ScanIndex = 0;
    std::string ExtraText;        // second line of a ZVEI alarm
    std::string RemoteControlId;  // FMS identifier that minimizes/shows the window; empty = none
};

// Start values of the program-wide variables.
void InitGlobals(ProgramState& state, const std::string& appDir);

}  // namespace lw
