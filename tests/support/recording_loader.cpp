/*
 * Keeps log lines in memory: a LOG's destructor appends its text to one mutex-guarded list, which
 * the readers copy out. Lines are stored whatever their level.
 */
#include "recording_loader.h"

#include <cstring>
#include <mutex>
#include <new>

namespace {

// GameVersion points at this buffer, so a new version is written in place and pointers already
// taken see it.
char g_version[64] = "410918";
bool g_failLines = false;

// Built on first use, so a line logged during static initialisation finds it ready.
std::mutex& LinesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<testing_loader::Line>& StoredLines() {
    static std::vector<testing_loader::Line> lines;
    return lines;
}

}  // namespace

namespace loader {

const char* const GameVersion = g_version;
LogLevel MinLogLevel = Debug;

LOG::LOG(LogLevel lineLevel) : level(lineLevel) {
    if (g_failLines) {
        // A constructor that throws means the destructor never runs, so no line is stored.
        throw std::bad_alloc();
    }
}

LOG::~LOG() {
    std::string text = s.str();
    if (!text.empty()) {
        std::lock_guard<std::mutex> lock(LinesMutex());
        StoredLines().push_back({level, std::move(text)});
    }
}

}  // namespace loader

namespace testing_loader {

std::vector<Line> Lines() {
    std::lock_guard<std::mutex> lock(LinesMutex());
    return StoredLines();
}

std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const Line& line : Lines()) {
        texts.push_back(line.text);
    }
    return texts;
}

void ClearLines() {
    std::lock_guard<std::mutex> lock(LinesMutex());
    StoredLines().clear();
}

void SetGameVersion(const char* version) {
    std::strncpy(g_version, version, sizeof g_version - 1);
    // strncpy adds no terminator when the version has 63 characters or more.
    g_version[sizeof g_version - 1] = '\0';
}

void SetMinLogLevel(loader::LogLevel level) {
    loader::MinLogLevel = level;
}

void FailLines(bool fail) {
    g_failLines = fail;
}

void Reset() {
    g_failLines = false;
    SetGameVersion("410918");
    SetMinLogLevel(loader::Debug);
    ClearLines();
}

}  // namespace testing_loader
