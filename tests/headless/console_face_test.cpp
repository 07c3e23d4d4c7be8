// The face without a window on the model of the controls: output lines to one stream per
// receive, the info line and the boxes to the other at once, questions answered No.
#include "headless/console_face.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "../support/temp_dir.h"

namespace lw {
namespace {

// A stream the test can read back: a file, read by its name.
class Captured {
  public:
    Captured() : m_file(std::fopen(m_dir.file("stream").c_str(), "wb")) {}
    ~Captured() { std::fclose(m_file); }
    std::FILE* file() { return m_file; }
    std::string text() const { return test::readFile(m_dir.file("stream")); }

  private:
    test::TempDir m_dir;
    std::FILE* m_file;
};

class ConsoleFaceTest : public ::testing::Test {
  protected:
    FixedClock clock{{"14.12.2026", "08:15:00"}};
    Captured out, err;
    ControlModel controls;
    std::unique_ptr<ConsoleFace> face =
        std::make_unique<ConsoleFace>(clock, out.file(), err.file());

    ConsoleFaceTest() { face->attach(controls); }

    // The writers are beside the event thread: what was handed over is out after a moment.
    void written() { ASSERT_TRUE(face->waitWritten(std::chrono::seconds(5))); }
};

TEST_F(ConsoleFaceTest, LinesOfOneReceiveGoOutTogetherOnceTheLoopTurns) {
    controls.lbA1->addEntry("SK2: 23-456                 14.12.2026 - 08:15:00");
    controls.lbA1->addEntry("     Sirenenalarm Feuer");
    written();
    EXPECT_EQ(out.text(), "") << "written in the middle of a receive";
    QCoreApplication::processEvents();
    written();
    EXPECT_EQ(out.text(),
              "SK2: 23-456                 14.12.2026 - 08:15:00\n     Sirenenalarm Feuer\n");
    controls.lbA1->addEntry("     mit Weckton \xFC");
    QCoreApplication::processEvents();
    written();
    EXPECT_EQ(out.text(),
              "SK2: 23-456                 14.12.2026 - 08:15:00\n     Sirenenalarm Feuer\n"
              "     mit Weckton ü\n");
    EXPECT_EQ(err.text(), "");
}

// The closing line comes just before the loop ends: the end of the face still writes it.
TEST_F(ConsoleFaceTest, LinesHeldAtTheEndAreWrittenByTheEnd) {
    controls.lbA1->addEntry("  Programm manuell beendet.   14.12.2026 08:15:00");
    face.reset();
    EXPECT_EQ(out.text(), "  Programm manuell beendet.   14.12.2026 08:15:00\n");
}

TEST_F(ConsoleFaceTest, InfoLineAndBoxesGoToTheErrorStreamAtOnce) {
    controls.lblInfo->setText("Warten - Verbindungsversuch zu Server 127.0.0.1");
    clock.set({"14.12.2026", "08:15:01"});
    controls.lblInfo->setText("Verbindung zu FUNKWART OK");
    controls.lblInfo->setText("Verbindung zu FUNKWART OK");  // unchanged: nothing new
    face->dialogs().showError("Fehler");
    const bool yes = face->dialogs().askYesNo(
        "INFO", "Keine Verbindung zu FUNKWART, prüfe IP-Adresse 10.0.0.1\rProgramm beenden?");
    EXPECT_FALSE(yes) << "nobody is there to say Yes";
    written();
    EXPECT_EQ(err.text(),
              "14.12.2026 08:15:00 Warten - Verbindungsversuch zu Server 127.0.0.1\n"
              "14.12.2026 08:15:01 Verbindung zu FUNKWART OK\n"
              "14.12.2026 08:15:01 Fehler: Fehler\n"
              "14.12.2026 08:15:01 Frage INFO: Keine Verbindung zu FUNKWART, prüfe IP-Adresse "
              "10.0.0.1 Programm beenden? - ohne Fenster beantwortet: Nein\n");
    QCoreApplication::processEvents();
    written();
    EXPECT_EQ(out.text(), "");
}

// Qt's own warnings, from any thread, go the same way, one line each.
TEST_F(ConsoleFaceTest, QtMessagesGoThroughTheErrorWriter) {
    face->takeQtMessages();
    qWarning("Warnung vom Ereignis-Thread\nzweite Zeile");
    std::thread([] { qWarning("Warnung von nebenan"); }).join();
    written();
    const std::string text = err.text();
    EXPECT_NE(text.find("Warnung vom Ereignis-Thread zweite Zeile\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Warnung von nebenan\n"), std::string::npos) << text;
    face.reset();
    qWarning("nach dem Ende");  // back to Qt's own handler
    EXPECT_EQ(err.text().find("nach dem Ende"), std::string::npos);
}

// Standard error as the journal's stream: the same lines, each with its priority in front.
TEST_F(ConsoleFaceTest, OnTheJournalEachLineCarriesItsPriority) {
    face = std::make_unique<ConsoleFace>(clock, out.file(), err.file(), nullptr, true);
    face->attach(controls);
    face->takeQtMessages();
    controls.lblInfo->setText("Verbindung zu FUNKWART OK");
    controls.lblInfo->setText("Verbindung nicht m\xF6glich");
    face->dialogs().showError("AW.dat kann nicht geschrieben werden");
    face->dialogs().askYesNo("INFO", "Programm beenden?");
    qWarning("Qt-Warnung");
    qCritical("Qt-Fehler");
    qInfo("Qt-Hinweis");
    controls.lbA1->addEntry("SK2: 23-456");
    QCoreApplication::processEvents();
    written();
    EXPECT_EQ(err.text(),
              "<6>14.12.2026 08:15:00 Verbindung zu FUNKWART OK\n"
              "<4>14.12.2026 08:15:00 Verbindung nicht möglich\n"
              "<3>14.12.2026 08:15:00 Fehler: AW.dat kann nicht geschrieben werden\n"
              "<4>14.12.2026 08:15:00 Frage INFO: Programm beenden? - ohne Fenster beantwortet: "
              "Nein\n"
              "<4>Qt-Warnung\n"
              "<3>Qt-Fehler\n"
              "<6>Qt-Hinweis\n");
    EXPECT_EQ(out.text(), "SK2: 23-456\n") << "standard output is the alarms' own stream";
}

}  // namespace
}  // namespace lw
