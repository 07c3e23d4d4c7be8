// The tray's menu, its look per state and its tool tip, the tray found when it comes and
// dropped when it goes; the sound a rule asks for, chosen without playing it. The self-test's
// real checks on a machine without sound device and tray.
#include "ui/alarm_tray.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <filesystem>
#include <fstream>

#include "../support/temp_dir.h"
#include "alerting/self_test.h"
#include "alerting/self_test_checks.h"
#include "ui/sound_choice.h"
#include "ui/sound_device.h"

namespace lw {
namespace {

// Separators are left out, so the result holds just the entries a user can pick, in menu order.
// Tests can compare it with a plain list or count it (six entries) wherever the separators stand.
QStringList menuTexts(AlarmTray& tray) {
    QStringList texts;
    for (QAction* action : tray.menu()->actions()) {
        if (!action->isSeparator()) {
            texts << action->text();
        }
    }
    return texts;
}

// The text is the key and must match exactly, down to the "…" character. An entry that changes its
// label has to be looked up again under the new one; nullptr means that no entry bears the text at
// this moment.
QAction* action(AlarmTray& tray, const QString& text) {
    for (QAction* a : tray.menu()->actions()) {
        if (a->text() == text) {
            return a;
        }
    }
    return nullptr;
}

TEST(AlarmTray, MenuShowsTheWindowSwitchesTheSoundAndQuits) {
    AlarmTray tray{QIcon()};
    EXPECT_EQ(menuTexts(tray), (QStringList{"Fenster zeigen", "Verlauf…", "Alle quittieren",
                                            "Probealarm", "Alarmton aus", "Beenden"}));
    // A spy counts only what is emitted after it was made, so each one is set up before its entry
    // is triggered.
    QSignalSpy show(&tray, &AlarmTray::showWindowRequested);
    QSignalSpy history(&tray, &AlarmTray::historyRequested);
    action(tray, "Verlauf…")->trigger();
    EXPECT_EQ(history.count(), 1);
    QSignalSpy sound(&tray, &AlarmTray::soundSwitched);
    QSignalSpy quit(&tray, &AlarmTray::quitRequested);
    action(tray, "Fenster zeigen")->trigger();
    action(tray, "Alarmton aus")->trigger();
    // The sound entry is named after what a click will do, and the signal carries the state after
    // the click: "Alarmton aus" sends false and turns the label into "Alarmton an", which then
    // sends true. The count is asserted because at(0) needs an entry.
    ASSERT_EQ(sound.count(), 1);
    EXPECT_FALSE(sound.at(0).at(0).toBool());
    ASSERT_NE(action(tray, "Alarmton an"), nullptr);
    action(tray, "Alarmton an")->trigger();
    EXPECT_TRUE(sound.at(1).at(0).toBool());
    action(tray, "Beenden")->trigger();
    EXPECT_EQ(show.count(), 1);
    EXPECT_EQ(quit.count(), 1);
}

// Samples one pixel in the lower right of a 64 by 64 rendering, counted from the top left, where
// the connection's dot is painted. Moving or shrinking the dot in trayLook means moving this point
// too.
QRgb dotColour(const QIcon& icon) {
    return icon.pixmap(64, 64).toImage().pixel(52, 52);
}

// Samples the middle of the upper edge, four pixels down, where the ring for an unseen alarm
// passes. Without a ring this point stays transparent if the base icon is empty.
QRgb ringColour(const QIcon& icon) {
    return icon.pixmap(64, 64).toImage().pixel(32, 4);
}

// The empty base icon leaves nothing but the marks to be painted, so alpha 0 proves that a mark is
// absent. One channel is enough to tell the dots apart: green 170 when connected, red 240 while
// connecting, red 200 when disconnected.
TEST(AlarmTray, LookTellsTheConnectionAndAnUnseenAlarm) {
    const QIcon base;
    EXPECT_EQ(qGreen(dotColour(trayLook(base, LinkState::Connected, false))), 170);
    EXPECT_EQ(qRed(dotColour(trayLook(base, LinkState::Connecting, false))), 240);
    EXPECT_EQ(qRed(dotColour(trayLook(base, LinkState::Disconnected, false))), 200);
    EXPECT_EQ(qAlpha(ringColour(trayLook(base, LinkState::Connected, false))), 0);
    EXPECT_EQ(qRed(ringColour(trayLook(base, LinkState::Connected, true))), 220);
}

TEST(AlarmTray, ToolTipNamesTheStateAndTheLastAlarm) {
    AlarmTray tray{QIcon()};
    tray.setLinkState(LinkState::Connected);
    tray.setLastAlarm("SK1: 12-345 14.12.2026 - 08:15:00 FF Musterstadt");
    EXPECT_EQ(tray.toolTip(),
              "Leitwerk Telnet-Client\nVerbunden mit FUNKWART\nLetzter Alarm: "
              "SK1: 12-345 14.12.2026 - 08:15:00 FF Musterstadt");
}

TEST(AlarmTray, MarksForSoundOffWarningsAndTheBlink) {
    const QIcon base;
    const auto pixel = [](const QIcon& icon, int x, int y) {
        return icon.pixmap(64, 64).toImage().pixel(x, y);
    };
    const QIcon plain = trayLook(base, LinkState::Connected, false);
    // The braces fill the marks by position: sound off, warnings, blink lit. Each picture sets
    // just one of them, so a wrong pixel points to one mark.
    const QIcon soundOff = trayLook(base, LinkState::Connected, false, {true, false, false});
    const QIcon warning = trayLook(base, LinkState::Connected, false, {false, true, false});
    const QIcon lit = trayLook(base, LinkState::Connected, false, {false, false, true});
    // The speaker's tile bottom left, its red cross through the middle.
    EXPECT_EQ(qAlpha(pixel(plain, 13, 51)), 0);
    EXPECT_EQ(qRed(pixel(soundOff, 13, 51)), 220);
    EXPECT_EQ(qAlpha(pixel(soundOff, 4, 60)), 255) << "the tile";
    // The orange disc top right.
    EXPECT_EQ(qAlpha(pixel(plain, 45, 13)), 0);
    EXPECT_EQ(QColor(pixel(warning, 45, 13)), QColor(255, 140, 0));
    // The lit look: a yellow ground; the dot stays.
    EXPECT_EQ(QColor(pixel(lit, 32, 32)), QColor(255, 220, 0));
    EXPECT_EQ(qGreen(dotColour(lit)), 170);
    EXPECT_EQ(qAlpha(pixel(plain, 32, 32)), 0);
}

// No link state and no alarm are set here, so the tool tip shows the starting state, disconnected,
// and has no line for a last alarm. Sound off comes before the warnings, and each warning gets its
// own line with "Selbsttest: " in front, in the order given.
TEST(AlarmTray, ToolTipSaysSoundOffAndTheSelfTestsWarnings) {
    AlarmTray tray{QIcon()};
    tray.setSoundOn(false);
    tray.setWarnings({"kein Tonausgabegerät gefunden, der Alarmton kann nicht erklingen",
                      "Alarmton ist ausgeschaltet"});
    EXPECT_EQ(tray.toolTip(),
              "Leitwerk Telnet-Client\nKeine Verbindung zu FUNKWART\nAlarmton aus\n"
              "Selbsttest: kein Tonausgabegerät gefunden, der Alarmton kann nicht erklingen\n"
              "Selbsttest: Alarmton ist ausgeschaltet");
    EXPECT_EQ(tray.icon().pixmap(64, 64).toImage().pixel(13, 51),
              trayLook(QIcon(), LinkState::Disconnected, false, {true, true, false})
                  .pixmap(64, 64)
                  .toImage()
                  .pixel(13, 51));
}

TEST(AlarmTray, OpenAlarmsBlinkOfferAcknowledgingAndLeadTheToolTip) {
    AlarmTray tray{QIcon()};
    QAction* acknowledge = action(tray, "Alle quittieren");
    ASSERT_NE(acknowledge, nullptr);
    EXPECT_FALSE(acknowledge->isEnabled());
    EXPECT_FALSE(tray.blinking());

    tray.setOpenAlarms(3);
    EXPECT_TRUE(tray.blinking());
    EXPECT_TRUE(acknowledge->isEnabled());
    EXPECT_TRUE(tray.toolTip().startsWith("3 offene Alarme\nLeitwerk Telnet-Client"));
    // Reads the tray's present icon anew on each call, at the centre, which is transparent unless
    // the blink is lit. fromRgba keeps the alpha value; the QColor constructor taking a QRgb would
    // make it 255, and the checks for alpha 0 could not hold.
    const auto ground = [&tray] {
        return QColor::fromRgba(tray.icon().pixmap(64, 64).toImage().pixel(32, 32));
    };
    // The test makes the ticks itself and runs no event loop in between, so no timer can add one:
    // the first tick lights the icon, the second darkens it.
    tray.blink();
    EXPECT_EQ(ground(), QColor(255, 220, 0));
    tray.blink();
    EXPECT_EQ(ground().alpha(), 0);
    tray.blink();
    tray.setOpenAlarms(1);
    EXPECT_TRUE(tray.toolTip().startsWith("1 offener Alarm\n"));

    QSignalSpy acknowledged(&tray, &AlarmTray::acknowledgeAllRequested);
    QSignalSpy probe(&tray, &AlarmTray::probeRequested);
    acknowledge->trigger();
    action(tray, "Probealarm")->trigger();
    EXPECT_EQ(acknowledged.count(), 1);
    EXPECT_EQ(probe.count(), 1);

    // All acknowledged: still, in the plain look, whatever phase the blink was in.
    tray.setOpenAlarms(0);
    EXPECT_FALSE(tray.blinking());
    EXPECT_FALSE(acknowledge->isEnabled());
    EXPECT_EQ(ground().alpha(), 0);
    EXPECT_TRUE(tray.toolTip().startsWith("Leitwerk Telnet-Client"));
    tray.blink();
    EXPECT_EQ(ground().alpha(), 0) << "a late tick does not light it";
}

TEST(AlarmTray, IconIsMadeWhenATrayComesAndDroppedWhenItGoes) {
    bool available = false;
    // The tray asks this function whether a tray is there. It captures the flag by reference, so
    // the test makes a tray come or go by changing the flag and then calling lookForTray.
    AlarmTray tray{QIcon(), [&available] { return available; }};
    tray.setTimerDivisor(60);
    EXPECT_FALSE(tray.trayFound());
    // Both are set while there is no icon yet. The tray has to keep them, as the icon made later
    // must show them at once.
    tray.setLinkState(LinkState::Connected);
    tray.setSoundOn(false);

    available = true;
    tray.lookForTray();
    ASSERT_TRUE(tray.trayFound());
    // Made with what the tray shows by now, and its menu.
    EXPECT_EQ(tray.trayIcon()->toolTip(), tray.toolTip());
    EXPECT_EQ(tray.trayIcon()->contextMenu(), tray.menu());
    EXPECT_EQ(tray.trayIcon()->icon().pixmap(64, 64).toImage().pixel(13, 51),
              tray.icon().pixmap(64, 64).toImage().pixel(13, 51));
    QSystemTrayIcon* first = tray.trayIcon();
    tray.lookForTray();
    EXPECT_EQ(tray.trayIcon(), first) << "one icon while the tray stays";

    available = false;
    tray.lookForTray();
    EXPECT_FALSE(tray.trayFound());
    ASSERT_NE(tray.menu(), nullptr);
    EXPECT_EQ(menuTexts(tray).size(), 6) << "the menu stays for the next tray";

    available = true;
    tray.lookForTray();
    ASSERT_TRUE(tray.trayFound());
    // With an icon in place, changes must reach it directly, without another lookForTray.
    tray.setLastAlarm("SK1: 12-345");
    tray.setWarnings({"Alarmton ist ausgeschaltet"});
    EXPECT_EQ(tray.trayIcon()->toolTip(), tray.toolTip());
}

// On this machine there is neither sound device nor tray: the real checks say so; a device and
// a tray that come (here given by the test) take the warnings back.
TEST(SelfTestOnThisMachine, SaysWhatIsMissingAndWhenItHasCome) {
    if (soundDeviceFound()) {
        GTEST_SKIP() << "this machine has a sound device";
    }
    // By the header's columns this is one rule of art zvei with muster 12345 and a 1 under ton;
    // text, hinweis, vorne and befehl stay empty. The sound device check is given these rules.
    const AlarmRules rules =
        readAlarmRules("art;muster;text;ton;hinweis;vorne;befehl\nzvei;12345;;1;;;\n", "").rules;
    AlarmTray realTray{QIcon()};
    ASSERT_FALSE(realTray.trayFound()) << "offscreen has no tray";

    bool deviceCame = false;
    bool trayCame = false;
    AlarmTray tray{QIcon(), [&trayCame] { return trayCame; }};
    SelfTest test;
    // The checks read the flags and the trays afresh on each run, not when they are added. That
    // lets the same SelfTest first report a warning and later take it back.
    test.addCheck([&] { return soundDeviceWarnings(rules, deviceCame || soundDeviceFound()); });
    test.addCheck([&] { return trayWarnings(tray.trayFound() || realTray.trayFound()); });
    std::vector<std::string> lines;
    test.addSink([&lines](const std::string& line) { lines.push_back(line); });
    // Receives the warnings that hold now, not just the new ones, and replaces the tray's list
    // with them. Once all are settled the list is empty and the tool tip loses its "Selbsttest"
    // lines.
    test.setChanged([&tray](const std::vector<std::string>& now) {
        QStringList texts;
        for (const std::string& w : now) {
            texts << QString::fromStdString(w);
        }
        tray.setWarnings(texts);
    });
    test.run();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Selbsttest: kein Tonausgabegerät gefunden, der Alarmton kann nicht "
                         "erklingen",
                         "Selbsttest: kein Infobereich (Tray), das Symbol fehlt"}));
    EXPECT_TRUE(tray.toolTip().contains("Selbsttest: kein Infobereich (Tray), das Symbol fehlt"));

    lines.clear();
    deviceCame = true;
    trayCame = true;
    // Must come before the run: trayFound() follows the flag only after the tray has looked again.
    tray.lookForTray();
    test.run();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Selbsttest behoben: kein Tonausgabegerät gefunden, der Alarmton kann "
                         "nicht erklingen",
                         "Selbsttest behoben: kein Infobereich (Tray), das Symbol fehlt"}));
    EXPECT_FALSE(tray.toolTip().contains("Selbsttest"));
}

TEST(SoundChoice, UsersFileWhenItIsAWavFileElseTheBuiltInSound) {
    test::TempDir dir;
    // The length is given because the header contains zero bytes: 4 for RIFF, 4 for the size, 4
    // for WAVE and 4 for "fmt " make 16. Without it the string would end at the first zero, after
    // 5 bytes. No sound data follows, so the choice rests on the header alone.
    std::ofstream(dir.file("gut.wav"), std::ios::binary)
        << std::string("RIFF\x24\0\0\0WAVEfmt ", 16);
    std::ofstream(dir.file("kaputt.wav"), std::ios::binary) << "ID3 kein WAV";
    std::ofstream(dir.file("kurz.wav"), std::ios::binary) << "RIFF";
    std::filesystem::create_directory(dir.file("ordner.wav"));
    // Opening it would hold up the alarm until someone writes to it.
    ASSERT_EQ(::mkfifo(dir.file("fifo.wav").c_str(), 0600), 0);
    // An empty problem means that nothing is to be reported. The first case has neither file nor
    // problem: using the built-in sound because none was named is no error.
    struct Case {
        const char* file;
        bool builtIn;
        const char* problem;
    };
    const Case cases[] = {
        {"", true, ""},
        {"gut.wav", false, ""},
        {"fehlt.wav", true, "Tondatei fehlt.wav fehlt - es erklingt der eingebaute Alarmton"},
        {"kaputt.wav", true,
         "Tondatei kaputt.wav ist keine WAV-Datei - es erklingt der eingebaute Alarmton"},
        {"kurz.wav", true,
         "Tondatei kurz.wav ist keine WAV-Datei - es erklingt der eingebaute Alarmton"},
        {"ordner.wav", true,
         "Tondatei ordner.wav ist keine normale Datei und wird nicht verwendet - es erklingt der "
         "eingebaute Alarmton"},
        {"fifo.wav", true,
         "Tondatei fifo.wav ist keine normale Datei und wird nicht verwendet - es erklingt der "
         "eingebaute Alarmton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // dir.file("") would name the folder itself and test the wrong case, so an empty name
        // becomes an empty QString.
        const QString file = *c.file ? QString::fromStdString(dir.file(c.file)) : QString();
        const SoundChoice choice = chooseSound(file);
        EXPECT_EQ(choice.source.toString() == kBuiltInSound, c.builtIn)
            << choice.source.toString().toStdString();
        // The full path goes in, but the message names the file alone.
        EXPECT_EQ(choice.problem.toStdString(), c.problem);
    }
    // The built-in sound is carried inside the program.
    QFile builtIn(":/sounds/alarm.wav");
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    EXPECT_TRUE(builtIn.read(4) == "RIFF");
}

}  // namespace
}  // namespace lw
