// The command options.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/command_options.h"

namespace lw {
namespace {

TEST(CommandOptions, ReadsEveryOption) {
    const CommandOptions o = parseCommandOptions(
        {"--config", "/srv/alarm", "--timer-divisor", "20", "-v", "--help", "--ohne-fenster"});
    EXPECT_EQ(o.configDir, "/srv/alarm");
    EXPECT_EQ(o.timerDivisor, 20);
    EXPECT_TRUE(o.version);
    EXPECT_TRUE(o.help);
    EXPECT_TRUE(o.withoutWindow);

    const CommandOptions none = parseCommandOptions({});
    EXPECT_FALSE(none.configDir);
    EXPECT_EQ(none.timerDivisor, 1);
    EXPECT_FALSE(none.help || none.version || none.withoutWindow);
}

TEST(CommandOptions, RefusesWhatItCannotUse) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--config"},
                                               {"--config", ""},
                                               {"--timer-divisor", "0"},
                                               {"--timer-divisor", "1001"},
                                               {"--timer-divisor", "5x"},
                                               {"--timer-divisor"},
                                               {"--konfig", "x"},
                                               {"--ohne-fenster=1"},
                                               {"--ohne_fenster"},
                                               {"telnet.ini"}}) {
        SCOPED_TRACE(args.front() + " " + (args.size() > 1 ? args[1] : ""));
        EXPECT_THROW(parseCommandOptions(args), std::invalid_argument);
    }
}

TEST(CommandOptions, UsageAndVersionAreGerman) {
    EXPECT_NE(usageText("leitwerk").find("Aufruf: leitwerk [Optionen]"), std::string::npos);
    EXPECT_NE(usageText("leitwerk").find("--config ORDNER"), std::string::npos);
    EXPECT_NE(usageText("leitwerk").find("--ohne-fenster"), std::string::npos);
    EXPECT_EQ(versionText().rfind("Leitwerk Telnet-Client ", 0), 0U);
}

}  // namespace
}  // namespace lw
