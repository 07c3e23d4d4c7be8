#pragma once
// The rule of AliasTable::find taken literally, to check the table's index against: every
// key, in the order added, against the key looked up.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "names/alias_table.h"

namespace lw::test {

class AliasScan {
  public:
    void add(const AliasKey& key, std::string description) {
        m_rows.push_back({key, std::move(description)});
    }

    std::optional<std::string> find(std::string_view key, AliasTable::KeyFilter use) const {
        std::string wanted(key);
        for (char& c : wanted) {
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        const Row* best = nullptr;
        for (const Row& row : m_rows) {
            if (row.key.matches(wanted) && use(row.key) &&
                (best == nullptr || row.key.moreSpecificThan(best->key))) {
                best = &row;
            }
        }
        return best != nullptr ? std::optional(best->description) : std::nullopt;
    }

  private:
    struct Row {
        AliasKey key;
        std::string description;
    };
    std::vector<Row> m_rows;
};

// Filters of the kinds pocsagName uses, and none.
inline bool anyKey(const AliasKey&) {
    return true;
}
inline bool openKey(const AliasKey& key) {
    return key.open();
}
inline bool sevenCharacters(const AliasKey& key) {
    return !key.open() && key.length() == 7;
}

}  // namespace lw::test
