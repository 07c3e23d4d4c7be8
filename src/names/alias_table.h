#pragma once
// Names for the codes of one kind (ZVEI codes, FMS identifiers or POCSAG addresses), as the
// user keeps them in an alias file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "names/alias_key.h"

namespace lw {

class AliasTable {
  public:
    using KeyFilter = bool (*)(const AliasKey&);

    // False when the same key is in the table already: the earlier row stays, since it would
    // win every tie anyway. False too for a key longer than any kind's, which parse never
    // gives.
    bool add(const AliasKey& key, std::string description);

    // Room for `rows` keys, so that adding them allocates nothing but their descriptions.
    void reserve(std::size_t rows);

    // Where the key equal to `key` stands in the order added (0 for the first), if it is in
    // the table.
    std::optional<std::size_t> indexOf(const AliasKey& key) const;

    // The description (Windows-1252) of the most specific key that matches `key`, letters of
    // either case (see AliasKey::moreSpecificThan); at a tie the key added first.
    std::optional<std::string> find(std::string_view key) const;
    // The same among the keys for which `use` holds.
    std::optional<std::string> find(std::string_view key, KeyFilter use) const;

    // The keys without wildcards (one code each) with their descriptions, in the order added.
    std::vector<std::pair<std::string, std::string>> exactEntries() const;

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

  private:
    // Which positions a key fixes: its length before a '*', whether it ends in '*', and
    // where its '?' stand. All keys of one shape are equally specific, and a looked-up key
    // can match at most one key of each shape, found by its characters at the fixed
    // positions. So a lookup costs one probe per shape the table holds, however many rows it
    // has: a handful in a real file, at most 63 for ZVEI and 639 for POCSAG.
    struct Shape {
        std::uint64_t fixedBits = 0;  // the packed characters (see packed()) it fixes
        std::uint32_t id = 0;
        unsigned specificity = 0;
        std::uint8_t length = 0;
        bool open = false;
    };
    struct Entry {
        AliasKey key;
        std::string description;
    };
    // Open addressing: a code is a shape's id and the characters it fixes.
    struct Slot {
        std::uint64_t code;
        std::uint32_t entry;
    };

    const Entry* best(std::string_view key, KeyFilter use) const;
    const Slot* slotOf(std::uint64_t code) const;
    // The slot holding `code`, or the free one where it belongs.
    std::size_t probe(std::uint64_t code) const;
    void rehash(std::size_t slots);

    std::vector<Entry> m_entries;
    std::vector<Shape> m_shapes;  // the most specific first
    std::vector<Slot> m_slots;    // a power of two, at most half used
};

}  // namespace lw
