#pragma once
// What the benchmarks that run the real client share: the command line frame (--help, --keep,
// --bin-dir), the scratch folder, telnet.ini for a stand-in server, percentiles and the frame
// of main. Failures are thrown as std::runtime_error and end the run with kSetupFailed.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lw::bench {

inline constexpr int kGoalsMissed = 1;
inline constexpr int kSetupFailed = 2;

[[noreturn]] void fail(const std::string& what);

// The number in text, from low to high, or a failure that names the option.
long numberOption(const char* text, long low, long high, std::string_view option);

struct BenchOptions {
    std::filesystem::path binDir;  // where leitwerk and leitwerk-sim are; default: beside us
    bool keep = false;             // keep the scratch folder
};

// Reads argv: --help prints usage and exits, --keep and --bin-dir go into basics; flag(option)
// and value(option, text) take the program's own and return whether they did.
void readBenchOptions(int argc, char** argv, const char* usage, BenchOptions& basics,
                      const std::function<bool(std::string_view option)>& flag,
                      const std::function<bool(std::string_view option, const char* value)>& value);

void writeFile(const std::filesystem::path& path, const std::string& bytes);

// telnet.ini as the demo writes it: logging on, all three filters, the stand-in's login on
// 127.0.0.1:port; header is the first line. Values in columns 1..20, comment behind, CR LF.
std::string telnetIni(const std::string& header, int port);

// Nearest-rank percentile of sorted values.
double percentile(const std::vector<double>& sorted, double p);

// A folder below /tmp named prefix-XXXXXX, removed at the end unless keep is set.
class ScratchFolder {
  public:
    ScratchFolder(const std::string& prefix, bool keep);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    void keep() { m_keep = true; }

  private:
    std::filesystem::path m_path;
    bool m_keep;
};

// Runs run(); a failure is printed as "program: what" and ends with kSetupFailed.
int benchMain(const char* program, const std::function<int()>& run);

}  // namespace lw::bench
