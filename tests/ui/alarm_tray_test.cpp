// The tray's menu, its look per state and its tool tip; the sound a rule asks for, chosen
// without playing it.
#include "ui/alarm_tray.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>

#include "../support/temp_dir.h"
#include "ui/sound_choice.h"

namespace lw {
namespace {

// The entries' texts in menu order; separators are left out, so the comparison covers only what
// can be chosen.
QStringList menuTexts(AlarmTray& tray) {
    QStringList texts;
    for (QAction* action : tray.menu()->actions()) {
        if (!action->isSeparator()) {
            texts << action->text();
        }
    }
    return texts;
}

// Looks an entry up by its present text, so an entry that renames itself must be looked up again.
// Null when no entry has that text.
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
    EXPECT_EQ(menuTexts(tray),
              (QStringList{"Fenster zeigen", "Verlauf…", "Alarmton aus", "Beenden"}));
    // A spy counts only what is emitted after it is made, so each one is set up before its entry
    // is triggered.
    QSignalSpy show(&tray, &AlarmTray::showWindowRequested);
    QSignalSpy history(&tray, &AlarmTray::historyRequested);
    action(tray, "Verlauf…")->trigger();
    EXPECT_EQ(history.count(), 1);
    QSignalSpy sound(&tray, &AlarmTray::soundSwitched);
    QSignalSpy quit(&tray, &AlarmTray::quitRequested);
    action(tray, "Fenster zeigen")->trigger();
    action(tray, "Alarmton aus")->trigger();
    ASSERT_EQ(sound.count(), 1);
    EXPECT_FALSE(sound.at(0).at(0).toBool());
    // Switching the sound off renames the entry, and the signal carries the new state: false on
    // the first trigger, true on the second.
    ASSERT_NE(action(tray, "Alarmton an"), nullptr);
    action(tray, "Alarmton an")->trigger();
    EXPECT_TRUE(sound.at(1).at(0).toBool());
    action(tray, "Beenden")->trigger();
    EXPECT_EQ(show.count(), 1);
    EXPECT_EQ(quit.count(), 1);
}

// Samples one pixel in the lower right of a 64 by 64 rendering, where the state's dot is expected.
QRgb dotColour(const QIcon& icon) {
    return icon.pixmap(64, 64).toImage().pixel(52, 52);
}

// Samples the middle of the top edge, which stays transparent unless an alarm is unseen.
QRgb ringColour(const QIcon& icon) {
    return icon.pixmap(64, 64).toImage().pixel(32, 4);
}

TEST(AlarmTray, LookTellsTheConnectionAndAnUnseenAlarm) {
    // An empty base icon, so the sampled colours can come only from what trayLook paints over it.
    const QIcon base;
    // One colour channel is enough to tell each state: green 170 when connected, red 240 while
    // connecting, red 200 when disconnected.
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

TEST(SoundChoice, UsersFileWhenItIsAWavFileElseTheBuiltInSound) {
    test::TempDir dir;
    // The length is given because the header contains zero bytes; without it the string would end
    // after five characters instead of 16.
    std::ofstream(dir.file("gut.wav"), std::ios::binary)
        << std::string("RIFF\x24\0\0\0WAVEfmt ", 16);
    std::ofstream(dir.file("kaputt.wav"), std::ios::binary) << "ID3 kein WAV";
    // Starts correctly but ends before the WAVE mark, so a check of the first four bytes alone
    // would not be enough to reject it.
    std::ofstream(dir.file("kurz.wav"), std::ios::binary) << "RIFF";
    std::filesystem::create_directory(dir.file("ordner.wav"));
    // Opening it would hold up the alarm until someone writes to it.
    ASSERT_EQ(::mkfifo(dir.file("fifo.wav").c_str(), 0600), 0);
    // One file name with the expected outcome: whether the built-in sound is chosen, and the exact
    // message. The message is empty both for a usable file and when no file is set, since choosing
    // none is not a problem.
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
        // An empty name stays an empty string; joined to the folder it would name the folder
        // itself and test a different case.
        const QString file = *c.file ? QString::fromStdString(dir.file(c.file)) : QString();
        const SoundChoice choice = chooseSound(file);
        // Compares two truth values, so a row fails both when the fallback is missing and when it
        // is taken needlessly.
        EXPECT_EQ(choice.source.toString() == kBuiltInSound, c.builtIn)
            << choice.source.toString().toStdString();
        EXPECT_EQ(choice.problem.toStdString(), c.problem);
    }
    // The built-in sound is carried inside the program.
    QFile builtIn(":/sounds/alarm.wav");
    // A path starting with ":/" is read from Qt's resources, so this fails if the sound was not
    // built into the test program.
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    EXPECT_TRUE(builtIn.read(4) == "RIFF");
}

}  // namespace
}  // namespace lw
