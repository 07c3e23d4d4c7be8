/*
 * Forks a program into its own process group and keeps its process id, its wait status and, if
 * asked for, the read end of a pipe on its standard output. The constructor builds all strings and
 * opens the pipe before the fork, then parent and child each finish their own half of the setup.
 * Every later question about the end of the process goes through reap, which stores the wait
 * status once; stop, signal and waitForExit rely on that stored value to know whether the process
 * id is still theirs. readLine works independently of this on the pipe and a buffer of leftover
 * bytes.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace lw::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The result points into texts, so texts must outlive it and stay unchanged until execve. The
// closing null pointer is the end mark execve looks for.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) {
        out.push_back(text.data());
    }
    out.push_back(nullptr);
    return out;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void failInChild(const char* what) {
    const char* reason = std::strerror(errno);
    [[maybe_unused]] ssize_t ignored = ::write(2, what, std::strlen(what));
    ignored = ::write(2, ": ", 2);
    ignored = ::write(2, reason, std::strlen(reason));
    ignored = ::write(2, "\n", 1);
    ::_exit(127);
}

// The dup2 copy does not inherit O_CLOEXEC, so target stays open across execve while fd itself
// does not. O_APPEND keeps what earlier runs wrote to the same file.
void redirect(const char* path, int target) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0 || ::dup2(fd, target) < 0) {
        failInChild("open for redirection");
    }
    ::close(fd);
}

}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options) {
    std::vector<std::string> argv = options.argv;
    std::vector<std::string> env = options.environment;
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> envPointers = pointers(env);
    const std::string workDir = options.workDir.string();
    const std::string stdoutPath = options.stdoutPath;
    const std::string stderrPath = options.stderrPath.empty() ? "/dev/null" : options.stderrPath;

    int pipeFds[2] = {-1, -1};
    if (stdoutPath.empty() && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        // Should the test process be killed (a ctest timeout), the child goes with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Comes before the redirections and execve, so relative output paths and a relative
        // argv[0] are resolved against workDir.
        if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) {
            failInChild("chdir");
        }
        const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devNull < 0 || ::dup2(devNull, 0) < 0) {
            failInChild("stdin");
        }
        if (stdoutPath.empty()) {
            if (::dup2(pipeFds[1], 1) < 0) {
                failInChild("stdout pipe");
            }
        } else {
            redirect(stdoutPath.c_str(), 1);
        }
        // Redirected last: a setup failure before this point shows on the test's own stderr, an
        // execve failure lands in stderrPath.
        redirect(stderrPath.c_str(), 2);
        // Nothing of the test process (sockets, files) leaks into the child.
        ::close_range(3, ~0U, 0);
        ::execve(argvPointers[0], argvPointers.data(), envPointers.data());
        // Reached only when execve fails. The constructor in the parent does not throw for this;
        // the caller sees exit code 127.
        failInChild(argvPointers[0]);
    }
    // Also set here, so that a stop right after the start cannot miss the group.
    ::setpgid(pid, pid);
    m_pid = pid;
    // The parent gives up its write end, otherwise readLine would never see end of file after the
    // child has gone.
    if (stdoutPath.empty()) {
        ::close(pipeFds[1]);
        m_stdout = pipeFds[0];
    }
}

ChildProcess::~ChildProcess() {
    stop();
    if (m_stdout >= 0) {
        ::close(m_stdout);
    }
}

// waitpid can deliver the status only once, so it is kept in m_status and later calls answer from
// there. With WNOHANG a running child gives 0 and thus false; with flags 0 the call blocks.
bool ChildProcess::reap(int flags) {
    if (m_status) {
        return true;
    }
    int status = 0;
    const pid_t got = ::waitpid(m_pid, &status, flags);
    if (got == m_pid) {
        m_status = status;
        return true;
    }
    return false;
}

bool ChildProcess::running() {
    return !reap(WNOHANG);
}

std::optional<int> ChildProcess::waitStatus() {
    reap(WNOHANG);
    return m_status;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!reap(WNOHANG)) {
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return m_status;
}

// The negative id addresses the whole process group. After reaping this does nothing.
void ChildProcess::signal(int number) {
    if (!m_status) {
        ::kill(-m_pid, number);
    }
}

int ChildProcess::stop(std::chrono::milliseconds grace) {
    if (m_pid < 0) {
        return 0;
    }
    // Once reaped, the process id may belong to someone else: signals go only before that.
    if (running()) {
        signal(SIGTERM);
        if (!waitForExit(grace)) {
            ::kill(-m_pid, SIGKILL);
            reap(0);
        }
    }
    return *m_status;
}

// Buffered lines are served before the deadline is looked at. If one read brings "PORT 4711\nab",
// the result is "PORT 4711" and "ab" waits for the next call.
std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto lf = m_buffered.find('\n');
        if (lf != std::string::npos) {
            std::string line = m_buffered.substr(0, lf);
            m_buffered.erase(0, lf + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (m_stdout < 0 || left.count() <= 0) {
            return std::nullopt;
        }
        pollfd p{m_stdout, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, where the remaining time is
        // recomputed and ends the loop once it is used up.
        if (::poll(&p, 1, static_cast<int>(left.count())) != 1) {
            continue;
        }
        char buffer[256];
        const ssize_t n = ::read(m_stdout, buffer, sizeof buffer);
        // At end of file an unfinished last line stays in m_buffered and is not returned.
        if (n <= 0) {
            return std::nullopt;
        }
        m_buffered.append(buffer, static_cast<std::size_t>(n));
    }
}

// Takes the raw value from waitpid, not an exit code: on Linux 32512 (127 * 256) gives "exited
// with 127", and 9 gives "killed by signal 9".
std::string describeWaitStatus(int status) {
    if (WIFEXITED(status)) {
        return "exited with " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return "wait status " + std::to_string(status);
}

}  // namespace lw::e2e
