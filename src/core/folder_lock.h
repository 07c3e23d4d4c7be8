#pragma once
// One program per settings folder: two programs on one folder would both append to the MQTT
// queue and to AW.dat. The lock is a file in the folder, held while the program runs; the lock
// of a program that was killed is taken over at the next start.
#include <QLockFile>
#include <cstdint>
#include <string>

namespace lw {

inline constexpr const char* kFolderLockName = "leitwerk.lock";
// The exit code of a start that finds its folder held by another program.
inline constexpr int kExitFolderInUse = 3;

class FolderLock {
  public:
    enum class Result {
        Held,         // this program holds the folder
        HeldByOther,  // another program runs on the folder: see message()
        Unavailable,  // no lock file can be made there (read-only folder): see message()
    };

    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock; never waits for another program.
    Result acquire();
    // German, for standard error or a box: who holds the folder, or why there is no lock.
    const std::string& message() const { return m_message; }

  private:
    bool takeOverDeadLock();

    std::string m_folder;
    QLockFile m_file;
    std::string m_message;
};

}  // namespace lw
