// BM_AliasFileLoad, BM_AliasLookup: alias files of 100,000 rows as users keep them, a few
// percent of them wildcards; reading one from its bytes, and looking names up in the table.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "names/alias_file.h"
#include "names/table_file.h"

namespace lw::bench {

namespace {

constexpr std::size_t kRows = 100'000;
constexpr unsigned kSeed = 20101213;
// Keys per lookup case, taken in turn: more than one keeps the branch predictor and the
// caches from learning a single path.
constexpr std::size_t kKeysPerCase = 1024;

class Draw {
  public:
    explicit Draw(unsigned seed) : m_random(seed) {}

    std::size_t below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    char digit() { return static_cast<char>('0' + below(10)); }
    char hexDigit() { return "0123456789ABCDEF"[below(16)]; }
    std::string digits(std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) {
            out += digit();
        }
        return out;
    }
    template <typename T, std::size_t N>
    const T& of(const T (&items)[N]) {
        return items[below(N)];
    }

  private:
    std::mt19937 m_random;
};

// Descriptions as users write them: UTF-8 with umlauts, some with a comma and so in quotes.
std::string description(Draw& draw) {
    static const char* const kWho[] = {"FF",       "Wehrführung",       "THW OV",        "DRK",
                                       "Löschzug", "Kreisbrandmeister", "Rettungsdienst"};
    static const char* const kWhere[] = {"Musterstadt", "Beispielhausen", "Süderbach",
                                         "Großenlüder", "Mühlheim",       "Kreisstadt Nord"};
    static const char* const kWhat[] = {"Vollalarm", "Kleinalarm", "Probealarm",
                                        "Gruppe 2",  "Führung",    "Atemschutz"};
    std::string text = std::string(draw.of(kWho)) + " " + draw.of(kWhere);
    if (draw.chance(0.1)) {
        return "\"" + text + ", " + draw.of(kWhat) + "\"";
    }
    return text + " " + draw.of(kWhat);
}

struct Sample {
    AliasKind kind;
    std::string bytes;
    std::vector<std::string> exactKeys;  // rows without wildcards
    std::vector<std::string> wildcardKeys;
};

// poc.csv: seven-digit addresses, some named per sub-address, in blocks a unit owns; 7 % of
// the rows name a block, a group of addresses or a function of a group.
std::string pocsagWildcard(Draw& draw) {
    const std::size_t form = draw.below(10);
    if (form < 3) {
        return draw.digits(5) + "??";
    }
    if (form < 5) {
        return draw.digits(6) + "?";
    }
    if (form < 7) {
        return draw.digits(6) + "?" + "ABCD"[draw.below(4)];
    }
    if (form < 9) {
        return draw.digits(3 + draw.below(3)) + "*";
    }
    return draw.digits(2) + "?" + draw.digits(4);
}

std::string pocsagExact(Draw& draw) {
    std::string key = draw.digits(7);
    if (draw.chance(0.4)) {
        key += "ABCD"[draw.below(4)];
    }
    return key;
}

// fms.csv: BOS, Land, Ort (2), vehicle (4), hexadecimal; 7 % of the rows name a place, a
// group of vehicles or one vehicle number in every place of a Land.
std::string fmsIdentifier(Draw& draw, std::size_t length) {
    static const char kBos[] = {'6', '7', '8', 'B'};
    std::string out(1, draw.of(kBos));
    while (out.size() < length) {
        out += draw.hexDigit();
    }
    return out;
}

std::string fmsWildcard(Draw& draw) {
    const std::size_t form = draw.below(10);
    if (form < 3) {
        return fmsIdentifier(draw, 4) + "????";
    }
    if (form < 5) {
        return fmsIdentifier(draw, 5) + "???";
    }
    if (form < 7) {
        return fmsIdentifier(draw, 3 + draw.below(2)) + "*";
    }
    if (form < 9) {
        return fmsIdentifier(draw, 2) + "??" + fmsIdentifier(draw, 4).substr(1) + draw.hexDigit();
    }
    return fmsIdentifier(draw, 7) + "?";
}

std::string fmsExact(Draw& draw) {
    return fmsIdentifier(draw, 8);
}

Sample makeSample(AliasKind kind, std::size_t rows, double wildcardShare) {
    Draw draw(kSeed);
    Sample sample{kind, {}, {}, {}};
    sample.bytes = kind == AliasKind::Pocsag ? "ric,description\n" : "fms,description\n";
    std::unordered_set<std::string> seen;
    while (seen.size() < rows) {
        const bool wildcard = draw.chance(wildcardShare);
        std::string key = kind == AliasKind::Pocsag
                              ? (wildcard ? pocsagWildcard(draw) : pocsagExact(draw))
                              : (wildcard ? fmsWildcard(draw) : fmsExact(draw));
        if (!seen.insert(key).second) {
            continue;
        }
        (wildcard ? sample.wildcardKeys : sample.exactKeys).push_back(key);
        // Some users write hexadecimal letters small.
        if (kind == AliasKind::Fms && draw.chance(0.1)) {
            for (char& c : key) {
                c = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
            }
        }
        sample.bytes += key + "," + description(draw) + "\n";
    }
    return sample;
}

const Sample& pocsagSample() {
    static const Sample sample = makeSample(AliasKind::Pocsag, kRows, 0.07);
    return sample;
}

const Sample& fmsSample() {
    static const Sample sample = makeSample(AliasKind::Fms, kRows, 0.07);
    return sample;
}

const Sample& sampleOf(AliasKind kind) {
    return kind == AliasKind::Pocsag ? pocsagSample() : fmsSample();
}

// The sample read once: Google Benchmark calls a benchmark several times.
const AliasTable& tableOf(AliasKind kind) {
    static const AliasTable pocsag =
        readAliasFile(pocsagSample().bytes, AliasKind::Pocsag, "").table;
    static const AliasTable fms = readAliasFile(fmsSample().bytes, AliasKind::Fms, "").table;
    return kind == AliasKind::Pocsag ? pocsag : fms;
}

void BM_AliasFileLoad(benchmark::State& state, AliasKind kind) {
    const Sample& sample = sampleOf(kind);
    for (auto _ : state) {
        std::optional<AliasFile> file = readAliasFile(sample.bytes, kind, aliasFileName(kind));
        state.PauseTiming();
        if (!file->problems.empty() || file->table.size() != kRows) {
            state.ResumeTiming();
            state.SkipWithError("the sample file did not read cleanly");
            break;
        }
        file.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kRows),
                                                  benchmark::Counter::kIsRate);
    state.counters["MB"] = static_cast<double>(sample.bytes.size()) / 1e6;
}

// The most a file within the size limit can hold: 10 MB of the shortest FMS rows, about
// 950,000. Shows what the size limit bounds the work of a load to.
void BM_AliasFileLoadLargest(benchmark::State& state) {
    std::string bytes = "fms,description\n";
    const std::size_t rows = (kMaxNameFileBytes - bytes.size()) / 11;
    char row[16];
    for (std::size_t i = 0; i < rows; ++i) {
        std::snprintf(row, sizeof row, "%08zX,A\n", i);
        bytes += row;
    }
    for (auto _ : state) {
        std::optional<AliasFile> file = readAliasFile(bytes, AliasKind::Fms, "fms.csv");
        state.PauseTiming();
        if (!file->problems.empty() || file->table.size() != rows) {
            state.ResumeTiming();
            state.SkipWithError("the file did not read cleanly");
            break;
        }
        file.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

enum class Lookup { Exact, WildcardOnly, NoMatch };

// A key as the server sends it for `pattern`: each '?' and a '*' filled with random
// characters of the kind.
std::string instanceOf(std::string_view pattern, AliasKind kind, Draw& draw) {
    const std::size_t length = kind == AliasKind::Pocsag ? 7 : 8;
    std::string out;
    for (const char c : pattern) {
        if (c == '*') {
            while (out.size() < length) {
                out += kind == AliasKind::Fms ? draw.hexDigit() : draw.digit();
            }
        } else if (c == '?') {
            out += out.size() == 7          ? "ABCD"[draw.below(4)]
                   : kind == AliasKind::Fms ? draw.hexDigit()
                                            : draw.digit();
        } else {
            out += c;
        }
    }
    return out;
}

// kKeysPerCase keys of the sample that `lookup` describes, checked against the table.
std::vector<std::string> keysFor(const Sample& sample, const AliasTable& table, Lookup lookup) {
    Draw draw(kSeed + 1);
    const std::unordered_set<std::string> exact(sample.exactKeys.begin(), sample.exactKeys.end());
    std::vector<std::string> keys;
    for (std::size_t attempt = 0; keys.size() < kKeysPerCase && attempt < 100 * kKeysPerCase;
         ++attempt) {
        std::string key;
        switch (lookup) {
            case Lookup::Exact:
                key = sample.exactKeys[draw.below(sample.exactKeys.size())];
                break;
            case Lookup::WildcardOnly:
                key = instanceOf(sample.wildcardKeys[draw.below(sample.wildcardKeys.size())],
                                 sample.kind, draw);
                break;
            case Lookup::NoMatch:
                key = sample.kind == AliasKind::Pocsag ? draw.digits(7) : fmsExact(draw);
                break;
        }
        const bool found = table.find(key).has_value();
        const bool isExact = exact.count(key) != 0;
        const bool fits = lookup == Lookup::Exact          ? isExact && found
                          : lookup == Lookup::WildcardOnly ? !isExact && found
                                                           : !found;
        if (fits) {
            keys.push_back(key);
        }
    }
    return keys;
}

void BM_AliasLookup(benchmark::State& state, AliasKind kind, Lookup lookup) {
    const AliasTable& table = tableOf(kind);
    const std::vector<std::string> keys = keysFor(sampleOf(kind), table, lookup);
    if (keys.size() < kKeysPerCase) {
        state.SkipWithError("too few keys of this case in the sample");
        return;
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.find(keys[next]));
        next = (next + 1) % kKeysPerCase;
    }
}

// The worst a table can make a lookup: an FMS table holding each of the 502 shapes that fix
// at least one character, with letters there, and keys of digits only, which none matches:
// every shape is probed.
void BM_AliasLookupEveryShape(benchmark::State& state) {
    Draw draw(kSeed);
    std::string bytes = "fms,description\n";
    for (std::size_t body = 1; body <= 8; ++body) {
        const bool open = body < 8;
        for (unsigned wildcards = 0; wildcards + 1 < (1u << body); ++wildcards) {
            for (int n = 0; n < 10; ++n) {
                std::string key;
                for (std::size_t i = 0; i < body; ++i) {
                    key += (wildcards >> i & 1u) != 0 ? '?' : "ABCDEF"[draw.below(6)];
                }
                bytes += key + (open ? "*" : "") + ",x\n";
            }
        }
    }
    const AliasTable table = readAliasFile(bytes, AliasKind::Fms, "").table;
    std::vector<std::string> keys;
    while (keys.size() < kKeysPerCase) {
        keys.push_back(draw.digits(8));
        if (table.find(keys.back())) {
            state.SkipWithError("a key of digits found a row");
            return;
        }
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.find(keys[next]));
        next = (next + 1) % kKeysPerCase;
    }
    state.counters["rows"] = static_cast<double>(table.size());
}

}  // namespace

BENCHMARK_CAPTURE(BM_AliasFileLoad, poc, AliasKind::Pocsag)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AliasFileLoad, fms, AliasKind::Fms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AliasFileLoadLargest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AliasLookup, poc_exact, AliasKind::Pocsag, Lookup::Exact);
BENCHMARK_CAPTURE(BM_AliasLookup, poc_wildcard_only, AliasKind::Pocsag, Lookup::WildcardOnly);
BENCHMARK_CAPTURE(BM_AliasLookup, poc_no_match, AliasKind::Pocsag, Lookup::NoMatch);
BENCHMARK_CAPTURE(BM_AliasLookup, fms_exact, AliasKind::Fms, Lookup::Exact);
BENCHMARK_CAPTURE(BM_AliasLookup, fms_wildcard_only, AliasKind::Fms, Lookup::WildcardOnly);
BENCHMARK_CAPTURE(BM_AliasLookup, fms_no_match, AliasKind::Fms, Lookup::NoMatch);
BENCHMARK(BM_AliasLookupEveryShape);

}  // namespace lw::bench
