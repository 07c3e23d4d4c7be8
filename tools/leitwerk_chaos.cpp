// leitwerk-chaos: a FUNKWART server on 127.0.0.1 that misbehaves on purpose, for tests of the
// client's reconnects. Usage and the script format: tools/README.md.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "chaos_script.h"
#include "chaos_server.h"

namespace {

constexpr int kUsageError = 2;

constexpr const char* kUsage =
    "usage: leitwerk-chaos --script FILE [--port N] [--events FILE] [--record FILE]\n"
    "                      [--user NAME] [--password WORD] [--message-line XXXX]\n"
    "                      [--exit-after-script]\n"
    "Listens on 127.0.0.1 (port 9333 unless given; 0 picks a free one), prints \"PORT <n>\"\n"
    "as its first line and plays the script. SIGTERM or SIGINT ends it.\n";

int usageError(const std::string& message) {
    std::cerr << "leitwerk-chaos: " << message << "\n" << kUsage;
    return kUsageError;
}

bool readFile(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    content = buffer.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    lw::chaos::ChaosOptions options;
    bool haveScript = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (option == "--exit-after-script") {
            options.exitAfterScript = true;
            continue;
        }
        if (i + 1 >= argc) {
            return usageError("missing value for " + std::string(option));
        }
        const std::string value = argv[++i];
        if (option == "--port") {
            char* end = nullptr;
            const unsigned long port = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || value.front() == '-' || port > 65535) {
                return usageError("bad port " + value);
            }
            options.port = static_cast<std::uint16_t>(port);
        } else if (option == "--user") {
            options.account.user = value;
        } else if (option == "--password") {
            options.account.password = value;
        } else if (option == "--message-line") {
            options.account.messageLine = value;
        } else if (option == "--record") {
            options.recordPath = value;
        } else if (option == "--events") {
            options.eventsPath = value;
        } else if (option == "--script") {
            std::string content;
            if (!readFile(value, content)) {
                return usageError("cannot read script " + value);
            }
            options.script = lw::chaos::parseChaosScript(content);
            if (!options.script.ok()) {
                return usageError(value + ", " + options.script.error);
            }
            haveScript = true;
        } else {
            return usageError("unknown option " + std::string(option));
        }
    }
    if (!haveScript) {
        return usageError("--script is needed");
    }

    lw::chaos::ChaosServer server(std::move(options));
    if (!server.start()) {
        return 1;
    }
    std::printf("PORT %u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    return server.run();
}
