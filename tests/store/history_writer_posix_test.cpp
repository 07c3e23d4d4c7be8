// A FIFO in place of verlauf.db or its journal is never opened: reading it would wait for ever.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <mutex>

#include "store/history_writer.h"
#include "store_fixture.h"

namespace lw {
namespace {

// Puts a FIFO first under the name of the store's file, then under that of its journal, hands one
// alarm to a writer on the folder and flushes. The alarm must still be held in memory, and a
// report must name the entry that is not a regular file.
TEST(HistoryWriterPosix, FifoIsRefusedNotOpened) {
    for (const char* name : {"verlauf.db", "verlauf.db-wal"}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        ASSERT_EQ(::mkfifo(dir.filePath(name).toLocal8Bit().constData(), 0600), 0);
        std::mutex mutex;
        std::string reports;
        HistoryWriter::Options options;
        options.folder = dir.path().toStdString();
        options.report = [&](const std::string& line) {
            std::lock_guard lock(mutex);
            reports += line;
        };
        HistoryWriter writer(options);
        writer.alarm(test::zvei("12345", {"12.03.2011", "18:05:12"}, "id"));
        writer.flush();
        EXPECT_EQ(writer.held(), 1u);
        // The writer is still alive and may report from its own thread, so the string is read
        // under the callback's mutex.
        std::lock_guard lock(mutex);
        EXPECT_THAT(reports, ::testing::HasSubstr(std::string(name) + " ist keine normale Datei"));
    }
}

}  // namespace
}  // namespace lw
