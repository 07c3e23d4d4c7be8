// leitwerk-sim: the alarm server's side of the protocol on 127.0.0.1, for tests and demos.
// Usage and the script format: tools/README.md.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "server_options.h"
#include "sim_handshake.h"
#include "sim_script.h"
#include "sim_server.h"

namespace {

constexpr const char* kUsage =
    "usage: leitwerk-sim [--port N] [--user NAME] [--password WORD] [--message-line XXXX]\n"
    "                    [--record FILE] [--script FILE] [--sent-log FILE]\n"
    "                    [--exit-after-script]\n"
    "       leitwerk-sim --hex TEXT   (hexadecimal digit pairs of TEXT, escapes decoded)\n"
    "Listens on 127.0.0.1 (port 9333 unless given; 0 picks a free one) and prints\n"
    "\"PORT <n>\" as its first line. SIGTERM or SIGINT ends it.\n";

}  // namespace

// Unlike leitwerk-chaos, this server also runs without a script, so nothing checks for one after
// the command line is read.
int main(int argc, char** argv) {
    const lw::tools::ServerCommandLine commandLine("leitwerk-sim", kUsage);
    lw::sim::SimOptions options;
    // Stores the parsed script in options and passes on the parser's error text, which is empty
    // when all went well.
    const auto readScript = [&](const std::string& text) {
        options.script = lw::sim::parseSimScript(text);
        return options.script.error;
    };
    const auto ownOption = [&](std::string_view option,
                               const std::string& value) -> std::optional<int> {
        if (option == "--sent-log") {
            options.sentLogPath = value;
            return std::nullopt;
        }
        // Works as a small tool without a server: prints the decoded bytes as hexadecimal pairs
        // and gives exit code 0. Escapes that can't be decoded end in a usage error with the
        // decoder's reason.
        if (option == "--hex") {
            std::string reason;
            const auto bytes = lw::sim::decodeEscapes(value, &reason);
            if (!bytes) {
                return commandLine.usageError(reason);
            }
            std::cout << lw::sim::hexPairs(*bytes) << "\n";
            return 0;
        }
        return commandLine.usageError("unknown option " + std::string(option));
    };
    // An exit code of 0, as after --hex, still counts as present here, so main returns before any
    // server is created.
    if (const auto exitCode = commandLine.read(argc, argv, options, readScript, ownOption)) {
        return *exitCode;
    }

    // The options are moved into the server and must not be read afterwards.
    lw::sim::SimServer server(std::move(options));
    if (!server.start()) {
        return 1;
    }
    // The port is asked from the server rather than taken from the options, since with --port 0 it
    // is known only after start(). The flush lets a reader on a pipe have it before run() blocks.
    std::printf("PORT %u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    return server.run();
}
