// The command socket in this process: the server on a fresh folder per test, asked by the
// command line's client or by a raw socket that misbehaves. Waits are divided, so a test that
// waits for a timeout takes a fraction of a second.
#include "control/control_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "../support/temp_dir.h"
#include "control/control_call.h"
#include "control/control_client.h"
#include "control/control_endpoint.h"
#include "control/control_protocol.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

// The real waits divided by 50: the answer wait of 5 s becomes 100 ms, the probe wait of 20 s
// becomes 400 ms. The text "keine Anfrage in 60 ms" expected further down follows from this value,
// and the 20 ms reply of the held test has to stay below the answer wait, so neither survives a
// change here unchecked.
constexpr int kDivisor = 50;  // request 60 ms, answer 100 ms, probe 400 ms, linger 40 ms

// Answers at once, later (held replies), never, or throws, as the test sets it.
class FakeCommands final : public ControlCommands {
  public:
    // Hold stores the reply, so that the test decides when, how often and after which event it is
    // called.
    enum class Mode { Now, Hold, Throw };
    Mode mode = Mode::Now;
    // Sent with the reply in mode Now; Hold and Throw ignore it.
    int code = kControlDone;
    std::vector<std::string> calls;  // "status", "quittieren alle by anna", ...
    // These outlive the server in some tests, which call them after server.reset().
    std::vector<Reply> held;

    void status(Reply reply) override { handle("status", std::move(reply)); }
    void acknowledge(const std::string& target, const std::string& who, Reply reply) override {
        handle("quittieren " + target + " by " + who, std::move(reply));
    }
    void probe(const std::string& who, Reply reply) override {
        handle("probealarm by " + who, std::move(reply));
    }

  private:
    void handle(const std::string& call, Reply reply) {
        // Recorded before the mode is looked at, so a call that is held or throws still shows that
        // the request got as far as the engine.
        calls.push_back(call);
        switch (mode) {
            case Mode::Now:
                reply(code, "done: " + call);
                break;
            case Mode::Hold:
                held.push_back(std::move(reply));
                break;
            case Mode::Throw:
                throw std::runtime_error("kaputt");
        }
    }
};

// Gives every test its own folder, fake engine and listening server. Server and callers live in
// the same process, so whoever waits here has to keep the event loop running, or the server could
// neither accept nor answer.
class ControlServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server = std::make_unique<ControlServer>(folder.path().string(), commands);
        // Set before listen, so the very first caller already gets the short waits. One test sets
        // it again on the listening server to lengthen them.
        server->setTimerDivisor(kDivisor);
        // The argument says that the caller holds the folder's lock, which decides whether a
        // socket file left behind may be taken over.
        const Result<> listening = server->listen(true);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // server that does not listen.
        ASSERT_TRUE(listening.ok()) << listening.error();
    }

    ControlOutcome ask(const ControlRequest& request) {
        // Both limits lie well above the longest shortened wait (400 ms for the probe), so a
        // missing reply ends with the server's own timeout answer and not with the client giving
        // up.
        return askProgram(server->endpoint(), request, 1s, 2s);
    }

    // A raw caller: connects, sends bytes, returns what came back until the server closed.
    std::string rawExchange(const QByteArray& bytes, std::chrono::milliseconds within = 2s) {
        QLocalSocket socket;
        socket.connectToServer(server->endpoint());
        EXPECT_TRUE(socket.waitForConnected(1000));
        socket.write(bytes);
        QByteArray received;
        QElapsedTimer clock;
        clock.start();
        // The server closing the connection is the normal end; the time limit merely keeps a
        // server that never closes from hanging the test, and the check after the loop then fails.
        while (socket.state() != QLocalSocket::UnconnectedState &&
               clock.elapsed() < within.count()) {
            // Runs the server's side as well: accepting, reading, answering, its timers and the
            // close all happen in here.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            received += socket.readAll();
        }
        // If the socket is already closed when the loop is reached, the loop body never runs; this
        // still fetches what is buffered.
        received += socket.readAll();
        EXPECT_EQ(socket.state(), QLocalSocket::UnconnectedState) << "the server closes";
        return received.toStdString();
    }

    static ControlAnswer answerIn(const std::string& bytes) {
        const std::size_t end = bytes.find('\n');
        // The first line end must also be the last byte. "a\n" passes with 1 == 1, while "a\nb\n"
        // finds 1 but ends at 3 and fails, as does text without a line end.
        EXPECT_EQ(end, bytes.size() - 1) << "one answer line: " << bytes;
        const Result<ControlAnswer> answer = parseAnswer(bytes.substr(0, end));
        EXPECT_TRUE(answer.ok()) << bytes;
        // A failed parse has no value to dereference. The code -1 and the raw bytes let the
        // caller's comparisons fail with something readable instead.
        return answer ? *answer : ControlAnswer{-1, bytes};
    }

    // The server lets go of a caller in a later turn of the event loop, so the count cannot be
    // checked right after an answer. qWait runs that loop; the wait ends as soon as the count
    // fits, or after 3 s.
    bool callersDropTo(int n) {
        QElapsedTimer clock;
        clock.start();
        while (server->callers() != n && clock.elapsed() < 3000) {
            QTest::qWait(10);
        }
        return server->callers() == n;
    }

    // The order matters: members are destroyed from the last to the first, so the server goes
    // before the commands it calls, and both go before the folder.
    test::TempDir folder;
    FakeCommands commands;
    // A pointer, so that a test can end the server early with reset() while the folder and the
    // commands live on.
    std::unique_ptr<ControlServer> server;
};

TEST_F(ControlServerTest, EachCommandReachesTheEngineAndItsAnswerTheCaller) {
    struct Case {
        ControlRequest request;
        std::string call;
        int code;
    };
    // Between them the cases use the three verbs and four different codes. The caller's name shows
    // up in the recorded call for acknowledge and probe, but not for status, where the fake gets
    // no name.
    const Case cases[] = {
        {{ControlVerb::Status, "", "anna (Kommandozeile)"}, "status", kControlDone},
        {{ControlVerb::Acknowledge, "alle", "anna (Kommandozeile)"},
         "quittieren alle by anna (Kommandozeile)",
         kControlDone},
        {{ControlVerb::Acknowledge, "0193c1f2-7a3b-7c4d-9e8f-0123456789ab", "bob"},
         "quittieren 0193c1f2-7a3b-7c4d-9e8f-0123456789ab by bob",
         kControlRefused},
        {{ControlVerb::Probe, "", "bob"}, "probealarm by bob", kControlUnavailable},
        // A code the shell cannot tell apart from a signal becomes a plain refusal.
        {{ControlVerb::Status, "", "bob"}, "status", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        commands.code = c.code;
        const ControlOutcome outcome = ask(c.request);
        // Fatal, because the answer's fields mean something only if there was an answer.
        ASSERT_EQ(outcome.kind, ControlOutcome::Kind::Answered) << outcome.why;
        // On POSIX an exit status keeps the low 8 bits, so 300 would end up as 44. The server is
        // expected to replace it before it gets that far, while codes in range pass unchanged.
        EXPECT_EQ(outcome.answer.code, c.code == 300 ? kControlRefused : c.code);
        EXPECT_EQ(outcome.answer.text, "done: " + c.call);
        // Compares what the engine received, independently of the text that travelled back.
        EXPECT_EQ(commands.calls.back(), c.call);
    }
    EXPECT_TRUE(callersDropTo(0));
}

TEST_F(ControlServerTest, ALaterReplyIsCarriedAndAMissingOneTimesOut) {
    commands.mode = FakeCommands::Mode::Hold;
    // Fires while ask() below waits, since that wait runs this thread's event loop. 20 ms is well
    // inside the answer wait of 100 ms.
    QTimer::singleShot(20ms, [this] { commands.held.front()(kControlDone, "später"); });
    const ControlOutcome later = ask({ControlVerb::Status, "", "a"});
    ASSERT_EQ(later.kind, ControlOutcome::Kind::Answered) << later.why;
    EXPECT_EQ(later.answer.text, "später");

    // Nobody replies: status after its 5 s, the probe after its 20 s (divided).
    for (const ControlVerb verb : {ControlVerb::Status, ControlVerb::Probe}) {
        QElapsedTimer clock;
        clock.start();
        const ControlOutcome none = ask({verb, "", "a"});
        ASSERT_EQ(none.kind, ControlOutcome::Kind::Answered) << none.why;
        // The outcome is still Answered: the server itself reports the timeout with this code, so
        // the client can tell a silent engine from a program that is not running.
        EXPECT_EQ(none.answer.code, kControlNoAnswer);
        // rfind with position 0 tests for a prefix; the rest of the text, which names the wait,
        // differs between the two verbs and is left open.
        EXPECT_EQ(none.answer.text.rfind("keine Antwort des Programms in ", 0), 0u)
            << none.answer.text;
        const auto wait =
            verb == ControlVerb::Probe ? ControlServer::kProbeWait : ControlServer::kAnswerWait;
        // Qt's coarse timers may fire 5 % early.
        EXPECT_GE(clock.elapsed(), (wait / kDivisor).count() * 9 / 10);
    }
    // Replies that come after the timeout, twice, or after the server is gone reach nobody.
    for (ControlCommands::Reply& reply : commands.held) {
        // Three replies are held by now: the one already answered after 20 ms and the two that
        // timed out. Each is called twice more here, and nothing may come of it.
        reply(kControlDone, "zu spät");
        reply(kControlDone, "zweimal");
    }
    EXPECT_TRUE(callersDropTo(0));
    // From here the replies outlive the server, so calling one must not touch the server or the
    // caller's socket.
    server.reset();
    for (ControlCommands::Reply& reply : commands.held) {
        reply(kControlDone, "nach dem Ende");
    }
}

TEST_F(ControlServerTest, ACallerThatLeavesBeforeTheReplyIsForgotten) {
    commands.mode = FakeCommands::Mode::Hold;
    {
        QLocalSocket socket;
        socket.connectToServer(server->endpoint());
        ASSERT_TRUE(socket.waitForConnected(1000));
        // A probe, because its wait is the longest: 400 ms leave time to hang up before the server
        // would answer by itself.
        socket.write(QByteArray::fromStdString(requestLine({ControlVerb::Probe, "", "a"})));
        ASSERT_TRUE(socket.waitForBytesWritten(1000));
        // Hanging up earlier could lose the request before it is handed on, and then there would
        // be no held reply to call below.
        QTRY_COMPARE_WITH_TIMEOUT(commands.held.size(), std::size_t{1}, 2000);
        // Closes at once, without the orderly goodbye of a normal disconnect.
        socket.abort();
    }
    EXPECT_TRUE(callersDropTo(0));
    // The caller's entry is already gone at this point, so the reply has to find nobody and do
    // nothing.
    commands.held.front()(kControlDone, "niemand hört zu");
    commands.mode = FakeCommands::Mode::Now;
    // A full exchange afterwards shows that the late reply left the server able to work.
    EXPECT_EQ(ask({ControlVerb::Status, "", "a"}).kind, ControlOutcome::Kind::Answered);
}

TEST_F(ControlServerTest, BadInputIsAnsweredWithAReasonAndNeverReachesTheEngine) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::string text;
    };
    // The two overlong cases differ in what gives them away: 5000 bytes are refused although no
    // line end ever comes, and 4096 spaces plus the line end make 4097, one over the limit. The
    // last two cases send no line end and stay below the limit, so the request wait ends them.
    const Case cases[] = {
        {"garbage", "\x01\x02\xff\xfe garbage\n", "Anfrage ist kein JSON-Objekt"},
        {"empty line", "\n", "Anfrage ist kein JSON-Objekt"},
        {"unknown command",
         R"({"version":1,"befehl":"beenden","wer":"a"})"
         "\n",
         "unbekannter Befehl"},
        {"wrong version",
         R"({"version":9,"befehl":"status","wer":"a"})"
         "\r\n",
         "Anfrage ohne passende Version (erwartet: 1)"},
        {"too long, no line end", QByteArray(5000, 'x'), "Anfrage zu lang (höchstens 4096 Byte)"},
        {"too long with line end", QByteArray(4096, ' ') + "\n",
         "Anfrage zu lang (höchstens 4096 Byte)"},
        {"no line end", R"({"version":1,"befehl":"status","wer":"a"})", "keine Anfrage in 60 ms"},
        {"nothing", "", "keine Anfrage in 60 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ControlAnswer answer = answerIn(rawExchange(c.bytes));
        // The code is the same for every case, so the text alone tells the caller what was wrong.
        EXPECT_EQ(answer.code, kControlBadRequest);
        EXPECT_EQ(answer.text, c.text);
    }
    EXPECT_TRUE(commands.calls.empty());
    // The longest line that fits, and what follows it unread.
    const std::string fits = R"({"version":1,"befehl":"status","wer":"a")";
    // The closing brace is left off above so that the padding falls inside the object. The start
    // has 40 bytes, so 4096 - 40 - 2 = 4054 spaces follow, and "}\n" fills the line up to exactly
    // 4096 bytes, line end included.
    const QByteArray longest = QByteArray::fromStdString(
        fits + std::string(kControlRequestLimit - fits.size() - 2, ' ') + "}\n");
    ASSERT_EQ(longest.size(), static_cast<qsizetype>(kControlRequestLimit));
    // The 100000 bytes behind the line end must neither make the request too long nor count as a
    // second one; the single recorded call below confirms it.
    EXPECT_EQ(answerIn(rawExchange(longest + QByteArray(100000, 'y'))).code, kControlDone);
    EXPECT_EQ(commands.calls, std::vector<std::string>{"status"});
    EXPECT_TRUE(callersDropTo(0));
}

TEST_F(ControlServerTest, AThrowingEngineIsAnsweredAndTheServerGoesOn) {
    commands.mode = FakeCommands::Mode::Throw;
    const ControlOutcome thrown = ask({ControlVerb::Status, "", "a"});
    ASSERT_EQ(thrown.kind, ControlOutcome::Kind::Answered);
    EXPECT_EQ(thrown.answer.code, kControlNoAnswer);
    // The exception's own text reaches the caller behind "Fehler: ".
    EXPECT_EQ(thrown.answer.text, "Fehler: kaputt");
    commands.mode = FakeCommands::Mode::Now;
    EXPECT_EQ(ask({ControlVerb::Status, "", "a"}).answer.code, kControlDone);
}

TEST_F(ControlServerTest, OnlyAFewCallersAtOnceAndSilentOnesAreDropped) {
    server->setTimerDivisor(5);  // silent ones wait 600 ms: long enough to see them all at once
    // The sockets have to stay alive until the end of the test: destroying one would close its
    // connection and free a place too early.
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    for (int i = 0; i < ControlServer::kMaxCallers; ++i) {
        silent.push_back(std::make_unique<QLocalSocket>());
        silent.back()->connectToServer(server->endpoint());
        ASSERT_TRUE(silent.back()->waitForConnected(1000));
    }
    // waitForConnected speaks for the client's side alone. The server counts a caller once its
    // event loop has accepted it, so the count is polled before the next caller tries.
    QTRY_COMPARE_WITH_TIMEOUT(server->callers(), ControlServer::kMaxCallers, 1000);
    const ControlOutcome busy = ask({ControlVerb::Status, "", "a"});
    // One caller too many still gets a proper answer instead of a dropped connection, and the
    // empty call list below shows that its request was not carried out.
    ASSERT_EQ(busy.kind, ControlOutcome::Kind::Answered) << busy.why;
    EXPECT_EQ(busy.answer.code, kControlNoAnswer);
    EXPECT_EQ(busy.answer.text, "Leitwerk ist beschäftigt - bitte erneut versuchen");
    EXPECT_TRUE(commands.calls.empty());
    // After the request wait the silent ones are gone and the next caller is served.
    EXPECT_TRUE(callersDropTo(0));
    EXPECT_EQ(ask({ControlVerb::Status, "", "a"}).answer.code, kControlDone);
}

TEST_F(ControlServerTest, ASecondServerOnTheFolderDoesNotTakeTheSocket) {
    // A separate engine, so that a request landing at the wrong server would be noticed.
    FakeCommands other;
    ControlServer second(folder.path().string(), other);
    // Same folder, hence the same socket name, and no lock held: the attempt must fail and leave
    // the running server reachable.
    const Result<> refused = second.listen(false);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("Befehlskanal"), std::string::npos) << refused.error();
    EXPECT_EQ(ask({ControlVerb::Status, "", "a"}).answer.text, "done: status");
    EXPECT_TRUE(other.calls.empty());
}

TEST_F(ControlServerTest, ASocketLeftByACrashedRunIsTakenOverOnlyWithTheLock) {
    // Kept now, because the server that knows the path is destroyed on the next line.
    const QString path = server->endpoint();
    server.reset();
    // What a killed program leaves: the socket file, with nobody behind it.
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // A file at the path is not proof of a running program: the client has to report NotRunning,
    // not an error or an empty answer.
    EXPECT_EQ(askProgram(path, {ControlVerb::Status, "", "a"}, 1s, 1s).kind,
              ControlOutcome::Kind::NotRunning);
    ControlServer withoutLock(folder.path().string(), commands);
    // Without the lock the file could belong to a living program, so listen must refuse it.
    EXPECT_FALSE(withoutLock.listen(false).ok());
    ControlServer withLock(folder.path().string(), commands);
    const Result<> listening = withLock.listen(true);
    ASSERT_TRUE(listening.ok()) << listening.error();
    // Asked at the old path, which shows that the new server took over the same name and did not
    // move to another.
    EXPECT_EQ(askProgram(path, {ControlVerb::Status, "", "a"}, 1s, 1s).answer.code, kControlDone);
}

TEST_F(ControlServerTest, TheSocketIsThisUsersAlone) {
    const QFileInfo socket(server->endpoint());
    // The folder is checked too, since some Unix systems ignore a socket file's own permissions
    // when a caller connects.
    const QFileInfo dir(socket.absolutePath());
    EXPECT_TRUE(socket.exists()) << server->endpoint().toStdString();
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Masks out the owner's bits, which may be set as needed; one bit for group or others is
    // enough to fail.
    EXPECT_EQ(socket.permissions() & others, 0) << "the socket";
    EXPECT_EQ(dir.permissions() & others, 0) << "its folder " << dir.filePath().toStdString();
}

TEST(ControlEndpoint, OneNamePerFolderWhateverItsSpelling) {
    const test::TempDir dir;
    std::filesystem::create_directory(dir.path() / "a");
    std::filesystem::create_directory(dir.path() / "b");
    std::filesystem::create_directory_symlink(dir.path() / "a", dir.path() / "link");
    const std::string a = (dir.path() / "a").string();
    const QString name = controlSocketName(a);
    EXPECT_TRUE(name.startsWith("leitwerk-")) << name.toStdString();
    // The 9 characters of "leitwerk-" and 24 more. The fixed length matters because Unix limits a
    // socket's path to about a hundred bytes, however long the folder's own path is.
    EXPECT_EQ(name.size(), 9 + 24);
    // A trailing slash, a detour through "..", a symbolic link and a detour through a sibling all
    // lead to the same folder. If one gave another name, the command line would miss the running
    // program.
    for (const std::string& spelling :
         {a + "/", a + "/../a", (dir.path() / "link").string(), (dir.path() / "b/../a").string()}) {
        EXPECT_EQ(controlSocketName(spelling), name) << spelling;
    }
    EXPECT_NE(controlSocketName((dir.path() / "b").string()), name);
    // A folder that does not exist must still get a name of its own instead of an exception.
    EXPECT_NE(controlSocketName((dir.path() / "gibt-es-nicht").string()), name);
}

// The command line with nobody running: exit code 4 and the folder named, nothing on stdout,
// and nothing made in the folder.
TEST(ControlCall, WithoutARunningProgramEndsWithFour) {
    const test::TempDir dir;
    for (const ControlCall& call :
         {ControlCall{"--status", ""}, ControlCall{"--quittieren", "alle"},
          ControlCall{"--probealarm", ""}}) {
        SCOPED_TRACE(call.option);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runControlCall(call, dir.path().string(), 1, out, err), kControlNotRunning);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), "leitwerk: Leitwerk läuft nicht für " + dir.path().string() + "\n");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ControlServerTest, TheCommandLinePrintsTheAnswerAndEndsWithItsCode) {
    commands.code = kControlRefused;
    std::ostringstream out;
    std::ostringstream err;
    // Gets the folder and not the endpoint, so this also checks that the command line works out
    // the same socket name as the server.
    EXPECT_EQ(
        runControlCall({"--quittieren", "0193c1f2"}, folder.path().string(), kDivisor, out, err),
        kControlRefused);
    EXPECT_EQ(err.str(), "");
    ASSERT_EQ(commands.calls.size(), 1u);
    // The part between prefix and ending is the caller's name, which depends on who runs the test
    // and is therefore not compared.
    EXPECT_TRUE(commands.calls[0].starts_with("quittieren 0193c1f2 by "));
    EXPECT_TRUE(commands.calls[0].ends_with(" (Kommandozeile)"));
    // A refusal is still an answer: it goes to stdout with a line end, stderr stays empty, and the
    // exit code alone marks it as refused.
    EXPECT_EQ(out.str(), "done: " + commands.calls[0] + "\n");
}

}  // namespace
}  // namespace lw
