#pragma once
// What became of a probe alarm in each link of the chain, as one line once every link that was
// asked has answered, or at the latest after a time limit:
// "Probealarm: Ton ok, Hinweis fehlt (kein Benachrichtigungsdienst), Fenster ok, MQTT ok (nach
// 12 ms bestätigt), Befehle 1 ok".
#include <QObject>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>
#include <string>

namespace lw {

class ProbeReport final : public QObject {
    Q_OBJECT
  public:
    enum class Link { Sound, Notice, Window, Mqtt };
    using Done = std::function<void(const std::string& lineUtf8)>;

    // `done` is called once, with the line, at the latest `limitMs` after this is made.
    ProbeReport(std::string alarmId, int limitMs, Done done);

    const std::string& alarmId() const { return m_id; }

    // The probe's rules ask for this link; its outcome follows by settle() or the time limit.
    void expect(Link link);
    // "ok", "fehlt (kein Tonausgabegerät)", "ok (nach 12 ms bestätigt)": what follows the link's
    // name in the line.
    void settle(Link link, std::string outcome);
    // The probe's rules start this many commands; each ends with commandEnded().
    void expectCommands(int count);
    void commandEnded(bool ok);
    // Its line could not be written to AW.dat.
    void logFailed(std::string why) { m_logFailure = std::move(why); }
    // The probe is open until someone acknowledges it.
    void staysOpen() { m_open = true; }
    // Every expectation is known: once all have answered the line goes out.
    void complete();

    // The line as it stands now: unanswered links say "keine Antwort".
    std::string text() const;

  signals:
    // After `done` had the line.
    void finished();

  private:
    struct State {
        bool expected = false;
        std::optional<std::string> outcome;
    };
    void finishIfDone();
    void finish();

    std::string m_id;
    Done m_done;
    std::array<State, 4> m_links;
    int m_commands = 0;
    int m_commandsOk = 0;
    int m_commandsFailed = 0;
    bool m_open = false;
    std::string m_logFailure;
    bool m_complete = false;
    bool m_finished = false;
    QTimer m_limit;
};

}  // namespace lw
