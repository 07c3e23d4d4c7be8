// The lock on a settings folder: a living holder keeps it, dead locks Qt would keep for ever
// are taken over, a folder without room for the lock does not stop the program.
#include "core/folder_lock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <fstream>
#include <string>

#include "../support/temp_dir.h"

namespace lw {
namespace {

TEST(FolderLock, ALivingHolderKeepsTheFolder) {
    test::TempDir dir;
    FolderLock first(dir.path().string());
    ASSERT_EQ(first.acquire(), FolderLock::Result::Held);
    // The same process id as the holder, so this also proves that the take-over of a lock
    // naming this process leaves a lock that is really held alone.
    FolderLock second(dir.path().string());
    EXPECT_EQ(second.acquire(), FolderLock::Result::HeldByOther);
    EXPECT_EQ(second.message(), "Leitwerk läuft bereits für " + dir.path().string() + " (Prozess " +
                                    std::to_string(QCoreApplication::applicationPid()) + ")");
}

TEST(FolderLock, DeadLocksAreTakenOver) {
    struct Case {
        const char* name;
        bool ownProcess;  // else an empty file: killed between making and writing it
    };
    for (const Case& c : {Case{"names this process", true}, Case{"empty", false}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.file(kFolderLockName);
        std::string content;
        if (c.ownProcess) {
            // A lock this process id once held, as a container's program finds it after a
            // restart with the same process id.
            {
                FolderLock earlier(dir.path().string());
                ASSERT_EQ(earlier.acquire(), FolderLock::Result::Held);
                content = test::readFile(path);
            }
            ASSERT_FALSE(content.empty());
        }
        std::ofstream(path, std::ios::binary) << content;
        FolderLock lock(dir.path().string());
        EXPECT_EQ(lock.acquire(), FolderLock::Result::Held) << lock.message();
    }
}

TEST(FolderLock, NoRoomForTheLockIsReportedNotFatal) {
    test::TempDir dir;
    // A file where the folder should be: nothing can be made there, not even as root.
    std::ofstream(dir.file("kein-ordner")) << "x";
    FolderLock lock(dir.file("kein-ordner"));
    EXPECT_EQ(lock.acquire(), FolderLock::Result::Unavailable);
    EXPECT_NE(lock.message().find("kann nicht angelegt werden"), std::string::npos)
        << lock.message();
}

}  // namespace
}  // namespace lw
