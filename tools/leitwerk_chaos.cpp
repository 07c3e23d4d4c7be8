// leitwerk-chaos: a FUNKWART server on 127.0.0.1 that misbehaves on purpose, for tests of the
// client's reconnects. Usage and the script format: tools/README.md.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "chaos_script.h"
#include "chaos_server.h"
#include "server_options.h"

namespace {

constexpr const char* kUsage =
    "usage: leitwerk-chaos --script FILE [--port N] [--events FILE] [--record FILE]\n"
    "                      [--user NAME] [--password WORD] [--message-line XXXX]\n"
    "                      [--exit-after-script]\n"
    "Listens on 127.0.0.1 (port 9333 unless given; 0 picks a free one), prints \"PORT <n>\"\n"
    "as its first line and plays the script. SIGTERM or SIGINT ends it.\n";

}  // namespace

// Reads the options, insists on a script, then starts the server and hands over to its loop, whose
// result becomes the exit code.
int main(int argc, char** argv) {
    const lw::tools::ServerCommandLine commandLine("leitwerk-chaos", kUsage);
    lw::chaos::ChaosOptions options;
    bool haveScript = false;
    // Returns the parser's error text, empty for a good script. haveScript is set only by a script
    // that parsed, which lets main tell "no script given" from an empty default one.
    const auto readScript = [&](const std::string& text) {
        options.script = lw::chaos::parseChaosScript(text);
        haveScript = options.script.ok();
        return options.script.error;
    };
    // Takes what the shared command line doesn't know: nullopt means the option was accepted, a
    // number is an exit code.
    const auto ownOption = [&](std::string_view option,
                               const std::string& value) -> std::optional<int> {
        if (option == "--events") {
            options.eventsPath = value;
            return std::nullopt;
        }
        return commandLine.usageError("unknown option " + std::string(option));
    };
    // Tests whether there is an exit code, not its value, so a 0 ends the program too.
    if (const auto exitCode = commandLine.read(argc, argv, options, readScript, ownOption)) {
        return *exitCode;
    }
    if (!haveScript) {
        return commandLine.usageError("--script is needed");
    }

    lw::chaos::ChaosServer server(std::move(options));
    if (!server.start()) {
        return 1;
    }
    std::printf("PORT %u\n", static_cast<unsigned>(server.port()));
    // Into a pipe, stdout is fully buffered; without the flush a test waiting for the port would
    // see nothing while run() is busy.
    std::fflush(stdout);
    return server.run();
}
