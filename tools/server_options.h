#pragma once
// The command line leitwerk-sim and leitwerk-chaos share: --port, --user, --password,
// --message-line, --record, --script, --exit-after-script and --help; each program adds its
// own options.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sim_handshake.h"

namespace lw::tools {

struct ServerOptions {
    std::uint16_t port = 9333;
    sim::SimAccount account;
    std::string recordPath;
    bool exitAfterScript = false;
};

class ServerCommandLine {
  public:
    // Parses a script's text; "" or what is wrong with it.
    using ScriptReader = std::function<std::string(const std::string& text)>;
    // An option of the program's own with its value: nullopt when taken, else the exit code.
    using OwnOption =
        std::function<std::optional<int>(std::string_view option, const std::string& value)>;

    ServerCommandLine(std::string program, std::string usage);

    // Reads the arguments into options; nullopt: go on and serve, else the exit code (0 after
    // --help, 2 after a usage error).
    std::optional<int> read(int argc, char** argv, ServerOptions& options,
                            const ScriptReader& readScript, const OwnOption& ownOption) const;

    // The message and the usage on stderr; the exit code for it.
    int usageError(const std::string& message) const;

  private:
    std::string m_program;
    std::string m_usage;
};

}  // namespace lw::tools
