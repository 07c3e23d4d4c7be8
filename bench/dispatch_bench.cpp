// BM_DispatchMixedStream: received bytes through framing, dispatch and formatting to the
// output list, without widgets and without a real log file.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "alarm_stream.h"
#include "alarms/line_framer.h"
#include "alarms/message_dispatcher.h"
#include "core/clock.h"
#include "core/output_path.h"
#include "core/program_state.h"
#include "memory_list.h"

namespace lw::bench {

namespace {

constexpr std::size_t kLinesPerRound = 3000;
constexpr unsigned kSeed = 20101213;

// range(0): largest piece per receive in bytes. 1024 is what tmrRead takes at most; 64 shows
// the cost of lines split over many receives.
void BM_DispatchMixedStream(benchmark::State& state) {
    const std::vector<std::string> pieces =
        cutAtRandom(mixedAlarmLines(kLinesPerRound, kSeed),
                    static_cast<std::size_t>(state.range(0)), kSeed + 1);

    DispatchRig rig;
    MemoryList& list = rig.list;
    LineFramer& framer = rig.framer;
    MessageDispatcher& dispatcher = rig.dispatcher;

    std::size_t outputLines = 0;
    for (auto _ : state) {
        for (const std::string& piece : pieces) {
            framer.feed(piece);
            dispatcher.dispatchPending(framer);
        }
        state.PauseTiming();
        if (framer.pendingBytes() != 0 || list.entryCount() == 0 ||
            list.selected() + 1 != list.entryCount()) {
            state.ResumeTiming();
            state.SkipWithError("stream not dispatched completely");
            break;
        }
        outputLines += list.entryCount();
        list.clear();
        state.ResumeTiming();
    }
    const double lines = static_cast<double>(state.iterations() * kLinesPerRound);
    state.counters["lines/s"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
    state.counters["output lines/s"] =
        benchmark::Counter(static_cast<double>(outputLines), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_DispatchMixedStream)->Arg(1024)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace lw::bench
