#pragma once
// The client's look at itself: at the start and every minute it asks its checks what cannot
// work right now (no sound device, no tray, a folder that cannot be written, ...). A warning is
// said once when it appears and once when it goes, never every minute, to every report sink the
// faces set (standard error, the info line, AW.dat, the tray, the broker). The checks are
// handed in, so this knows neither widgets nor the sound device.
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

// Every minute; divided by --timer-divisor.
inline constexpr int kSelfTestIntervalMs = 60000;

// One thing that cannot work. `text` is German UTF-8 without the "Selbsttest: " in front.
// `key` tells two rounds' warnings apart where the text carries a changing number (the free
// space): the same key is the same warning with a new text. Empty: the text is the key.
struct SelfTestWarning {
    SelfTestWarning(std::string warningText, std::string warningKey = {})
        : text(std::move(warningText)), key(std::move(warningKey)) {}
    std::string text;
    std::string key;

    const std::string& identity() const { return key.empty() ? text : key; }
};

// "Selbsttest: <text>" when it appears, "Selbsttest behoben: <text>" when it has gone.
std::string selfTestAppearedLine(std::string_view text);
std::string selfTestGoneLine(std::string_view text);

// The retained message at <prefix>/selbsttest: compact UTF-8 JSON
// {"zeit":"<ISO 8601 with the UTC offset>","ok":<no warnings>,"warnungen":["<text>",...]}.
std::string selfTestPayload(const QDateTime& at, const std::vector<std::string>& warnings);
// <prefix>/selbsttest, the prefix cleaned as for the alarms' topics.
std::string selfTestTopic(std::string_view prefix);

class SelfTest final {
  public:
    using Check = std::function<std::vector<SelfTestWarning>()>;
    using TextCheck = std::function<std::vector<std::string>()>;
    // A line as selfTestAppearedLine() or selfTestGoneLine() give it, UTF-8.
    using Sink = std::function<void(const std::string& line)>;
    // The warnings now, in the order of the checks; after every round that changed them.
    using Changed = std::function<void(const std::vector<std::string>& warnings)>;

    SelfTest();

    void addCheck(Check check);
    void addCheck(TextCheck check);
    void addSink(Sink sink);
    void setChanged(Changed changed) { m_changed = std::move(changed); }

    // Runs a round now and then every kSelfTestIntervalMs / timerDivisor.
    void start(int timerDivisor = 1);
    // One round: every check, then what appeared and what went to the sinks. The timer's tick;
    // also for a face whose probe has just got its answer. A check that throws stands as a
    // warning of its own; the others run all the same.
    void run();

    // The texts of the last round.
    std::vector<std::string> warnings() const;
    bool ok() const { return m_current.empty(); }
    int intervalMs() const { return m_timer.interval(); }

  private:
    void say(const std::string& line);

    std::vector<Check> m_checks;
    std::vector<Sink> m_sinks;
    Changed m_changed;
    std::vector<SelfTestWarning> m_current;
    QTimer m_timer;
};

}  // namespace lw
