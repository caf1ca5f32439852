// "stats": what a soak or an idle measurement watches of this process.
#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

#include <cstdint>

#include "process_stats.h"

namespace hostsim {
namespace {

using nlohmann::json;

double Milliseconds(const FILETIME& time) {
    const std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    return static_cast<double>(ticks) / 10000.0;  // 100 ns ticks
}

// Handles open in this process. Some systems (Wine among them) report no count, so the handle
// values are probed instead.
std::uint64_t HandleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0) {
        return count;
    }
    std::uint64_t found = 0;
    DWORD flags = 0;
    for (std::uintptr_t value = 4; value < 0x8000; value += 4) {
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++found;
        }
    }
    return found;
}

// Committed private memory, from the address space itself: heaps, thread stacks and VirtualAlloc
// blocks, whether or not the system keeps a private-usage counter.
std::uint64_t CommittedPrivateBytes() {
    std::uint64_t total = 0;
    MEMORY_BASIC_INFORMATION info{};
    for (auto* at = static_cast<unsigned char*>(nullptr);
         VirtualQuery(at, &info, sizeof info) == sizeof info;
         at = static_cast<unsigned char*>(info.BaseAddress) + info.RegionSize) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) {
            total += info.RegionSize;
        }
    }
    return total;
}

}  // namespace

// What a soak or an idle measurement watches: CPU time, handles and memory of this process.
json ProcessStats(bool cpuOnly) {
    HANDLE self = GetCurrentProcess();
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(self, &created, &exited, &kernel, &user);
    const double cpuMs = Milliseconds(kernel) + Milliseconds(user);
    if (cpuOnly) {
        return json{{"cpuMs", cpuMs}};
    }
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    K32GetProcessMemoryInfo(self, &memory, sizeof memory);
    return json{{"handles", HandleCount()},
                {"privateBytes", CommittedPrivateBytes()},
                {"workingSet", memory.WorkingSetSize},
                {"cpuMs", cpuMs}};
}

}  // namespace hostsim
