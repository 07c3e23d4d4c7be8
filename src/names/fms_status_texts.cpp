/*
 * Holds the status texts in a map keyed by direction and status character. The constructor fills
 * it from a constant table and converts each text to Windows-1252 there, so that a lookup only
 * copies; set() lays further texts over the same map. Both set() and text() bring the direction to
 * upper case, and they must go on doing so alike, or an entry stored by one is not found by the
 * other.
 */
#include "names/fms_status_texts.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/cp1252_from_utf8.h"

namespace lw {

namespace {

struct BuiltIn {
    char direction;
    char status;
    std::string_view text;  // UTF-8
};

// Short names for the direction column: in a row with F, 'F' the first is the direction, the
// quoted one the status.
constexpr char L = kFmsToControlRoom;
constexpr char F = kFmsToVehicle;

// The usual German meanings. A-F from the vehicle are left to each region, hence no more
// than their name; a user's fms_status.csv says what they mean there.
constexpr std::array kBuiltIns{
    BuiltIn{L, '0', "Notruf/priorisierter Sprechwunsch"},
    BuiltIn{L, '1', "Einsatzbereit über Funk"},
    BuiltIn{L, '2', "Einsatzbereit auf Wache"},
    BuiltIn{L, '3', "Einsatz übernommen"},
    BuiltIn{L, '4', "Am Einsatzort"},
    BuiltIn{L, '5', "Sprechwunsch"},
    BuiltIn{L, '6', "Nicht einsatzbereit"},
    BuiltIn{L, '7', "Patient aufgenommen"},
    BuiltIn{L, '8', "Am Transportziel / bedingt verfügbar"},
    BuiltIn{L, '9', "Arzt aufgenommen / Fremdanmeldung"},
    BuiltIn{L, 'A', "Sonderstatus A"},
    BuiltIn{L, 'B', "Sonderstatus B"},
    BuiltIn{L, 'C', "Sonderstatus C"},
    BuiltIn{L, 'D', "Sonderstatus D"},
    BuiltIn{L, 'E', "Sonderstatus E"},
    BuiltIn{L, 'F', "Sonderstatus F"},
    BuiltIn{F, '0', "Statusabfrage"},
    BuiltIn{F, '1', "Sammelruf"},
    BuiltIn{F, '2', "Einrücken/Abbruch"},
    BuiltIn{F, '3', "Melden für Einsatzübernahme"},
    BuiltIn{F, '4', "Kommen über Draht"},
    BuiltIn{F, '5', "Wache anfahren"},
    BuiltIn{F, '6', "Sprechaufforderung"},
    BuiltIn{F, '7', "Lagemeldung"},
    BuiltIn{F, '8', "Fernwirken"},
    BuiltIn{F, '9', "Fremdanmeldung quittiert"},
    BuiltIn{F, 'A', "Sammelruf an alle"},
    BuiltIn{F, 'E', "Einrücken/Abbruch"},
    BuiltIn{F, 'C', "Melden für Einsatzübernahme"},
    BuiltIn{F, 'F', "Kommen über Draht"},
    BuiltIn{F, 'H', "Wache anfahren"},
    BuiltIn{F, 'J', "Sprechaufforderung"},
    BuiltIn{F, 'L', "Lagemeldung"},
    BuiltIn{F, 'P', "Einsatzauftrag"},
    BuiltIn{F, 'U', "Unerlaubter Status"},
    BuiltIn{F, 'c', "Status korrigieren"},
    BuiltIn{F, 'd', "Transportziel durchgeben"},
    BuiltIn{F, 'h', "Zielklinik verständigt"},
    BuiltIn{F, 'o', "Warten"},
    BuiltIn{F, 'u', "Unzulässig"},
};

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

// Writes the keys without upper(), which works because both direction constants are upper case.
FmsStatusTexts::FmsStatusTexts() {
    for (const BuiltIn& b : kBuiltIns) {
        m_texts[{b.direction, b.status}] = cp1252FromUtf8(b.text);
    }
}

// text('f', '1') finds "Sammelruf" just as text('F', '1') does, but text('L', 'c') gives nothing
// although 'C' has an entry.
std::optional<std::string> FmsStatusTexts::text(char direction, char status) const {
    const auto found = m_texts.find({upper(direction), status});
    if (found == m_texts.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Checks neither status nor text: an empty text is stored and comes back from text() as an empty
// string, not as nullopt.
void FmsStatusTexts::set(char direction, char status, std::string text) {
    m_texts[{upper(direction), status}] = std::move(text);
}

}  // namespace lw
