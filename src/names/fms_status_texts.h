#pragma once
// What an FMS status means, in German, for both directions of the telegram.
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace lw {

// The direction as the client's FMS status line shows it (alarms/fms_lines.cpp): 'L' for a
// telegram to the control room (Leitstelle), i.e. sent by the vehicle, 'F' for one to the
// vehicle (Fahrzeug), sent by the control room.
inline constexpr char kFmsToControlRoom = 'L';
inline constexpr char kFmsToVehicle = 'F';

class FmsStatusTexts {
  public:
    // The built-in texts: digits 0-9 both ways, A-F from the vehicle, and the letters the
    // control room sends (A, E, C, F, H, J, L, P, U, c, d, h, o, u).
    FmsStatusTexts();

    // The text (Windows-1252) for a status character as the telegram carries it. Letters
    // count as written: 'c' and 'C' are different orders. The direction may be lower case.
    std::optional<std::string> text(char direction, char status) const;

    // Replaces or adds the text of one status; `text` is Windows-1252.
    void set(char direction, char status, std::string text);

  private:
    std::map<std::pair<char, char>, std::string> m_texts;
};

}  // namespace lw
