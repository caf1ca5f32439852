// The cost of one log line of the shipped DLL through a loader built with Microsoft's ABI: the
// loader's constructor, the layout check, three inserts through msvcp140 and the destructor (with
// whatever the loader does to emit the line). Run in a folder that holds that loader.dll;
// prints the median and the spread over batches.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "log/log.h"

int main(int argc, char** argv) {
    const int batches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    constexpr int kLinesPerBatch = 200;
    std::vector<double> perLine;
    for (int batch = 0; batch < batches; ++batch) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLinesPerBatch; ++i) {
            pantrix::LogInfo("[Pantrix] NotEnough ", std::uint32_t{1}, " c ", std::int32_t{-i});
        }
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        perLine.push_back(took.count() / kLinesPerBatch);
    }
    std::sort(perLine.begin(), perLine.end());
    std::printf("One log line: median %.1f us, min %.1f us, max %.1f us (%d batches of %d)\n",
                perLine[perLine.size() / 2], perLine.front(), perLine.back(), batches,
                kLinesPerBatch);
    return 0;
}
