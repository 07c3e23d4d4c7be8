// alarme.csv that is no plain file, made with POSIX calls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "alerting/alarm_rules.h"

namespace lw {
namespace {

TEST(LoadAlarmRules, APipeIsReportedInsteadOfWaitedFor) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::mkfifo(dir.filePath("alarme.csv").toLocal8Bit().constData(), 0600), 0);
    const AlarmRulesFile file = loadAlarmRules(dir.path());
    EXPECT_TRUE(file.rules.rules.empty());
    EXPECT_EQ(file.problems,
              std::vector<std::string>{"alarme.csv: Datei kann nicht gelesen werden"});
}

}  // namespace
}  // namespace lw
