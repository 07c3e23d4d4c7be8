#pragma once
// Which sound an alarm plays: the user's WAV file when it can be played, else the built-in one,
// so that a moved or broken file never silences an alarm.
#include <QString>
#include <QUrl>

namespace lw {

inline constexpr const char* kBuiltInSound = "qrc:/sounds/alarm.wav";

struct SoundChoice {
    QUrl source;
    QString problem;  // why the user's file is not used; empty when it is, or none was asked
};

// `file` empty: the built-in sound. Otherwise the file is used when it exists and begins as a
// WAV file does ("RIFF", size, "WAVE"); the contents are not played here.
SoundChoice chooseSound(const QString& file);

}  // namespace lw
