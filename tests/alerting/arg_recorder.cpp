// Test helper: writes each of its arguments after the first to the file the first names,
// every one followed by a NUL byte. Written beside it and renamed, so that whoever waits for
// the file sees it whole.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const std::string target = argv[1];
    const std::string partial = target + ".part";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (out == nullptr) {
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        std::fwrite(argument.data(), 1, argument.size(), out);
        std::fputc('\0', out);
    }
    if (std::fclose(out) != 0) {
        return 1;
    }
    return std::rename(partial.c_str(), target.c_str()) == 0 ? 0 : 1;
}
