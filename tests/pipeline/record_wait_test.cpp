// The actions wait for the record on its own thread: in order, released by its word, and by the
// time limit alone when the record never answers (a store stuck on its disk).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <string>
#include <vector>

#include "../alarms/alarm_stream.h"
#include "pipeline/alarm_pipeline.h"
#include "stage_sink.h"

namespace lw {
namespace {

using test::StageSink;

using namespace std::chrono_literals;

AlarmEvent zvei(int code) {
    return zveiEvent(test::zveiLine(1, code, 1), test::kStamp, "", {});
}

struct Wired {
    explicit Wired(std::chrono::milliseconds wait) : pipeline(clock) {
        pipeline.add(AlarmStage::Show, &show);
        pipeline.add(AlarmStage::Act, &act);
        pipeline.add(AlarmStage::Record, &record, AlarmPipeline::Takes::Every);
        pipeline.waitForRecord(wait);
    }
    FixedClock clock;
    AlarmPipeline pipeline;
    std::vector<std::string> log;
    StageSink record{"record", log};
    StageSink act{"act", log};
    StageSink show{"show", log};
};

void runEventsFor(std::chrono::milliseconds span) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < span.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

TEST(RecordWait, ActionsFollowTheRecordsWordInOrder) {
    Wired w(10s);
    w.pipeline.alarm(zvei(10001));
    w.pipeline.alarm(zvei(10002));
    w.pipeline.alarm(zvei(10003));
    EXPECT_EQ(w.log, (std::vector<std::string>{"record 10001", "record 10002", "record 10003"}));
    w.pipeline.recorded(2);
    EXPECT_EQ(w.log,
              (std::vector<std::string>{"record 10001", "record 10002", "record 10003", "act 10001",
                                        "show 10001", "act 10002", "show 10002"}));
    EXPECT_EQ(w.pipeline.waiting(), 1u);
    w.pipeline.recorded(3);
    EXPECT_EQ(w.log.back(), "show 10003");
    EXPECT_EQ(w.pipeline.waiting(), 0u);
}

TEST(RecordWait, ARecordThatNeverAnswersHoldsTheActionsBackOnlyForTheLimit) {
    Wired w(100ms);
    QElapsedTimer since;
    since.start();
    w.pipeline.alarm(zvei(10001));
    runEventsFor(50ms);
    w.pipeline.alarm(zvei(10002));
    EXPECT_EQ(w.log.size(), 2u) << "acted before the record or the limit";
    while (w.log.size() < 4 && since.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const qint64 first = since.elapsed();
    EXPECT_EQ(w.log.back(), "show 10001");
    EXPECT_GE(first, 95);
    EXPECT_LT(first, 300);
    // The second waits its own limit, not the first one's.
    runEventsFor(100ms);
    EXPECT_EQ(w.log.back(), "show 10002");
    // A late word changes nothing.
    w.pipeline.recorded(2);
    EXPECT_EQ(w.log.size(), 6u);
}

}  // namespace
}  // namespace lw
