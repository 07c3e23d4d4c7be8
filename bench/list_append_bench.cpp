// BM_ListAppend1M: output lines into the real output list lbA1 of a shown window, each one
// selected as ShowOutputLine does, with time and memory per entry.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "alarm_stream.h"
#include "core/program_state.h"
#include "resident_memory.h"
#include "ui/main_window.h"

namespace lw::bench {

namespace {

using Seconds = std::chrono::duration<double>;

// A list that needs longer than this for the million has missed the goal (20 us a line, 20 s
// in all) six times over; the run stops there and reports what it reached, rather than going
// on for hours.
constexpr Seconds kTimeLimit{120.0};
// The last lines, timed on their own: shows whether the cost per line grows with the list.
constexpr std::size_t kTailLines = 1000;

// range(0): entries to append; range(1): entries between two turns of the event loop, in
// which the view lays out and paints (0 = no turn until the end). The program gets one turn
// per receive tick; a full receive of 1024 bytes makes about 40 output lines.
void BM_ListAppend1M(benchmark::State& state) {
    const auto wanted = static_cast<std::size_t>(state.range(0));
    const auto eventEvery = static_cast<std::size_t>(state.range(1));
    const std::vector<std::string> texts = outputLinesOf(mixedAlarmLines(3000, 4711));

    for (auto _ : state) {
        ControlModel model;
        auto window = std::make_unique<MainWindow>(model, kTitleText);
        window->show();
        QCoreApplication::processEvents();
        // Memory freed before the start is not to be counted as taken by the list.
        malloc_trim(0);
        const long before = residentBytes();

        OutputLines& list = *model.lbA1;
        std::size_t textBytes = 0;
        std::size_t done = 0;
        const auto start = std::chrono::steady_clock::now();
        auto tailStart = start;
        std::size_t tailFrom = 0;
        for (; done < wanted; ++done) {
            const std::string& text = texts[done % texts.size()];
            list.addEntry(text);
            list.selectEntry(list.entryCount() - 1);
            textBytes += text.size();
            if (eventEvery != 0 && (done + 1) % eventEvery == 0) {
                QCoreApplication::processEvents();
            }
            if ((done + 1) % kTailLines == 0) {
                const auto now = std::chrono::steady_clock::now();
                if (now - start > kTimeLimit) {
                    ++done;
                    break;
                }
                if (done + 1 < wanted) {
                    tailStart = now;
                    tailFrom = done + 1;
                }
            }
        }
        QCoreApplication::processEvents();
        const auto end = std::chrono::steady_clock::now();
        const Seconds elapsed = end - start;
        const Seconds tail = end - tailStart;
        state.SetIterationTime(elapsed.count());

        const long after = residentBytes();
        if (list.entryCount() != done || list.selectedIndex() != static_cast<long>(done) - 1) {
            state.SkipWithError("list does not hold every entry with the newest selected");
            break;
        }
        const double n = static_cast<double>(done);
        state.counters["entries"] = n;
        state.counters["us/line"] = elapsed.count() * 1e6 / n;
        if (done > tailFrom) {
            state.counters["us/line last"] =
                tail.count() * 1e6 / static_cast<double>(done - tailFrom);
        }
        state.counters["VmRSS before MiB"] = static_cast<double>(before) / (1 << 20);
        state.counters["VmRSS after MiB"] = static_cast<double>(after) / (1 << 20);
        state.counters["text bytes/entry"] = static_cast<double>(textBytes) / n;
        state.counters["bytes/entry beyond text"] =
            (static_cast<double>(after - before) - static_cast<double>(textBytes)) / n;
        if (done < wanted) {
            state.SetLabel("time limit: stopped after " + std::to_string(done) + " entries");
        }
    }
}

}  // namespace

BENCHMARK(BM_ListAppend1M)
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 40})
    ->ArgNames({"entries", "eventEvery"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace lw::bench
