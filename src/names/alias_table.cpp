#include "names/alias_table.h"

#include <utility>

namespace lw {

namespace {

bool anyKey(const AliasKey&) {
    return true;
}

std::string inCapitals(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

}  // namespace

bool AliasTable::add(const AliasKey& key, std::string description) {
    if (!m_byText.emplace(key.text(), m_entries.size()).second) {
        return false;
    }
    if (key.hasWildcards()) {
        m_withWildcards.push_back(m_entries.size());
    }
    m_entries.push_back({key, std::move(description)});
    return true;
}

std::optional<std::string> AliasTable::find(std::string_view key) const {
    return find(key, anyKey);
}

std::optional<std::string> AliasTable::find(std::string_view key, KeyFilter use) const {
    const std::string wanted = inCapitals(key);
    // A key without wildcards that equals the wanted one fixes every character: no other
    // key can be more specific, so the scan is needed only when there is none.
    if (const auto exact = m_byText.find(wanted); exact != m_byText.end()) {
        const Entry& e = m_entries[exact->second];
        if (!e.key.hasWildcards() && use(e.key)) {
            return e.description;
        }
    }
    const Entry* best = nullptr;
    for (const std::size_t index : m_withWildcards) {
        const Entry& e = m_entries[index];
        if (e.key.matches(wanted) && use(e.key) &&
            (best == nullptr || e.key.moreSpecificThan(best->key))) {
            best = &e;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return best->description;
}

}  // namespace lw
