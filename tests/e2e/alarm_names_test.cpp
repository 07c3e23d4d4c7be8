// Names in the real program: a name file changed while it runs names the next alarm, and a
// row that cannot be read is reported with its file and line.
#include <fstream>
#include <string>

#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class AlarmNames : public EndToEndFixture {
  protected:
    bool logHas(const std::string& text) {
        return waitFor([&] { return logBytes().find(text) != std::string::npos; }, 10s);
    }
};

TEST_F(AlarmNames, EditedNameFileNamesTheNextAlarm) {
    startSimulator(
        "wait 1500\nsend 300:2010-12-13 1 12345 1\nwait 3000\n"
        "send 300:2010-12-13 1 12345 1\n");
    writeSettings(settingsFor(simPort));
    writeBytes(binDir / "zvei.csv", "zvei,description\n12345,FF Alt\n1234x,kaputt\n");
    startClient();
    ASSERT_TRUE(logHas("\r\n     FF Alt\r\n     mit Weckton\r\n")) << diagnosis();
    writeBytes(binDir / "zvei.csv", "zvei,description\n12345,FF Neu\n");
    EXPECT_TRUE(logHas("\r\n     FF Neu\r\n     mit Weckton\r\n")) << diagnosis();
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");
    EXPECT_NE(clientErrors().find("leitwerk: zvei.csv Zeile 3: "), std::string::npos)
        << clientErrors();
    // Written with its defaults beside telnet.ini.
    EXPECT_TRUE(fs::exists(binDir / "leitwerk.ini"));
}

}  // namespace
}  // namespace lw::e2e
