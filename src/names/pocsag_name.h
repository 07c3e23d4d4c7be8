#pragma once
// The name shown for a POCSAG pager message: its address and its sub-address.
#include <optional>
#include <string>
#include <string_view>

#include "names/alias_table.h"

namespace lw {

// Two kinds of key of poc.csv name two things:
//  - the address name: the best key without a sub-address letter, i.e. seven characters or
//    ending in '*', matched against the bare address ("1234567", "123456?", "123*");
//  - the sub-address name: the best key with a letter, eight characters without '*',
//    matched against address and letter ("1234567B", "1234567?", "123456?B").
// So "123456*" names the address even when the message carries a letter, and never counts
// as the name of a sub-address. With both names: "<address name> <sub-address name>", the
// same text only once; with one of them: that one; with neither: nothing.
// `subLetter` is A-D in either case; anything else gives the address name alone.
std::optional<std::string> pocsagName(const AliasTable& table, std::string_view address7,
                                      char subLetter);

}  // namespace lw
