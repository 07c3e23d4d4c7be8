// Values in leitwerk.ini that are not valid are reported once at the start, on standard error
// and in AW.dat, with the default that applies; a leitwerk.ini that cannot be written is
// reported once, not once per section.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class SettingsCheck : public EndToEndFixture {};

TEST_F(SettingsCheck, InvalidValuesAreReportedOnceOnStandardErrorAndInTheLog) {
    startSimulator("wait 100\n");
    writeSettings(settingsFor(simPort));
    std::ofstream(binDir / "leitwerk.ini")
        << "[Alarmierung]\nDoppelSek=-5\n[MQTT]\nPort=99999\nTLS=jaa\n";
    logPath = binDir / "AW.dat";
    startClient(ClientStart(Face::Headless));
    ASSERT_TRUE(started()) << diagnosis();
    ASSERT_TRUE(waitForRecord({"210"}, 5s)) << diagnosis();
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");

    const std::string problems[] = {
        "leitwerk.ini [Alarmierung] DoppelSek=-5 ist ung\xFCltig (0 bis 3600), es gilt 10",
        "leitwerk.ini [MQTT] Port=99999 ist ung\xFCltig (1 bis 65535), es gilt 1883",
        "leitwerk.ini [MQTT] TLS=jaa ist ung\xFCltig (0 oder 1, ja oder nein); die Weiterleitung "
        "an den MQTT-Broker startet nicht",
    };
    const std::string aw = logBytes();          // Windows-1252
    const std::string errors = clientErrors();  // UTF-8
    for (const std::string& problem : problems) {
        EXPECT_EQ(occurrences(aw, problem), 1U) << problem << "\n" << aw;
        std::string utf8 = problem;
        utf8.replace(utf8.find('\xFC'), 1, "\xC3\xBC");
        EXPECT_EQ(occurrences(errors, utf8), 1U) << utf8 << "\n" << errors;
    }
}

TEST_F(SettingsCheck, UnwritableSettingsFolderIsReportedOnce) {
    if (!nobodyUnavailable().empty()) {
        GTEST_SKIP() << nobodyUnavailable();
    }
    startSimulator("wait 100\n");
    writeSettings(settingsFor(simPort));
    // bin/ stays root's: nobody reads telnet.ini there but cannot add the missing keys.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(::chown(runDir.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    startClient(RunAs::Nobody);
    ASSERT_TRUE(started()) << diagnosis();
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");
    EXPECT_EQ(occurrences(clientErrors(), "leitwerk.ini kann nicht geschrieben werden"), 1U)
        << clientErrors();
}

}  // namespace
}  // namespace lw::e2e
