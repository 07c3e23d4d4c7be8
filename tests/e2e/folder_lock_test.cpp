// One program per settings folder: a second start on the folder of a running one ends at once
// with exit code 3 and says which process holds it, whichever face either has; the lock of a
// program killed with SIGKILL does not keep the next start out.
#include <csignal>
#include <string>

#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

class FolderLockE2e : public EndToEndFixture {
  protected:
    void SetUp() override {
        EndToEndFixture::SetUp();
        // Nobody listens there: the clients keep trying, which is all these tests need.
        IniValues values = settingsFor(1);
        writeSettings(values);
    }

    // The copy in bin/: the window finds telnet.ini beside itself, the service is given bin/.
    std::unique_ptr<ChildProcess> launch(Face face, const std::string& stderrName) {
        ClientStart start(face);
        start.stdoutName = stderrName + ".out";
        start.stderrName = stderrName;
        return launchClient(start);
    }

    // The start lines in AW.dat: the service writes it beside telnet.ini, the window into its
    // working folder.
    std::size_t starts(Face face) const {
        const fs::path aw = (face == Face::Headless ? binDir : runDir) / "AW.dat";
        std::size_t count = 0;
        for (const std::string& line : splitCrLf(test::readFile(aw.string())).lines) {
            count += line.starts_with("  Start ") ? 1 : 0;
        }
        return count;
    }

    // Started: holding the folder, and its start line written.
    std::unique_ptr<ChildProcess> startHolding(Face face, const std::string& stderrName) {
        const std::size_t before = starts(face);
        auto process = launch(face, stderrName);
        const fs::path lockFile = binDir / "leitwerk.lock";
        const pid_t pid = process->pid();
        EXPECT_TRUE(waitFor(
            [&] {
                return test::readFile(lockFile.string()).starts_with(std::to_string(pid) + "\n") &&
                       starts(face) > before;
            },
            10s))
            << test::readFile((scratch.path() / stderrName).string());
        return process;
    }
};

TEST_F(FolderLockE2e, SecondStartOnTheFolderEndsWithThreeAndNamesTheHolder) {
    struct Case {
        const char* name;
        Face first;
        Face second;
    };
    const Case cases[] = {
        {"service twice", Face::Headless, Face::Headless},
        {"window, then the service", Face::Window, Face::Headless},
        {"service, then the window", Face::Headless, Face::Window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ChildProcess> first = startHolding(c.first, "first.err");
        const std::unique_ptr<ChildProcess> second = launch(c.second, "second.err");
        const std::optional<int> status = second->waitForExit(15s);
        ASSERT_TRUE(status) << "the second start keeps running";
        EXPECT_EQ(describeWaitStatus(*status), "exited with 3");
        const std::string errors = test::readFile((scratch.path() / "second.err").string());
        EXPECT_NE(errors.find("Leitwerk läuft bereits für " + binDir.string() + " (Prozess " +
                              std::to_string(first->pid()) + ")"),
                  std::string::npos)
            << errors;
        EXPECT_TRUE(first->running()) << "the first one goes on";
        EXPECT_EQ(describeWaitStatus(first->stop()), "exited with 0");
    }
}

TEST_F(FolderLockE2e, AKilledProgramsLockDoesNotKeepTheNextStartOut) {
    for (const Face face : {Face::Headless, Face::Window}) {
        SCOPED_TRACE(face == Face::Headless ? "service" : "window");
        std::unique_ptr<ChildProcess> killed = startHolding(face, "killed.err");
        killed->signal(SIGKILL);
        ASSERT_TRUE(killed->waitForExit(5s));
        ASSERT_TRUE(fs::exists(binDir / "leitwerk.lock")) << "SIGKILL leaves the lock file";
        const std::unique_ptr<ChildProcess> next = startHolding(face, "next.err");
        EXPECT_TRUE(next->running()) << test::readFile((scratch.path() / "next.err").string());
        EXPECT_EQ(describeWaitStatus(next->stop()), "exited with 0");
    }
}

}  // namespace
}  // namespace lw::e2e
