/*
 * Turns the arguments into ServerOptions in one pass from left to right. Options without a value
 * are dealt with first; every other one takes the next argument, and a name not known here goes to
 * ownOption. A script is read and checked as soon as its option is met, so a bad one ends the
 * program before it serves.
 */
#include "server_options.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

namespace lw::tools {

namespace {

constexpr int kUsageError = 2;

bool readFile(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    // An empty file sets the fail state on buffer alone, which is not checked: it counts as read,
    // with empty content.
    buffer << in.rdbuf();
    content = buffer.str();
    return true;
}

}  // namespace

ServerCommandLine::ServerCommandLine(std::string program, std::string usage)
    : m_program(std::move(program)), m_usage(std::move(usage)) {}

int ServerCommandLine::usageError(const std::string& message) const {
    std::cerr << m_program << ": " << message << "\n" << m_usage;
    return kUsageError;
}

std::optional<int> ServerCommandLine::read(int argc, char** argv, ServerOptions& options,
                                           const ScriptReader& readScript,
                                           const OwnOption& ownOption) const {
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            std::cout << m_usage;
            return 0;
        }
        if (option == "--exit-after-script") {
            options.exitAfterScript = true;
            continue;
        }
        // Checked before the name is looked at, so an unknown option in last place is also
        // reported as missing its value.
        if (i + 1 >= argc) {
            return usageError("missing value for " + std::string(option));
        }
        const std::string value = argv[++i];
        if (option == "--port") {
            char* end = nullptr;
            const unsigned long port = std::strtoul(value.c_str(), &end, 10);
            // strtoul stops quietly at the first odd character ("80x" leaves end on the x) and
            // accepts a minus sign by wrapping the value round, hence the checks besides the
            // range.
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
        } else if (option == "--script") {
            std::string content;
            if (!readFile(value, content)) {
                return usageError("cannot read script " + value);
            }
            const std::string error = readScript(content);
            if (!error.empty()) {
                return usageError(value + ", " + error);
            }
        } else if (const auto exitCode = ownOption(option, value)) {
            // An exit code of 0 ends the reading too; only nullopt goes on to the next argument.
            return exitCode;
        }
    }
    return std::nullopt;
}

}  // namespace lw::tools
