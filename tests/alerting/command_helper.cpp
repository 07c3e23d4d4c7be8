// Test helper: a command that misbehaves on request. Options, in any order:
//   --stderr TEXT   writes TEXT to standard error
//   --sleep MS      then sleeps that long
//   --ignore-term   does not end when asked to (SIGTERM)
//   --touch FILE    after sleeping, creates FILE
//   --exit N        and ends with status N (0 without it)
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    int status = 0;
    long sleepMs = 0;
    std::string touch;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
            continue;
        }
        if (i + 1 >= argc) {
            return 100;
        }
        const std::string value = argv[++i];
        if (option == "--stderr") {
            std::fputs(value.c_str(), stderr);
            std::fflush(stderr);
        } else if (option == "--sleep") {
            sleepMs = std::strtol(value.c_str(), nullptr, 10);
        } else if (option == "--touch") {
            touch = value;
        } else if (option == "--exit") {
            status = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
        } else {
            return 100;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    if (!touch.empty()) {
        std::FILE* file = std::fopen(touch.c_str(), "wb");
        if (file == nullptr || std::fclose(file) != 0) {
            return 101;
        }
    }
    return status;
}
