/*
 * Groundwork for benchmark programs: option parsing, files, percentiles and a scratch folder.
 * Errors travel as exceptions from fail() up to benchMain(), which turns them into a message and
 * an exit code, so destructors such as ScratchFolder's run on the way.
 */
#include "bench_run.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace lw::bench {

void fail(const std::string& what) {
    throw std::runtime_error(what);
}

long numberOption(const char* text, long low, long high, std::string_view option) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // end == text catches text without digits, *end a rest as in "12x". On overflow strtol returns
    // the limit of long, which the range check rejects as long as the bounds lie inside it.
    if (end == text || *end != '\0' || value < low || value > high) {
        fail(std::string(option) + " expects a number from " + std::to_string(low) + " to " +
             std::to_string(high));
    }
    return value;
}

void readBenchOptions(
    int argc, char** argv, const char* usage, BenchOptions& basics,
    const std::function<bool(std::string_view option)>& flag,
    const std::function<bool(std::string_view option, const char* value)>& value) {
    // The default is set first, so that --bin-dir can replace it.
    basics.binDir = fs::read_symlink("/proc/self/exe").parent_path();
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            // Does not unwind the stack: a ScratchFolder already living in a caller would not be
            // removed.
            std::exit(0);
        }
        if (option == "--keep") {
            basics.keep = true;
            continue;
        }
        // Asked before a value is taken, since flags stand alone. An unknown option at the very
        // end is therefore reported as missing its value.
        if (flag(option)) {
            continue;
        }
        if (i + 1 >= argc) {
            fail("missing value for " + std::string(option));
        }
        const char* text = argv[++i];
        if (option == "--bin-dir") {
            basics.binDir = text;
        } else if (!value(option, text)) {
            fail("unknown option " + std::string(option));
        }
    }
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Buffered bytes may fail only when written out; the destructor would hide that. A failed open
    // shows here as well.
    if (!out.flush()) {
        fail("cannot write " + path.string());
    }
}

std::string telnetIni(const std::string& header, int port) {
    const auto line = [](const std::string& value, const std::string& comment) {
        std::string l = value;
        // "wache1" gets 14 blanks, so its comment starts in column 21. The max keeps a value
        // longer than 20 from being cut.
        l.resize(std::max<std::size_t>(20, value.size()), ' ');
        return l + comment + "\r\n";
    };
    return line(header, "") + line("127.0.0.1", "//IP-Adr. Server") +
           line(std::to_string(port), "//Port") + line("wache1", "//User") +
           line("geheim", "//Passwort") + line("1", "//Autostart") + line("0", "//Minimiert") +
           line("1", "//Log AW.dat") + line("111", "//ZVEI FMS POCSAG") +
           line("", "//FMS-Fernsteuerung");
}

// sorted must not be empty. With 10 values, p = 95 gives ceil(9.5) = 10, thus index 9; p = 0 gives
// rank 0, which the clamp lifts to 1.
double percentile(const std::vector<double>& sorted, double p) {
    const auto rank =
        static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

ScratchFolder::ScratchFolder(const std::string& prefix, bool keep) : m_keep(keep) {
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X's in place, so name holds the real folder only afterwards.
    if (::mkdtemp(name.data()) == nullptr) {
        fail(std::string("mkdtemp: ") + std::strerror(errno));
    }
    m_path = name;
}

ScratchFolder::~ScratchFolder() {
    if (m_keep) {
        std::printf("scratch folder kept: %s\n", m_path.c_str());
    } else {
        // With an error_code, remove_all reports failure there instead of throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
}

int benchMain(const char* program, const std::function<int()>& run) {
    try {
        return run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return kSetupFailed;
    }
}

}  // namespace lw::bench
