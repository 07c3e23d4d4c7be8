// BM_DispatchMixedStream: received bytes through framing, dispatch and formatting to the
// output list, without widgets and without a real log file; with or without names.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "alarm_stream.h"
#include "alarms/line_framer.h"
#include "alarms/message_dispatcher.h"
#include "core/clock.h"
#include "core/output_path.h"
#include "core/program_state.h"
#include "memory_list.h"
#include "names/alias_file.h"

namespace lw::bench {

namespace {

constexpr std::size_t kLinesPerRound = 3000;
constexpr unsigned kSeed = 20101213;

// `count` alias rows in the three files' forms, a third of each kind, one in ten with
// wildcards, over the codes the stream uses.
std::shared_ptr<const NameTables> aliases(std::size_t count) {
    std::mt19937 random(kSeed + 2);
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::string zvei = "zvei,description\n";
    std::string fms = "fms,description\n";
    std::string poc = "ric,description\n";
    char row[64];
    for (std::size_t i = 0; i < count; ++i) {
        const bool wild = i % 10 == 9;
        switch (i % 3) {
            case 0:
                std::snprintf(row, sizeof row,
                              wild ? "%03d??,Schleife %zu\n" : "%05d,Schleife %zu\n",
                              wild ? pick(100, 999) : pick(10000, 99999), i);
                zvei += row;
                break;
            case 1:
                std::snprintf(row, sizeof row,
                              wild ? "6542%02d??,Fahrzeug %zu\n" : "6542%04d,Fahrzeug %zu\n",
                              wild ? pick(0, 99) : pick(0, 9999), i);
                fms += row;
                break;
            default:
                std::snprintf(row, sizeof row, wild ? "%05d*,Melder %zu\n" : "%07dB,Melder %zu\n",
                              wild ? pick(10000, 99999) : pick(1000000, 9999999), i);
                poc += row;
                break;
        }
    }
    auto tables = std::make_shared<NameTables>();
    tables->zvei = readAliasFile(zvei, AliasKind::Zvei, "zvei.csv").table;
    tables->fms = readAliasFile(fms, AliasKind::Fms, "fms.csv").table;
    tables->pocsag = readAliasFile(poc, AliasKind::Pocsag, "poc.csv").table;
    return tables;
}

// range(0): largest piece per receive in bytes. 1024 is what tmrRead takes at most; 64 shows
// the cost of lines split over many receives. range(1): alias rows loaded, with names and
// FMS status texts on as by default; -1 dispatches with both switched off.
void BM_DispatchMixedStream(benchmark::State& state) {
    const std::vector<std::string> pieces =
        cutAtRandom(mixedAlarmLines(kLinesPerRound, kSeed),
                    static_cast<std::size_t>(state.range(0)), kSeed + 1);

    DispatchRig rig;
    if (state.range(1) >= 0) {
        rig.dispatcher.setNameDisplay(
            {aliases(static_cast<std::size_t>(state.range(1))), true, true});
    }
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

BENCHMARK(BM_DispatchMixedStream)
    ->Args({1024, -1})
    ->Args({1024, 0})
    ->Args({1024, 10000})
    ->Args({64, -1})
    ->Args({64, 0})
    ->Args({64, 10000})
    ->Unit(benchmark::kMillisecond);

}  // namespace lw::bench
