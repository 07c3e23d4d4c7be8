#pragma once
// The whole client, wired as the program wires it, in a scratch folder, with a fixed clock,
// answered dialogs, a secret store in memory and a loopback server to talk to. Tests call the
// handlers directly on the model of the controls, without widgets unless they set face to
// Face::Window; no test waits for a real timer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "client_app.h"
#include "cwd_guard.h"
#include "fake_dialogs.h"
#include "fake_secret_store.h"
#include "loopback_server.h"
#include "temp_dir.h"

namespace lw::test {

class ClientFixture : public ::testing::Test {
  protected:
    TempDir dir;
    CwdGuard cwd{dir.path()};
    FixedClock clock{{"13.12.2026", "08:15:00"}};
    FakeDialogs dialogs;
    FakeSecretStore store;
    LoopbackServer server;
    std::unique_ptr<ClientApp> app;
    Face face = Face::None;

    ClientFixture() {
        // The server's calls return once the client's socket has taken what they did.
        server.watchClient({[this] { return app ? app->link().bytesArrived() : 0; },
                            [this] {
                                return !app || !app->link().socketOpen() ||
                                       app->link().hasEnded() ||
                                       app->link().bytesWaiting() >= ServerLink::kReadAheadBytes;
                            }});
    }

    // Starts the program; without a telnet.ini the first-run question is answered Yes.
    void start() {
        dialogs.answerYes = true;
        app = std::make_unique<ClientApp>(dir.path().string(), clock, &dialogs, &store, face);
        ASSERT_TRUE(app->StartUp().ok());
        // The name files are read in the background; lines compared in tests carry the names.
        const QDeadlineTimer deadline(5000);
        while (!app->namesReady() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        dialogs.answerYes = false;
        dialogs.questions.clear();
    }

    ControlModel& w() { return app->controls(); }
    // Only with Face::Window.
    MainWindow& win() { return app->window(); }
    ProgramState& state() { return app->state(); }

    void fillLogin(const std::string& user = "abc", const std::string& password = "pw") {
        w().edIP->setText("127.0.0.1");
        w().edPort->setText(server.portText());
        w().edUser->setText(user);
        w().edPasswort->setText(password);
    }

    // cmdConnect_Click and the first step: connected to the loopback server, "210" sent.
    void connectStep(const std::string& user = "abc", const std::string& password = "pw") {
        fillLogin(user, password);
        app->sequence().cmdConnect_Click();
        tick();
        ASSERT_TRUE(server.accept());
    }

    // A complete, successful connect-and-login against the loopback server.
    void connectAndLogin() {
        connectStep();
        server.received(5);
        server.send("100 FUNKWART-Test Server1\r\n111:4:WXYZ\r\n");
        tick();
        server.send("100\r\n");
        tick();
        tick();
        ASSERT_EQ(state().ConnectStep, 0);
    }

    void tick() { app->sequence().tmrNeustart_Timer(); }

    std::string info() { return w().lblInfo->text(); }

    std::vector<std::string> entries() {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < w().lbA1->entryCount(); ++i) {
            out.emplace_back(w().lbA1->entry(i));
        }
        return out;
    }
};

}  // namespace lw::test
