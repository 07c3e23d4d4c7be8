#include "resident_memory.h"

#include <fstream>
#include <string>

namespace lw::bench {

long residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib * 1024;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

}  // namespace lw::bench
