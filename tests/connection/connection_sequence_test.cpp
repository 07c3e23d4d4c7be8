/*
 * Walks the connection sequence tick by tick against a test server and checks fields, timers, list
 * entries and bytes sent after each step. A click on connect only starts the sequence; the ticks
 * then connect, read the greeting and send the login, read its answer and conclude. The server's
 * reply has to be sent before the tick that reads it. Failures run through the same four ticks and
 * end in a question to the user.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "../support/client_fixture.h"
#include "core/text.h"

namespace lw {
namespace {

using ConnectionSequenceTest = test::ClientFixture;

TEST_F(ConnectionSequenceTest, SuccessfulSequenceTakesFourTicks) {
    start();
    // The blanks around the user name must not reach the server, as the login line below shows.
    fillLogin("  abc ", "pw");
    app->sequence().cmdConnect_Click();
    EXPECT_TRUE(w().tmrNeustart->isActive());
    EXPECT_EQ(state().ConnectStep, 0);

    tick();  // 1: connect, "210"
    ASSERT_TRUE(server.accept());
    EXPECT_EQ(server.received(5), "210\r\n");
    EXPECT_EQ(info(), "  Verbindung erfolgreich zu 127.0.0.1");
    EXPECT_FALSE(w().cmdConnect->isEnabled());
    EXPECT_TRUE(w().cmdDisconnect->isEnabled());
    // Reception stays off until the greeting has been read, so the receive loop cannot take it
    // away from the sequence.
    EXPECT_FALSE(w().tmrRead->isActive());

    server.send("100 FUNKWART-Test Server1\r\n111:1:48616C6C6F\r\n111:4:WXYZ\r\n");
    tick();  // 2: greeting, information lines, login
    // User and password go out in hex: abc is 61 62 63, pw is 70 77. The last part is the text
    // that the server gave in its 111:4 line, so the login cannot be built before the greeting has
    // been read.
    EXPECT_EQ(server.received(5 + 22), "210\r\n220:616263:7077:WXYZ\r\n");
    // The 111:1 line arrives in hex and is listed decoded, 48616C6C6F as Hallo; the 111:4 line is
    // listed as it came.
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"FUNKWART-Test Server1", "111:1:Hallo", "111:4:WXYZ"}));
    EXPECT_EQ(w().lbA1->selectedIndex(), 2);
    EXPECT_EQ(state().MessageLine, "WXYZ");
    EXPECT_EQ(info(), "Verbindung zu FUNKWART OK");
    EXPECT_TRUE(w().tmrRead->isActive());
    EXPECT_TRUE(w().tmrOK->isActive());

    server.send("100\r\n");
    tick();  // 3: login answer
    EXPECT_EQ(info(), " Login OK");
    EXPECT_EQ(entries().back(), "100");

    tick();  // 4: conclusion
    EXPECT_EQ(info(), "Verbindung zu FUNKWORT hergestellt");
    EXPECT_EQ(state().ConnectStep, 0);
    EXPECT_FALSE(w().tmrNeustart->isActive());
    EXPECT_TRUE(w().tmrRead->isActive());
    EXPECT_TRUE(w().tmrOK->isActive());
    EXPECT_FALSE(w().cmdConnect->isEnabled());
    EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(ConnectionSequenceTest, EmptyOrBlankLoginFieldsSendNoLogin) {
    // Begins a new client for each pair. A password of blanks counts as empty, and one missing
    // field is enough to hold back the login.
    for (const auto& [user, password] : {std::pair{"", "pw"}, {"abc", "   "}, {"", ""}}) {
        start();
        connectStep(user, password);
        server.send("100 Gruss\r\n");
        tick();
        // The sequence stays at the login step with its timer stopped, so no later tick concludes
        // it.
        EXPECT_EQ(state().ConnectStep, 2);
        EXPECT_FALSE(w().tmrNeustart->isActive());
        // The confirmed greeting still starts reception and supervision.
        EXPECT_TRUE(w().tmrRead->isActive());
        // Asks for more bytes than can come, so that it waits the full 50 ms for a login that must
        // stay out.
        EXPECT_EQ(server.received(100, 50).find("220:"), std::string::npos);
    }
}

TEST_F(ConnectionSequenceTest, NoServerEndsInTheQuestionAndNoKeepsTheProgram) {
    start();
    fillLogin();
    server.stopListening();
    app->sequence().cmdConnect_Click();
    const auto before = std::chrono::steady_clock::now();
    tick();
    // The attempt must not block the window while the network decides.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
    // Reported before the outcome is known, so this text is no proof of a connection.
    EXPECT_EQ(info(), "  Verbindung erfolgreich zu 127.0.0.1");
    tick();
    tick();
    EXPECT_EQ(info(), " Login nicht OK");
    tick();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0],
              QString::fromUtf8("INFO|Keine Verbindung zu FUNKWART, prüfe IP-Adresse "
                                "127.0.0.1\rProgramm beenden?"));
    EXPECT_FALSE(app->ended());
    EXPECT_EQ(state().ConnectStep, 4);
    // Nobody disconnected by hand: nothing is logged, and the client tries again by itself.
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(w().cmdConnect->isEnabled());
    EXPECT_TRUE(w().cmdDisconnect->isEnabled());
    EXPECT_FALSE(w().tmrNeustart->isActive());
    // Answering no leaves the program running with the socket closed, and the retry timer takes
    // over from the sequence's own.
    EXPECT_TRUE(app->sequence().tmrRetry()->isActive());
    EXPECT_FALSE(app->link().socketOpen());
}

TEST_F(ConnectionSequenceTest, YesToTheQuestionEndsTheProgram) {
    start();
    fillLogin();
    server.stopListening();
    app->sequence().cmdConnect_Click();
    dialogs.answerYes = true;
    for (int i = 0; i < 4; ++i) {
        tick();
    }
    EXPECT_TRUE(app->ended());
    EXPECT_TRUE(w().windowClosed());
}

TEST_F(ConnectionSequenceTest, EarlierConfirmationDoesNotMakeADeadServerASuccess) {
    start();
    fillLogin();
    server.stopListening();
    // The sequence must judge this attempt by its own greeting; trusting the old flag would report
    // success with nobody listening.
    state().ServerConfirmed = 1;  // left from an earlier connection
    app->sequence().cmdConnect_Click();
    for (int i = 0; i < 4; ++i) {
        tick();
        EXPECT_NE(info(), "Verbindung zu FUNKWORT hergestellt");
    }
    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_FALSE(w().tmrRead->isActive());
    EXPECT_FALSE(w().tmrOK->isActive());
}

TEST_F(ConnectionSequenceTest, GreetingConfirmsEvenWhenTheLoginAnswerIsNotHundred) {
    start();
    connectStep();
    server.send("100 Gruss\r\n");
    tick();
    server.send("101 Login abgelehnt\r\n");
    tick();
    // The sequence goes by the confirmed greeting, not by the number in the login answer, so it
    // reports success at first.
    EXPECT_EQ(info(), " Login OK");
    tick();
    EXPECT_EQ(info(), "Verbindung zu FUNKWORT hergestellt");
    // The refusal is not swallowed: the receive loop reports it.
    app->receiveLoop().tmrRead_Timer();
    EXPECT_EQ(info(), "Antwort 101 Log  (Fehler)");
    EXPECT_EQ(state().ServerConfirmed, 0);
}

TEST_F(ConnectionSequenceTest, InformationLinesTenPassesAndShortMessageLine) {
    start();
    connectStep();
    std::string greeting = "100 Gruss\r\n";
    // Eleven lines for ten passes: the eleventh and the 111:4 line behind it are left over.
    for (int i = 1; i <= 11; ++i) {
        greeting += "111:3:Zeile " + std::to_string(i) + "\r\n";
    }
    greeting += "111:4:AB\r\n";
    server.send(greeting);
    tick();
    const auto list = entries();
    ASSERT_EQ(list.size(), 11u);  // greeting text and ten information lines
    EXPECT_EQ(list[10], "111:3:Zeile 10");
    EXPECT_EQ(state().MessageLine, "");  // the "111:4:" line came after the tenth pass
}

TEST_F(ConnectionSequenceTest, DisconnectDuringTheSequenceDoesNotStopIt) {
    start();
    connectStep();
    server.send("100 Gruss\r\n");
    tick();
    // The click stops reading and supervision but not the sequence's timer, so the two ticks below
    // still conclude and switch reading on again.
    app->sequence().cmdDisconnect_Click();
    EXPECT_TRUE(w().cmdConnect->isEnabled());
    EXPECT_FALSE(w().cmdDisconnect->isEnabled());
    EXPECT_FALSE(w().tmrRead->isActive());
    EXPECT_FALSE(w().tmrOK->isActive());
    EXPECT_EQ(info(), "  Verbindung manuell beendet. 13.12.2026 08:15:00");
    EXPECT_EQ(w().edEingabe->text(), "");
    EXPECT_EQ(state().SendText, "");
    server.send("100\r\n");
    tick();
    tick();
    EXPECT_EQ(info(), "Verbindung zu FUNKWORT hergestellt");
    EXPECT_TRUE(w().tmrRead->isActive());
    EXPECT_TRUE(w().cmdConnect->isEnabled());
}

TEST_F(ConnectionSequenceTest, AlarmInTheBatchOfTheLoginAnswerSurvives) {
    start();
    state().ZveiFilter = 1;
    connectStep();
    server.send("100 Gruss\r\n");
    tick();
    // Sent in one piece, so the tick that reads the login answer also has the alarm in its hands.
    // It must keep the alarm for the receive loop.
    server.send("100\r\n300:2010-12-13 2 12345 2\r\n");
    tick();
    tick();
    app->receiveLoop().tmrRead_Timer();
    const auto list = entries();
    ASSERT_GE(list.size(), 2u);
    // The code 12345 is listed as 12-345, and the time is the test clock's, not the one in the
    // line. The text of the siren alarm follows as an entry of its own.
    EXPECT_EQ(list[list.size() - 2],
              "SK2: 12-345" + std::string(17, ' ') + "13.12.2026 - 08:15:00");
    EXPECT_EQ(list.back(), "     Sirenenalarm Feuer");
}

TEST_F(ConnectionSequenceTest, BadAddressOrPortIsNotSentToTheNetwork) {
    struct Case {
        const char* ip;
        const char* port;
        const char* infoStart;
    };
    // The broadcast address is well-formed text and passes the parser, but it is no server to
    // connect to, so the sequence has to refuse it itself.
    const Case cases[] = {
        {"999.1.1.1", "9333", "Ungültige Server-IP"},
        {"server", "9333", "Ungültige Server-IP"},
        {"255.255.255.255", "9333", "Ungültige Server-IP"},
        {"127.0.0.1", "0", "Ungültiger Port"},
        {"127.0.0.1", "70000", "Ungültiger Port"},
        {"127.0.0.1", "93.5", "Ungültiger Port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ip + std::string(" ") + c.port);
        start();
        w().edIP->setText(c.ip);
        w().edPort->setText(c.port);
        app->sequence().cmdConnect_Click();
        tick();
        EXPECT_TRUE(w().lblInfo->text().starts_with(w1252(c.infoStart))) << info();
        // The bad entry is reported in the first tick with one question, and the sequence stops
        // there.
        EXPECT_EQ(dialogs.questions.size(), 1u);
        EXPECT_FALSE(w().tmrNeustart->isActive());
        // Passes without a wait if no socket is open; otherwise the server gets 50 ms in which no
        // connection may arrive.
        EXPECT_FALSE(app->link().socketOpen() && server.accept(50));
    }
}

}  // namespace
}  // namespace lw
