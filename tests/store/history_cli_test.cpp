// The real program: leitwerk --verlauf reads a store the writer filled, while the writer still
// has it open, and ends by itself without a window or a connection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "store/history_writer.h"
#include "store_fixture.h"

namespace lw {
namespace {

TEST(HistoryCli, ProgramPrintsTheStoreWhileItIsWritten) {
    QTemporaryDir dir;
    HistoryWriter::Options options;
    options.folder = dir.path().toStdString();
    HistoryWriter writer(options);
    for (int i = 0; i < 5; ++i) {
        writer.alarm(test::zvei("1234" + std::to_string(i),
                                {"01.03.2024", "10:00:0" + std::to_string(i)},
                                "z" + std::to_string(i)));
    }
    writer.flush();

    QProcess leitwerk;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display: the history needs none.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    leitwerk.setProcessEnvironment(env);
    leitwerk.start(LW_LEITWERK_PATH,
                   {"--verlauf", "--config", dir.path(), "--max", "2", "--format", "csv"});
    ASSERT_TRUE(leitwerk.waitForFinished(10000));
    EXPECT_EQ(leitwerk.exitCode(), 0) << leitwerk.readAllStandardError().toStdString();
    EXPECT_EQ(leitwerk.readAllStandardOutput().toStdString(),
              "\xEF\xBB\xBFid;zeit;art;kennung;name;status;text\r\n"
              "z3;01.03.2024 10:00:03;zvei;12343;;;\r\n"
              "z4;01.03.2024 10:00:04;zvei;12344;;;\r\n");

    leitwerk.start(LW_LEITWERK_PATH, {"--config", dir.path(), "--verlauf", "--art", "funk"});
    ASSERT_TRUE(leitwerk.waitForFinished(10000));
    EXPECT_EQ(leitwerk.exitCode(), 2);
    EXPECT_THAT(leitwerk.readAllStandardError().toStdString(), ::testing::HasSubstr("--art"));
}

}  // namespace
}  // namespace lw
