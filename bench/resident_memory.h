#pragma once
// The resident memory of this process, for benchmarks that report memory per entry.

namespace lw::bench {

// VmRSS from /proc/self/status in bytes, or -1 when it cannot be read.
long residentBytes();

}  // namespace lw::bench
