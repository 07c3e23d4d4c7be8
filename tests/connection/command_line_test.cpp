/*
 * Types commands into the real input field and checks the bytes that reach the test server. A test
 * logs in, clears the field, types, presses Return and compares what came after the handshake. The
 * server's record grows over the whole test, so later checks repeat the earlier commands.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "../support/client_fixture.h"

namespace lw {
namespace {

// Typed into the real field: the widget and the model must agree on what Return sends.
class CommandLineTest : public test::ClientFixture {
  protected:
    CommandLineTest() { face = Face::Window; }

    // The bytes of "210" and of the login line, each with its CR LF; they precede the first
    // command.
    static constexpr std::size_t kHandshakeBytes = 5 + 22;

    // The character travels as the event's text with an unknown key code, so letters such as ü
    // need no key of their own.
    void type(const QString& keys) {
        win().edEingabe->setFocus();
        for (const QChar c : keys) {
            QTest::sendKeyEvent(QTest::Click, win().edEingabe, Qt::Key_unknown, QString(c), {});
        }
    }
    void pressReturn() { QTest::keyClick(win().edEingabe, Qt::Key_Return); }
    // The count covers everything since the handshake, not just the last command.
    std::string sentAfterHandshake(std::size_t bytes) {
        return server.received(kHandshakeBytes + bytes, 500).substr(kHandshakeBytes);
    }
};

TEST_F(CommandLineTest, ReturnSendsWhatTheFieldShows) {
    start();
    connectAndLogin();
    w().edEingabe->setText("");
    type("abc");
    pressReturn();
    EXPECT_EQ(sentAfterHandshake(5), "abc\r\n");
    EXPECT_EQ(w().edEingabe->text(), "");
    EXPECT_EQ(state().SendText, "");

    type("ab");
    QTest::keyClick(win().edEingabe, Qt::Key_Backspace);
    type(QString::fromUtf8("cü"));
    pressReturn();
    // The ü leaves as the single byte FC, not as two bytes of UTF-8.
    EXPECT_EQ(sentAfterHandshake(5 + 6), "abc\r\nac\xFC\r\n");

    pressReturn();  // an empty command is CR LF alone
    EXPECT_EQ(sentAfterHandshake(5 + 6 + 2), "abc\r\nac\xFC\r\n\r\n");
}

TEST_F(CommandLineTest, ReturnOnThePromptSendsNothing) {
    start();
    connectAndLogin();
    const QString prompt = win().edEingabe->text();
    ASSERT_EQ(prompt, QString::fromUtf8("Eingabe mit Return abschließen"));
    pressReturn();
    EXPECT_EQ(win().edEingabe->text(), prompt);
    // The next command is the first thing the server gets after the handshake.
    w().edEingabe->setText("");
    type("x");
    pressReturn();
    EXPECT_EQ(sentAfterHandshake(3), "x\r\n");
}

TEST_F(CommandLineTest, TypingAfterTheTestSendsOnlyTheTypedText) {
    start();
    connectAndLogin();
    w().edEingabe->setText("");
    // One call short of the test, so the next supervision call sends it.
    state().SupervisionTicks = 598;
    app->supervision().tmrOK_Timer();  // sends "202"
    type("x");
    pressReturn();
    // The supervision's text must not remain in the field, or the x would be added to it.
    EXPECT_EQ(sentAfterHandshake(5 + 3), "202\r\nx\r\n");
}

TEST_F(CommandLineTest, WithoutConnectionTheCommandIsKept) {
    start();
    w().edEingabe->setText("");
    type("status");
    pressReturn();
    // Kept so that the user can send it again once connected.
    EXPECT_EQ(w().edEingabe->text(), "status");
    EXPECT_EQ(info(), "Keine Verbindung - Befehl nicht gesendet");
}

}  // namespace
}  // namespace lw
