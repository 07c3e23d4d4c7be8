#pragma once
// A program started with fork/exec in a process group of its own, so that ending it also ends
// anything it started. The destructor ends it: a failing test leaves no process behind.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lw::e2e {

struct ChildOptions {
    std::vector<std::string> argv;         // argv[0] is the path of the program
    std::filesystem::path workDir;         // working directory of the child
    std::vector<std::string> environment;  // the whole environment, "NAME=value"
    std::string stdoutPath;                // empty: standard output is a pipe, see readLine
    std::string stderrPath;                // empty: /dev/null
};

class ChildProcess {
  public:
    // Throws std::runtime_error when the process cannot be started.
    explicit ChildProcess(const ChildOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }

    // False once the process has ended (it is reaped then).
    bool running();
    // The wait status once the process has ended, nullopt while it runs.
    std::optional<int> waitStatus();
    // Waits at most timeout for the end; the wait status, or nullopt when it still runs.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

    // SIGTERM to the group; after grace SIGKILL. Returns the wait status.
    int stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));
    void signal(int number);

    // One line of the piped standard output, without its LF; nullopt when none came in time.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);

  private:
    bool reap(int flags);

    pid_t m_pid = -1;
    int m_stdout = -1;
    std::optional<int> m_status;
    std::string m_buffered;
};

// "exited with 0", "killed by signal 9": for failure messages.
std::string describeWaitStatus(int status);

}  // namespace lw::e2e
