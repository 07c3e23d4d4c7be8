#pragma once
// The one source of date and time texts, injectable so that tests see fixed values.
#include <cstdint>
#include <string>

namespace lw {

// The date and the time of one moment, in the forms every line of the program uses.
struct Stamp {
    std::string date;  // dd.MM.yyyy
    std::string time;  // hh:mm:ss
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual Stamp now() const = 0;
    // Seconds on a clock that never jumps (not the time of day): for durations.
    virtual std::int64_t steadySeconds() const = 0;
    // The same clock in milliseconds, for windows that must not be off by up to a second.
    virtual std::int64_t steadyMilliseconds() const = 0;
};

class SystemClock final : public Clock {
  public:
    Stamp now() const override;
    std::int64_t steadySeconds() const override;
    std::int64_t steadyMilliseconds() const override;
};

// Always the same moment; for tests and benchmarks.
class FixedClock final : public Clock {
  public:
    explicit FixedClock(Stamp stamp = {"12.03.2011", "18:05:12"}) : m_stamp(std::move(stamp)) {}
    Stamp now() const override { return m_stamp; }
    std::int64_t steadySeconds() const override { return m_milliseconds / 1000; }
    std::int64_t steadyMilliseconds() const override { return m_milliseconds; }
    void set(Stamp stamp) { m_stamp = std::move(stamp); }
    void setSteadySeconds(std::int64_t seconds) { m_milliseconds = seconds * 1000; }
    void setSteadyMilliseconds(std::int64_t milliseconds) { m_milliseconds = milliseconds; }

  private:
    Stamp m_stamp;
    std::int64_t m_milliseconds = 0;
};

}  // namespace lw
