// The lines on the command socket: what a caller sends is read strictly, what the program
// answers comes back unchanged, and nothing read from the socket can steer a terminal.
#include <gtest/gtest.h>

#include "control/control_protocol.h"

namespace lw {
namespace {

// Each request is turned into its line by requestLine and read back by parseRequest, so the two
// are held to the same key names and the same escaping. A caller name with umlauts has to come
// back byte for byte.
TEST(ControlProtocol, RequestsGoThroughTheirLineUnchanged) {
    const ControlRequest requests[] = {
        {ControlVerb::Status, "", "anna (Kommandozeile)"},
        {ControlVerb::Acknowledge, "alle", "anna (Kommandozeile)"},
        {ControlVerb::Acknowledge, "0193c1f2-7a3b-7c4d-9e8f-0123456789ab", "Jörg Müller"},
        {ControlVerb::Probe, "", "wache1 (Kommandozeile)"},
    };
    for (const ControlRequest& sent : requests) {
        SCOPED_TRACE(verbName(sent.verb) + std::string(" ") + sent.target);
        const std::string line = requestLine(sent);
        // The first LF found must also be the last character, so no LF can stand inside the
        // request, where it would cut the line in two for a reader that splits at LF.
        ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line, LF ended";
        // parseRequest gets the line without its LF. The view points into line, which therefore
        // has to outlive the call.
        const Result<ControlRequest> read =
            parseRequest(std::string_view(line).substr(0, line.size() - 1));
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read->verb, sent.verb);
        EXPECT_EQ(read->target, sent.target);
        EXPECT_EQ(read->who, sent.who);
    }
    // The round trip alone would still pass if writer and reader changed a key together. This pins
    // the exact bytes, with the keys in alphabetical order and the target under "ziel".
    EXPECT_EQ(requestLine({ControlVerb::Acknowledge, "alle", "anna"}),
              "{\"befehl\":\"quittieren\",\"version\":1,\"wer\":\"anna\",\"ziel\":\"alle\"}\n");
}

TEST(ControlProtocol, RefusesRequestsItCannotTrust) {
    struct Case {
        const char* name;
        std::string line;
        std::string reason;
    };
    // The reasons are compared as whole strings, so a change of wording in the parser has to be
    // made here as well. A missing value, one of the wrong type and one with forbidden characters
    // share one reason per key.
    const std::string notObject = "Anfrage ist kein JSON-Objekt";
    const std::string version = "Anfrage ohne passende Version (erwartet: 1)";
    const std::string who = "\"wer\" fehlt oder ist ungültig";
    const std::string target = "\"ziel\" fehlt oder ist ungültig (Alarm-ID oder \"alle\")";
    const std::string unknown = "unbekannter Befehl";
    const Case cases[] = {
        {"empty", "", notObject},
        {"garbage", "\x01\xff status", notObject},
        {"array", "[\"status\"]", notObject},
        {"string", "\"status\"", notObject},
        {"cut off", "{\"version\":1,\"befehl\":\"sta", notObject},
        {"NUL inside", std::string("{\"version\":1,\0\"befehl\":\"status\"}", 32), notObject},
        {"no version", R"({"befehl":"status","wer":"a"})", version},
        {"version 2", R"({"version":2,"befehl":"status","wer":"a"})", version},
        {"version as text", R"({"version":"1","befehl":"status","wer":"a"})", version},
        {"no command", R"({"version":1,"wer":"a"})", unknown},
        {"unknown command", R"({"version":1,"befehl":"beenden","wer":"a"})", unknown},
        {"command in capitals", R"({"version":1,"befehl":"STATUS","wer":"a"})", unknown},
        {"command as number", R"({"version":1,"befehl":1,"wer":"a"})", unknown},
        {"no caller", R"({"version":1,"befehl":"status"})", who},
        {"blank caller", R"({"version":1,"befehl":"status","wer":"  "})", who},
        {"caller as number", R"({"version":1,"befehl":"status","wer":7})", who},
        {"caller with a line break", R"({"version":1,"befehl":"status","wer":"a\nb"})", who},
        {"caller with an escape", R"({"version":1,"befehl":"status","wer":"a\u001b[2J"})", who},
        {"caller with U+2028", R"({"version":1,"befehl":"status","wer":"a\u2028b"})", who},
        {"caller too long",
         R"({"version":1,"befehl":"status","wer":")" + std::string(201, 'x') + "\"}", who},
        {"acknowledge without target", R"({"version":1,"befehl":"quittieren","wer":"a"})", target},
        {"empty target", R"({"version":1,"befehl":"quittieren","wer":"a","ziel":""})", target},
        {"target with a space", R"({"version":1,"befehl":"quittieren","wer":"a","ziel":"a b"})",
         target},
        {"target with a quote",
         R"({"version":1,"befehl":"quittieren","wer":"a","ziel":"x' OR '1'='1"})", target},
        {"target as a path", R"({"version":1,"befehl":"quittieren","wer":"a","ziel":"../x"})",
         target},
        {"target too long",
         R"({"version":1,"befehl":"quittieren","wer":"a","ziel":")" + std::string(65, 'a') + "\"}",
         target},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<ControlRequest> read = parseRequest(c.line);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.reason);
    }
    // Keys it does not know are left for later versions; a target is read only where used.
    const Result<ControlRequest> extra =
        parseRequest(R"({"version":1,"befehl":"status","wer":"a","ziel":"?","neu":true})");
    ASSERT_TRUE(extra.ok());
    // The "?" sent as target is not handed on: for a status request the field stays empty.
    EXPECT_EQ(extra->target, "");
}

TEST(ControlProtocol, AnswersKeepCodeAndText) {
    // The first text contains a line break, which must travel escaped for the answer to remain one
    // line. An empty text is valid, while an answer without the text key is refused below.
    const ControlAnswer answers[] = {
        {kControlDone, "Verbindung: verbunden\nInfozeile: Test 12345  (OK)"},
        {kControlRefused, "unbekannte Alarm-ID"},
        {kControlUnavailable, ""},
        {125, "\"zitiert\" \\ und Ümlaute"},
    };
    for (const ControlAnswer& sent : answers) {
        SCOPED_TRACE(sent.text);
        const std::string line = answerLine(sent);
        ASSERT_EQ(line.find('\n'), line.size() - 1);
        const Result<ControlAnswer> read =
            parseAnswer(std::string_view(line).substr(0, line.size() - 1));
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read->code, sent.code);
        EXPECT_EQ(read->text, sent.text);
    }
    // The code must be a whole number in range: 125 passes above, while 126, -1, 1.5 and the
    // string "0" are refused here.
    for (const std::string bad :
         {"", "{}", R"({"version":1,"text":"x"})", R"({"version":1,"code":-1,"text":"x"})",
          R"({"version":1,"code":126,"text":"x"})", R"({"version":1,"code":1.5,"text":"x"})",
          R"({"version":1,"code":"0","text":"x"})", R"({"version":1,"code":0})",
          R"({"version":2,"code":0,"text":"x"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseAnswer(bad).ok());
    }
}

TEST(ControlProtocol, PrintableTextDefusesTerminalControls) {
    // Line feed and tab are kept. The second UTF-8 byte of Ä is 0x84, which taken alone would look
    // like an 8-bit control, so bytes can't be judged one at a time.
    EXPECT_EQ(printableText("Zeile 1\nZeile 2\tÄnderung"), "Zeile 1\nZeile 2\tÄnderung");
    // Each control character becomes one question mark and the rest of its sequence stays as plain
    // text: ESC, BEL, ESC and CR give four marks.
    EXPECT_EQ(printableText("\x1b]0;Titel\x07\x1b[2J\r"), "?]0;Titel??[2J?");
    // The two bytes C2 9B encode the single character U+009B, hence one mark. The literal is split
    // because \x would otherwise take the digits 31 into the escape.
    EXPECT_EQ(printableText("\xc2\x9b"
                            "31m"),
              "?31m")
        << "the 8-bit CSI too";
}

}  // namespace
}  // namespace lw
