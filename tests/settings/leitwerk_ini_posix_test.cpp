// leitwerk.ini that is no plain file, made with POSIX calls: never opened (a FIFO would wait
// for a writer for ever), refused with the file's name, defaults used.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/finished_within.h"
#include "../support/temp_dir.h"
#include "settings/leitwerk_ini.h"
#include "settings/mqtt_options.h"

namespace lw {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kRefused =
    "leitwerk.ini ist keine normale Datei und wird nicht verwendet; es gelten die Vorgaben";

TEST(LeitwerkIniFifo, EveryReaderRefusesItKeepsItsDefaultsAndWritesNothing) {
    const test::TempDir dir;
    const std::string folder = dir.path().string();
    ASSERT_EQ(::mkfifo(dir.file(kLeitwerkIniName).c_str(), 0600), 0);

    const auto display = test::finishedWithin(
        [folder] {
            DisplayOptions options;
            options.names = false;
            return std::pair(loadDisplayOptions(folder, options), options.names);
        },
        5s);
    ASSERT_TRUE(display) << "[Anzeige] waits on the FIFO";
    EXPECT_EQ(display->first, kRefused);
    EXPECT_TRUE(display->second);

    const auto alert = test::finishedWithin(
        [folder] {
            AlertOptions options;
            return std::pair(loadAlertOptions(folder, options), options.repeatSeconds);
        },
        5s);
    ASSERT_TRUE(alert) << "[Alarmierung] waits on the FIFO";
    EXPECT_EQ(alert->first, kRefused);
    EXPECT_EQ(alert->second, AlertOptions{}.repeatSeconds);

    const auto mqtt = test::finishedWithin(
        [folder] {
            MqttOptions options;
            return std::pair(loadMqttOptions(folder, options), options.enabled());
        },
        5s);
    ASSERT_TRUE(mqtt) << "[MQTT] waits on the FIFO";
    EXPECT_EQ(mqtt->first, kRefused);
    EXPECT_FALSE(mqtt->second);

    EXPECT_TRUE(fs::is_fifo(dir.file(kLeitwerkIniName))) << "replaced by a written file";
}

}  // namespace
}  // namespace lw
