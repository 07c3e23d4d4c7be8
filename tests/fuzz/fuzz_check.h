#pragma once
// A failed check aborts, so that libFuzzer reports it like a crash and keeps the input.
#include <cstdio>
#include <cstdlib>

#define LW_FUZZ_CHECK(condition, what)                                                         \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, __FILE__, __LINE__); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
