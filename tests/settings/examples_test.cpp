// The example files users copy: they read as they say, without a problem, and leitwerk.ini
// names and explains every key, so that the program has nothing to add to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "settings/ini_reader.h"
#include "settings/leitwerk_ini.h"
#include "settings/settings_file.h"

namespace lw {
namespace {

const std::string kExamples = LW_EXAMPLES_DIR;

TEST(Examples, LeitwerkIniExplainsEveryKeyAndNeedsNothingAdded) {
    const std::string text = test::readFile(kExamples + "/leitwerk.ini");
    for (const IniKey& key : kLeitwerkIniKeys) {
        const std::string name(key.name);
        const std::string section = "[" + name.substr(0, name.find('/')) + "]";
        const std::string line = "\n" + name.substr(name.find('/') + 1) + "=";
        SCOPED_TRACE(name);
        const std::size_t at = text.find(line, text.find(section));
        ASSERT_NE(at, std::string::npos);
        // The line above it is its comment.
        const std::size_t above = text.rfind('\n', at - 1);
        EXPECT_EQ(text.substr(above + 1, 2), "; ");
        EXPECT_EQ(text.substr(at + line.size(), std::string(key.fallback).size() + 1),
                  std::string(key.fallback) + "\n")
            << "written with its default";
    }
    test::TempDir dir;
    std::filesystem::copy_file(kExamples + "/leitwerk.ini", dir.file(kLeitwerkIniName));
    const LeitwerkIni read = loadLeitwerkIni(dir.path().string());
    EXPECT_EQ(read.problems, std::vector<std::string>());
    EXPECT_EQ(read.unwritable, "");
    EXPECT_EQ(test::readFile(dir.file(kLeitwerkIniName)), text) << "the start added something";
}

TEST(Examples, TelnetIniReadsAsItsCommentsSay) {
    const std::string bytes = test::readFile(kExamples + "/telnet.ini");
    SettingsFileValues expected;
    expected.ip = "192.168.1.20";
    expected.port = "4000";
    expected.user = "wache1";
    expected.autostart = true;
    expected.save = 1;
    expected.zvei = expected.fms = expected.pocsag = 1;
    EXPECT_EQ(parseSettingsFile(bytes), expected);
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << "CR LF, as the program writes it";
}

}  // namespace
}  // namespace lw
