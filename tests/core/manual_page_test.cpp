// The manual page leitwerk(1) and --help say the same: every option --help names has an item
// in the page and every option item of the page is one --help names; every exit code the
// program ends with is explained.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "control/control_protocol.h"
#include "core/command_options.h"
#include "core/folder_lock.h"

namespace lw {
namespace {

std::string manualPage() {
    std::ifstream in(LW_MANUAL_PAGE, std::ios::binary);
    EXPECT_TRUE(in) << LW_MANUAL_PAGE;
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // roff writes a minus as "\-".
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

std::set<std::string> optionsIn(const std::string& text) {
    static const std::regex option(R"((?:^|[\s\[,(|])(--?[a-z][a-z-]*))");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it) {
        found.insert((*it)[1]);
    }
    return found;
}

// The heads of the items (the line after each .TP) from the section `name` to the next one.
std::string itemHeads(const std::string& page, const std::string& name) {
    std::istringstream lines(page);
    std::string line;
    std::string heads;
    bool inSection = name.empty();
    bool head = false;
    while (std::getline(lines, line)) {
        if (line.rfind(".SH", 0) == 0) {
            inSection = name.empty() || line.find(name) != std::string::npos;
        } else if (inSection && head) {
            heads += line + "\n";
        }
        head = line.rfind(".TP", 0) == 0;
    }
    return heads;
}

TEST(ManualPage, NamesTheOptionsOfHelpAndNoOthers) {
    const std::set<std::string> help = optionsIn(usageText("leitwerk"));
    const std::set<std::string> page = optionsIn(itemHeads(manualPage(), ""));
    ASSERT_FALSE(help.empty());
    for (const std::string& option : help) {
        EXPECT_TRUE(page.count(option)) << option << " fehlt in der Handbuchseite";
    }
    for (const std::string& option : page) {
        EXPECT_TRUE(help.count(option)) << option << " steht nicht in --help";
    }
    EXPECT_TRUE(page.count("--daten"));
}

TEST(ManualPage, ExplainsEveryExitCode) {
    std::set<int> page;
    std::istringstream heads(itemHeads(manualPage(), "EXIT-STATUS"));
    for (std::string line; std::getline(heads, line);) {
        std::smatch code;
        if (std::regex_match(line, code, std::regex(R"(\.B (\d+))"))) {
            page.insert(std::stoi(code[1]));
        }
    }
    // 0: done, 1: a start that failed, 2: a wrong option or no telnet.ini; the rest are named.
    const std::set<int> used = {0,
                                1,
                                2,
                                kExitFolderInUse,
                                kControlDone,
                                kControlRefused,
                                kControlBadRequest,
                                kControlUnavailable,
                                kControlNotRunning,
                                kControlNoAnswer};
    EXPECT_EQ(page, used);
}

TEST(ManualPage, NamesTheFilesAndTheServiceFolders) {
    const std::string page = manualPage();
    for (const char* file :
         {"telnet.ini", "leitwerk.ini", "alarme.csv", "zvei.csv", "fms.csv", "poc.csv",
          "fms_status.csv", "AW.dat", "verlauf.db", kFolderLockName, "/etc/leitwerk/",
          "/var/lib/leitwerk/", "/run/leitwerk/", "funkwart-passwort", "mqtt-passwort"}) {
        EXPECT_NE(page.find(file), std::string::npos) << file;
    }
}

}  // namespace
}  // namespace lw
