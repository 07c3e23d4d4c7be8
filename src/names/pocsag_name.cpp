/*
 * Looks up address and sub-address separately in one table, each with a filter that admits only
 * its own kind of key, and joins what is found.
 */
#include "names/pocsag_name.h"

namespace lw {

namespace {

constexpr std::size_t kAddressLength = 7;

bool namesAddress(const AliasKey& key) {
    return key.open() || key.length() == kAddressLength;
}

bool namesSubAddress(const AliasKey& key) {
    return !key.open() && key.length() == kAddressLength + 1;
}

char subAddressLetter(char c) {
    if (c >= 'a' && c <= 'd') {
        return static_cast<char>(c - 'a' + 'A');
    }
    return c >= 'A' && c <= 'D' ? c : '\0';
}

}  // namespace

// With "Wache" for the address and "Alarm" for the letter the result is "Wache Alarm"; if both are
// "Wache" it stays "Wache". Without a valid letter the second search is skipped.
std::optional<std::string> pocsagName(const AliasTable& table, std::string_view address7,
                                      char subLetter) {
    std::optional<std::string> address = table.find(address7, namesAddress);
    std::optional<std::string> sub;
    if (const char letter = subAddressLetter(subLetter); letter != '\0') {
        std::string full(address7);
        full.push_back(letter);
        sub = table.find(full, namesSubAddress);
    }
    if (!address) {
        return sub;
    }
    if (sub && *sub != *address) {
        *address += ' ';
        *address += *sub;
    }
    return address;
}

}  // namespace lw
