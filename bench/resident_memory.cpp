/*
 * Scans a /proc status file for the VmRSS line and converts its KiB figure to bytes; a file that
 * cannot be opened fails the first read and gives -1.
 */
#include "resident_memory.h"

#include <fstream>
#include <string>

namespace lw::bench {

namespace {

long residentBytesIn(const std::string& statusPath) {
    std::ifstream status(statusPath);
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

}  // namespace

long residentBytes() {
    return residentBytesIn("/proc/self/status");
}

long residentBytesOf(int pid) {
    return residentBytesIn("/proc/" + std::to_string(pid) + "/status");
}

}  // namespace lw::bench
