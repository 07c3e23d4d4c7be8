#pragma once
// A receiver of the alarm path for tests: notes its stage and the alarm's code in a log shared by
// all receivers, at the moment it gets an alarm, so that a test sees the order of the stages.
#include <string>
#include <vector>

#include "pipeline/alarm_pipeline.h"

namespace lw::test {

class StageSink final : public AlarmSink {
  public:
    StageSink(const char* stage, std::vector<std::string>& log) : m_stage(stage), m_log(log) {}
    void alarm(const AlarmEvent& event) override { m_log.push_back(m_stage + " " + event.code); }

  private:
    std::string m_stage;
    std::vector<std::string>& m_log;
};

}  // namespace lw::test
