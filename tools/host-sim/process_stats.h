// The process's CPU time, handles and memory, for "stats".
#pragma once

#include <nlohmann/json.hpp>

namespace hostsim {

// With `cpuOnly` just cpuMs: the handle probe costs CPU time itself.
nlohmann::json ProcessStats(bool cpuOnly);

}  // namespace hostsim
