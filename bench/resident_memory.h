#pragma once
// The resident memory of a process, for benchmarks that report memory per entry or over time.

namespace lw::bench {

// VmRSS from /proc/self/status in bytes, or -1 when it cannot be read.
long residentBytes();
// VmRSS of another process from /proc/<pid>/status in bytes, or -1 when it cannot be read.
long residentBytesOf(int pid);

}  // namespace lw::bench
