// alarme.csv, and the sound files it names, that are no plain file, made with POSIX calls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "alerting/alarm_rules.h"
#include "core/cp1252_from_utf8.h"

namespace lw {
namespace {

TEST(LoadAlarmRules, APipeIsReportedInsteadOfWaitedFor) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::mkfifo(dir.filePath("alarme.csv").toLocal8Bit().constData(), 0600), 0);
    const AlarmRulesFile file = loadAlarmRules(dir.path());
    EXPECT_TRUE(file.rules.rules.empty());
    EXPECT_EQ(file.problems, std::vector<std::string>{
                                 "alarme.csv ist keine normale Datei und wird nicht verwendet"});
}

// Played at the alarm, a FIFO would hold it up: the rule sounds the built-in tone instead.
TEST(LoadAlarmRules, APipeAsSoundFileSoundsTheBuiltInOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::mkfifo(dir.filePath("pipe.wav").toLocal8Bit().constData(), 0600), 0);
    QFile rules(dir.filePath("alarme.csv"));
    ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
    rules.write("art;muster;text;ton;hinweis;vorne;befehl\nzvei;1????;;pipe.wav;;;\n");
    rules.close();
    const AlarmRulesFile file = loadAlarmRules(dir.path());
    ASSERT_EQ(file.rules.rules.size(), 1u);
    EXPECT_EQ(file.rules.rules[0].sound, AlarmSound::BuiltIn);
    EXPECT_EQ(file.problems, std::vector<std::string>{cp1252FromUtf8(
                                 "alarme.csv Zeile 2: Tondatei »" +
                                 QDir::toNativeSeparators(dir.filePath("pipe.wav")).toStdString() +
                                 "« ist keine normale Datei; es erklingt der eingebaute Ton")});
}

}  // namespace
}  // namespace lw
