// The running program's answers on its command socket, asked as leitwerk --status asks them.
#include "program_control.h"

#include <gtest/gtest.h>

#include "../support/client_fixture.h"
#include "control/control_client.h"
#include "core/cp1252.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

class ProgramControlTest : public test::ClientFixture {
  protected:
    ProgramControlTest() { face = Face::None; }

    ControlOutcome ask(ControlServer& server, const ControlRequest& request) {
        return askProgram(server.endpoint(), request, 1s, 2s);
    }
};

TEST_F(ProgramControlTest, StatusNamesFolderPhaseAndInfoLineTheOthersAreNotAvailableYet) {
    start();
    ProgramControl control(*app, dir.path().string(), 10);
    const Result<> listening = control.start(true);
    ASSERT_TRUE(listening.ok()) << listening.error();
    app->controls().lblInfo->setText(toCp1252("Verbindung zu FUNKWART OK – Prüfung"));
    const ControlOutcome status = ask(control.server(), {ControlVerb::Status, "", "a"});
    ASSERT_EQ(status.kind, ControlOutcome::Kind::Answered) << status.why;
    EXPECT_EQ(status.answer.code, kControlDone);
    EXPECT_NE(status.answer.text.find("\nOrdner: " + dir.path().string() + "\n"), std::string::npos)
        << status.answer.text;
    EXPECT_NE(status.answer.text.find("\nVerbindung: nicht verbunden\n"), std::string::npos)
        << status.answer.text;
    EXPECT_TRUE(status.answer.text.ends_with("\nInfozeile: Verbindung zu FUNKWART OK – Prüfung"))
        << "converted from Windows-1252: " << status.answer.text;
    for (const ControlRequest& request : {ControlRequest{ControlVerb::Acknowledge, "alle", "a"},
                                          ControlRequest{ControlVerb::Probe, "", "a"}}) {
        const ControlOutcome answer = ask(control.server(), request);
        EXPECT_EQ(answer.answer.code, kControlUnavailable);
        EXPECT_NE(answer.answer.text.find("nicht verfügbar"), std::string::npos);
    }
}

}  // namespace
}  // namespace lw
