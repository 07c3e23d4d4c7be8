#include "names/alias_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lw {

namespace {

// Keys are at most eight characters; six bits per character leave room for the shape id
// above them in a 64-bit code.
constexpr std::size_t kMaxKeyLength = 8;
constexpr unsigned kBitsPerCharacter = 6;
constexpr unsigned kShapeShift = kMaxKeyLength * kBitsPerCharacter;
constexpr std::uint64_t kCharacterBits = (1u << kBitsPerCharacter) - 1;
// No code reaches it: shape ids (see codeOf) take 13 bits above the 48 of the characters.
constexpr std::uint64_t kEmptySlot = ~std::uint64_t{0};
constexpr std::size_t kFirstSlots = 16;

// Digits and letters of either case get a number of their own (a '?' of a key is 0); every
// other character gets one no key holds, so it matches only a '?'.
constexpr std::array<std::uint8_t, 256> kCharacterCodes = [] {
    std::array<std::uint8_t, 256> codes{};
    codes.fill(static_cast<std::uint8_t>(kCharacterBits));
    for (int c = '0'; c <= '9'; ++c) {
        codes[c] = static_cast<std::uint8_t>(1 + c - '0');
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        codes[c] = static_cast<std::uint8_t>(11 + c - 'A');
        codes[c - 'A' + 'a'] = codes[c];
    }
    return codes;
}();

// The first eight characters of `key`, six bits each, the first lowest; 0 beyond its end.
std::uint64_t packed(std::string_view key) {
    std::uint64_t out = 0;
    const std::size_t n = std::min(key.size(), kMaxKeyLength);
    for (std::size_t i = 0; i < n; ++i) {
        out |= std::uint64_t{kCharacterCodes[static_cast<unsigned char>(key[i])]}
               << (i * kBitsPerCharacter);
    }
    return out;
}

std::uint64_t hashOf(std::uint64_t code) {
    // The finalizer of MurmurHash3: codes differ in few bits, the slots must not cluster.
    code ^= code >> 33;
    code *= 0xFF51AFD7ED558CCDull;
    code ^= code >> 33;
    code *= 0xC4CEB9FE1A85EC53ull;
    code ^= code >> 33;
    return code;
}

std::size_t bodyLength(const AliasKey& key) {
    return key.length() - (key.open() ? 1 : 0);
}

struct KeyCode {
    std::uint64_t characters = 0;  // '?' as 0
    std::uint64_t fixedBits = 0;
    std::uint32_t shapeId = 0;
    std::size_t length = 0;  // before a '*'
};

KeyCode codeOf(const AliasKey& key) {
    const std::string_view body = std::string_view(key.text()).substr(0, bodyLength(key));
    KeyCode out;
    out.length = body.size();
    std::uint32_t wildcards = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '?') {
            wildcards |= 1u << i;
        } else {
            out.fixedBits |= kCharacterBits << (i * kBitsPerCharacter);
        }
    }
    out.characters = packed(body) & out.fixedBits;
    out.shapeId =
        (key.open() ? 1u << 12 : 0u) | static_cast<std::uint32_t>(body.size() << 8) | wildcards;
    return out;
}

std::uint64_t slotCode(std::uint32_t shapeId, std::uint64_t characters) {
    return std::uint64_t{shapeId} << kShapeShift | characters;
}

bool anyKey(const AliasKey&) {
    return true;
}

}  // namespace

bool AliasTable::add(const AliasKey& key, std::string description) {
    // Longer keys are not of any kind's form.
    if (bodyLength(key) > kMaxKeyLength) {
        return false;
    }
    const KeyCode code = codeOf(key);
    const std::uint64_t wanted = slotCode(code.shapeId, code.characters);
    if (2 * (m_entries.size() + 1) > m_slots.size()) {
        rehash(std::max(kFirstSlots, 2 * m_slots.size()));
    }
    Slot& slot = m_slots[probe(wanted)];
    if (slot.code == wanted) {
        return false;
    }
    const Shape shape{code.fixedBits, code.shapeId, key.specificity(),
                      static_cast<std::uint8_t>(code.length), key.open()};
    const auto [first, last] = std::equal_range(
        m_shapes.begin(), m_shapes.end(), shape,
        [](const Shape& a, const Shape& b) { return a.specificity > b.specificity; });
    if (std::none_of(first, last, [&shape](const Shape& s) { return s.id == shape.id; })) {
        m_shapes.insert(last, shape);
    }
    slot = {wanted, static_cast<std::uint32_t>(m_entries.size())};
    m_entries.push_back({key, std::move(description)});
    return true;
}

std::optional<std::size_t> AliasTable::indexOf(const AliasKey& key) const {
    if (bodyLength(key) > kMaxKeyLength) {
        return std::nullopt;
    }
    const KeyCode code = codeOf(key);
    if (const Slot* slot = slotOf(slotCode(code.shapeId, code.characters))) {
        return slot->entry;
    }
    return std::nullopt;
}

std::optional<std::string> AliasTable::find(std::string_view key) const {
    return find(key, anyKey);
}

std::optional<std::string> AliasTable::find(std::string_view key, KeyFilter use) const {
    if (const Entry* e = best(key, use)) {
        return e->description;
    }
    return std::nullopt;
}

const AliasTable::Entry* AliasTable::best(std::string_view key, KeyFilter use) const {
    const std::uint64_t characters = packed(key);
    const Entry* found = nullptr;
    std::uint32_t foundIndex = 0;
    unsigned foundSpecificity = 0;
    for (const Shape& shape : m_shapes) {
        // The shapes come most specific first: once one has matched, only the shapes as
        // specific as it can still hold an earlier row that wins the tie.
        if (found != nullptr && shape.specificity != foundSpecificity) {
            break;
        }
        if (shape.open ? key.size() < shape.length : key.size() != shape.length) {
            continue;
        }
        const Slot* slot = slotOf(slotCode(shape.id, characters & shape.fixedBits));
        if (slot == nullptr || (found != nullptr && slot->entry > foundIndex)) {
            continue;
        }
        const Entry& e = m_entries[slot->entry];
        if (use(e.key)) {
            found = &e;
            foundIndex = slot->entry;
            foundSpecificity = shape.specificity;
        }
    }
    return found;
}

const AliasTable::Slot* AliasTable::slotOf(std::uint64_t code) const {
    if (m_slots.empty()) {
        return nullptr;
    }
    const Slot& slot = m_slots[probe(code)];
    return slot.code == code ? &slot : nullptr;
}

std::size_t AliasTable::probe(std::uint64_t code) const {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hashOf(code) & mask;
    while (m_slots[i].code != code && m_slots[i].code != kEmptySlot) {
        i = (i + 1) & mask;
    }
    return i;
}

void AliasTable::reserve(std::size_t rows) {
    m_entries.reserve(rows);
    std::size_t slots = kFirstSlots;
    while (slots < 2 * rows) {
        slots *= 2;
    }
    if (slots > m_slots.size()) {
        rehash(slots);
    }
}

void AliasTable::rehash(std::size_t slots) {
    std::vector<Slot> old(slots, Slot{kEmptySlot, 0});
    old.swap(m_slots);
    for (const Slot& slot : old) {
        if (slot.code != kEmptySlot) {
            m_slots[probe(slot.code)] = slot;
        }
    }
}

std::vector<std::pair<std::string, std::string>> AliasTable::exactEntries() const {
    std::vector<std::pair<std::string, std::string>> exact;
    for (const Entry& entry : m_entries) {
        if (!entry.key.hasWildcards()) {
            exact.emplace_back(entry.key.text(), entry.description);
        }
    }
    return exact;
}

}  // namespace lw
