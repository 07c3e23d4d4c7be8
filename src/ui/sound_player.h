#pragma once
// Plays the alarm sound through Qt Multimedia. The sound device is opened only for the first
// alarm that sounds; a file that cannot be played falls back to the built-in sound, and each
// such problem is said once.
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class QSoundEffect;

namespace lw {

class SoundPlayer final : public QObject {
    Q_OBJECT
  public:
    using Report = std::function<void(const QString& text)>;
    explicit SoundPlayer(Report report);
    ~SoundPlayer() override;

    // Off: alarms stay silent (leitwerk.ini Ton=0, or the tray's "Alarmton aus").
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool enabled() const { return m_enabled; }

    // `file` empty: the built-in sound.
    void play(const QString& file);

  private:
    void start(const QUrl& source);
    void reportOnce(const QString& key, const QString& text);

    Report m_report;
    bool m_enabled = true;
    std::unique_ptr<QSoundEffect> m_effect;
    QSet<QString> m_reported;
};

}  // namespace lw
