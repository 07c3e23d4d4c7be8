// The path of an alarm as the program wires it: every alarm gets one id for all receivers, it is
// recorded before anything acts on it and shown after that, alerting hears only the alarms the
// list shows while forwarding hears every one, and the repeat window is counted in milliseconds.
#include "pipeline/alarm_pipeline.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../alarms/alarm_stream.h"
#include "stage_sink.h"

namespace lw {
namespace {

using test::StageSink;

class RecordingSink final : public AlarmSink {
  public:
    void alarm(const AlarmEvent& event) override { events.push_back(event); }
    std::vector<AlarmEvent> events;
};

AlarmEvent zvei(int code, bool shown = true) {
    AlarmEvent e = zveiEvent(test::zveiLine(1, code, 1), test::kStamp, "", {});
    e.shown = shown;
    return e;
}

TEST(AlarmPipeline, RecordRunsBeforeActBeforeShowWhateverOrderTheyWereAddedIn) {
    FixedClock clock;
    AlarmPipeline pipeline(clock);
    std::vector<std::string> log;
    StageSink show("show", log);
    StageSink act1("act1", log);
    StageSink record("record", log);
    StageSink act2("act2", log);
    // Added backwards, as a careless wiring might: the stages decide the order; within a
    // stage, the order of adding does.
    pipeline.add(AlarmStage::Show, &show);
    pipeline.add(AlarmStage::Act, &act1);
    pipeline.add(AlarmStage::Record, &record, AlarmPipeline::Takes::Every);
    pipeline.add(AlarmStage::Act, &act2);
    pipeline.alarm(zvei(10001));
    pipeline.alarm(zvei(10002, false));  // not shown: recorded alone
    pipeline.alarm(zvei(10003));
    const std::vector<std::string> expected = {
        "record 10001", "act1 10001", "act2 10001", "show 10001", "record 10002",
        "record 10003", "act1 10003", "act2 10003", "show 10003",
    };
    EXPECT_EQ(log, expected);
}

TEST(AlarmPipeline, EachReceiverGetsWhatItTakesWithOneIdPerAlarm) {
    FixedClock clock;
    AlarmPipeline fanout(clock);
    RecordingSink alerting;
    RecordingSink forwarding;
    fanout.add(AlarmStage::Act, &alerting);
    fanout.add(AlarmStage::Record, &forwarding, AlarmPipeline::Takes::Every);
    fanout.alarm(zvei(11111));
    fanout.alarm(zvei(22222, false));  // its kind switched off in the display
    fanout.alarm(zvei(33333));

    ASSERT_EQ(forwarding.events.size(), 3u);
    ASSERT_EQ(alerting.events.size(), 2u);
    EXPECT_EQ(alerting.events[0].code, "11111");
    EXPECT_EQ(alerting.events[1].code, "33333");
    EXPECT_FALSE(forwarding.events[1].shown);
    EXPECT_EQ(alerting.events[0].id, forwarding.events[0].id);
    EXPECT_EQ(alerting.events[1].id, forwarding.events[2].id);
    std::set<std::string> ids;
    for (const AlarmEvent& e : forwarding.events) {
        EXPECT_EQ(e.id.size(), 36u) << e.id;
        ids.insert(e.id);
    }
    EXPECT_EQ(ids.size(), 3u) << "an id for each alarm, also for a repeat";
}

TEST(AlarmPipeline, RepeatWindowInMilliseconds) {
    FixedClock clock;
    AlarmPipeline fanout(clock);
    fanout.setRepeatSeconds(10);
    RecordingSink sink;
    fanout.add(AlarmStage::Act, &sink);
    for (const std::int64_t ms : {100'900, 110'800, 120'800}) {
        clock.setSteadyMilliseconds(ms);
        fanout.alarm(zvei(12345));
    }
    ASSERT_EQ(sink.events.size(), 3u);
    EXPECT_FALSE(sink.events[0].duplicate);
    EXPECT_TRUE(sink.events[1].duplicate) << "9.9 s after the first";
    EXPECT_FALSE(sink.events[2].duplicate) << "10 s after the last";
}

// A probe comes with the id its caller was given, and that id is the one every stage sees; it
// reaches the actions however soon it follows another probe or a real alarm.
TEST(AlarmPipeline, ProbeKeepsItsIdAndIsNeverARepeat) {
    FixedClock clock;
    AlarmPipeline fanout(clock);
    fanout.setRepeatSeconds(10);
    RecordingSink record;
    RecordingSink act;
    fanout.add(AlarmStage::Record, &record, AlarmPipeline::Takes::Every);
    fanout.add(AlarmStage::Act, &act);
    AlarmEvent probe = probeEvent(test::kStamp, "Leitstelle");
    fanout.alarm(zvei(12345));
    for (const char* id :
         {"0193c1f2-7a3b-7c4d-9e8f-000000000001", "0193c1f2-7a3b-7c4d-9e8f-000000000002"}) {
        clock.setSteadyMilliseconds(clock.steadyMilliseconds() + 100);
        probe.id = id;
        fanout.alarm(probe);
    }
    fanout.alarm(zvei(12345));
    ASSERT_EQ(act.events.size(), 4u);
    EXPECT_EQ(act.events[1].kind, AlarmKind::Probe);
    EXPECT_EQ(act.events[1].id, "0193c1f2-7a3b-7c4d-9e8f-000000000001");
    EXPECT_EQ(record.events[2].id, "0193c1f2-7a3b-7c4d-9e8f-000000000002");
    EXPECT_FALSE(act.events[1].duplicate);
    EXPECT_FALSE(act.events[2].duplicate);
    EXPECT_TRUE(act.events[3].duplicate) << "the real alarm is still a repeat of the first";
}

}  // namespace
}  // namespace lw
