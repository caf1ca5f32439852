// The loader and OS names the plug-in's code calls, with nothing behind them: log lines are built
// and dropped (only counted, bench_log.h), and the refill's 100 ms pause costs nothing, so only the
// refill's own work is timed.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "bench_log.h"

#include "platform/loader_exports.h"
#include "platform/os.h"

namespace bench_log {

std::size_t g_lines = 0;
std::size_t g_bytes = 0;

}  // namespace bench_log

namespace loader {

const char* const GameVersion = "410918";
LogLevel MinLogLevel = Info;

LOG::LOG(LogLevel lineLevel) : level(lineLevel) {}
LOG::~LOG() {
    const auto size = static_cast<std::size_t>(s.tellp());
    bench_log::g_lines += size > 0 ? 1 : 0;
    bench_log::g_bytes += size;
}

}  // namespace loader

namespace pantrix::os {

std::uint64_t HostModuleBase() {
    return 0x140000000;
}
Clock::time_point Now() {
    return Clock::now();
}
void SleepFor(Clock::duration) {}
void PlatformSleep(std::uint32_t) {}
std::uint16_t KeyState(std::int32_t) {
    return 0;
}
bool LoadPadLibrary() {
    return false;
}
bool ReadPad(std::uint32_t, PadReading&) {
    return false;
}
bool AnotherProgramInFront() {
    return false;
}
void PlayCue(Cue) {}
void SetConsoleOutputUtf8() {}
bool PinModule() {
    return true;
}

}  // namespace pantrix::os
