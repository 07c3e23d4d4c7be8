/*
 * Plays sounds through a single QSoundEffect that is created on the first start and then reused.
 * play() lets chooseSound() pick the source, and start() loads and plays it; if the effect reports
 * an error, its status signal calls start() again with the built-in sound. Problem texts pass
 * through reportOnce(), which remembers their keys as long as the player lives.
 */
#include "ui/sound_player.h"

#include <QSoundEffect>
#include <QUrl>

#include "ui/sound_choice.h"

namespace lw {

SoundPlayer::SoundPlayer(Report report) : m_report(std::move(report)) {}

// Defined here because std::unique_ptr needs the complete QSoundEffect type to delete it, and the
// header only declares that class.
SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::play(const QString& file) {
    if (!m_enabled) {
        return;
    }
    const SoundChoice choice = chooseSound(file);
    if (!choice.problem.isEmpty()) {
        reportOnce(file, choice.problem);
    }
    start(choice.source);
}

void SoundPlayer::start(const QUrl& source) {
    if (!m_effect) {
        m_effect = std::make_unique<QSoundEffect>();
        // A file that looked like WAV but cannot be decoded: the built-in sound instead.
        connect(m_effect.get(), &QSoundEffect::statusChanged, this, [this] {
            const QUrl builtIn(QString::fromLatin1(kBuiltInSound));
            // The comparison of sources ends the fallback: if the built-in sound fails too, it is
            // not started again.
            if (m_effect->status() == QSoundEffect::Error && m_effect->source() != builtIn) {
                reportOnce(m_effect->source().toString(),
                           QStringLiteral("Tondatei %1 lässt sich nicht abspielen - es erklingt "
                                          "der eingebaute Alarmton")
                               .arg(m_effect->source().fileName()));
                start(builtIn);
            }
        });
    }
    if (m_effect->source() == source && m_effect->status() == QSoundEffect::Ready) {
        m_effect->play();
        return;
    }
    m_effect->setSource(source);
    m_effect->play();
}

void SoundPlayer::reportOnce(const QString& key, const QString& text) {
    if (m_reported.contains(key)) {
        return;
    }
    m_reported.insert(key);
    if (m_report) {
        m_report(text);
    }
}

}  // namespace lw
