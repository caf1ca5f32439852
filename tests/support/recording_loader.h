// A loader for tests: the four loader names, with every line kept in memory.
#pragma once

#include <string>
#include <vector>

#include "platform/loader_exports.h"

namespace testing_loader {

struct Line {
    loader::LogLevel level;
    std::string text;
};

// The lines written so far (lines with nothing inserted are dropped, as the stand-in does).
std::vector<Line> Lines();
// Only the texts, in order.
std::vector<std::string> Texts();
void ClearLines();

// Changes what loader::GameVersion points to (at most 63 bytes).
void SetGameVersion(const char* version);
void SetMinLogLevel(loader::LogLevel level);

// While on, building a line throws, as a loader out of memory would.
void FailLines(bool fail);

// Restores version "410918", threshold 0, lines that do not fail and an empty log.
void Reset();

}  // namespace testing_loader
