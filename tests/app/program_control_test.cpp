// The running program's answers on its command socket, asked as leitwerk --status asks them.
#include "program_control.h"

#include <gtest/gtest.h>

#include "../support/client_fixture.h"
#include "control/control_client.h"
#include "core/cp1252.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

// Puts status, acknowledge and probe requests in turn to one ProgramControl and checks the code
// and text of its replies. ask() reaches it through the endpoint of its server, so the app must be
// started and control.start() must have succeeded before the first request. Replies are compared
// as UTF-8, while the program's label and list texts are Windows-1252.
class ProgramControlTest : public test::ClientFixture {
  protected:
    ProgramControlTest() { face = Face::None; }

    ControlOutcome ask(ControlServer& server, const ControlRequest& request) {
        return askProgram(server.endpoint(), request, 1s, 2s);
    }
};

TEST_F(ProgramControlTest, StatusAcknowledgeAndProbeAnswerFromTheRunningProgram) {
    start();
    ProgramControl control(*app, dir.path().string(), 10);
    const Result<> listening = control.start(true);
    ASSERT_TRUE(listening.ok()) << listening.error();
    // The dash is byte 0x96 in Windows-1252 but a control character in Latin-1, so a reply
    // converted with the wrong table would fail below; the ü alone would pass with either.
    app->controls().lblInfo->setText(toCp1252("Verbindung zu FUNKWART OK – Prüfung"));
    const ControlOutcome status = ask(control.server(), {ControlVerb::Status, "", "a"});
    ASSERT_EQ(status.kind, ControlOutcome::Kind::Answered) << status.why;
    EXPECT_EQ(status.answer.code, kControlDone);
    // The line feeds on both sides pin the whole line, so extra text after the folder would not
    // match.
    EXPECT_NE(status.answer.text.find("\nOrdner: " + dir.path().string() + "\n"), std::string::npos)
        << status.answer.text;
    EXPECT_NE(status.answer.text.find("\nVerbindung: nicht verbunden\n"), std::string::npos)
        << status.answer.text;
    EXPECT_NE(status.answer.text.find("\nInfozeile: Verbindung zu FUNKWART OK – Prüfung\n"),
              std::string::npos)
        << "converted from Windows-1252: " << status.answer.text;
    EXPECT_NE(status.answer.text.find("\nOffene Alarme: 0"), std::string::npos);

    // Acknowledging "alle" with nothing open still counts as done, whereas the single id asked for
    // next, which matches no alarm, is refused.
    const ControlOutcome none = ask(control.server(), {ControlVerb::Acknowledge, "alle", "a"});
    EXPECT_EQ(none.answer.code, kControlDone);
    EXPECT_EQ(none.answer.text, "Kein Alarm ist offen");
    const ControlOutcome unknown = ask(
        control.server(), {ControlVerb::Acknowledge, "0190aaaa-0000-7000-8000-000000000000", "a"});
    EXPECT_EQ(unknown.answer.code, kControlRefused);

    // Without rules for it and without a broker, the probe's report comes at once.
    const ControlOutcome probe =
        ask(control.server(), {ControlVerb::Probe, "", "anna (Kommandozeile)"});
    EXPECT_EQ(probe.answer.code, kControlDone);
    EXPECT_EQ(probe.answer.text,
              "Probealarm: Ton nicht verlangt, Hinweis nicht verlangt, Fenster nicht verlangt, "
              "MQTT nicht eingerichtet, Befehle keine");
    // The expected text is converted because list entries are Windows-1252. ends_with leaves the
    // start of the entry unchecked; the name at its end is the third field of the request.
    bool listed = false;
    for (std::size_t i = 0; i < app->controls().lbA1->entryCount(); ++i) {
        listed = listed || app->controls().lbA1->entry(i).ends_with(
                               toCp1252(" - Probealarm ausgelöst von anna (Kommandozeile)"));
    }
    EXPECT_TRUE(listed) << "the probe's own line is in the list";
}

}  // namespace
}  // namespace lw
