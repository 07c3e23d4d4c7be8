// The login password from the service's credential file.
#include "headless/credential_password.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

// Checks how the bytes of a credential become the login password in Windows-1252. Missing and
// empty content both give no password, whereas a single blank is kept untrimmed.
TEST(CredentialPasswordTest, TakesUtf8AndWindows1252AndIgnoresEmpty) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;
        std::optional<std::string> password;
    };
    // Valid UTF-8 is converted, so C3 BC becomes FC and E2 82 AC becomes 80. FC DF is not valid
    // UTF-8 and passes unchanged.
    const Case cases[] = {
        {"no file", std::nullopt, std::nullopt},
        {"empty default of the unit", std::string(), std::nullopt},
        {"ASCII", std::string("geheim"), std::string("geheim")},
        {"UTF-8 as written by an editor",
         std::string("Gr\xC3\xBC\xC3\x9F"
                     "e\xE2\x82\xAC"),
         std::string("Gr\xFC\xDF"
                     "e\x80")},
        {"Windows-1252 bytes stay",
         std::string("Gr\xFC\xDF"
                     "e"),
         std::string("Gr\xFC\xDF"
                     "e")},
        {"blank only is a password", std::string(" "), std::string(" ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(passwordFromCredential(c.bytes), c.password);
    }
}

}  // namespace
}  // namespace lw
