// What the benchmarks' stand-in loader counts of the log lines it drops.
#pragma once

#include <cstddef>

namespace bench_log {

extern std::size_t g_lines;  // lines with anything in them
extern std::size_t g_bytes;  // their bytes

}  // namespace bench_log
