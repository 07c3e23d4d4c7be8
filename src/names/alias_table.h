#pragma once
// Names for the codes of one kind (ZVEI codes, FMS identifiers or POCSAG addresses), as the
// user keeps them in an alias file.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "names/alias_key.h"

namespace lw {

class AliasTable {
  public:
    using KeyFilter = bool (*)(const AliasKey&);

    // False when the same key is in the table already: the earlier row stays, since it would
    // win every tie anyway.
    bool add(const AliasKey& key, std::string description);

    // The description (Windows-1252) of the most specific key that matches `key`, letters of
    // either case (see AliasKey::moreSpecificThan); at a tie the key added first.
    std::optional<std::string> find(std::string_view key) const;
    // The same among the keys for which `use` holds.
    std::optional<std::string> find(std::string_view key, KeyFilter use) const;

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

  private:
    struct Entry {
        AliasKey key;
        std::string description;
    };
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::size_t> m_byText;  // key text to entry
    std::vector<std::size_t> m_withWildcards;               // entries in the order added
};

}  // namespace lw
