// The shipped DLL's log seam against a stand-in loader built with Microsoft's ABI. The program
// runs in a folder that holds one build of loader.dll; PANTRIX_EXPECT says which layout its
// loader::LOG has: "stringstream", "ostringstream" or "unknown".
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "log/log.h"
#include "platform/module_imports_windows.h"
#include "plugin/load.h"
#include "text_lines.h"

// The loader's threshold, written by the tests as the loader's own settings would.
extern "C" __declspec(dllimport) std::int32_t pantrix_loader_MinLogLevel;

namespace {

struct Line {
    int level;
    std::string text;
};

// "2026-12-12 21:59:09.123 [1] text", text possibly empty; other lines are the loader's own.
std::vector<Line> LoaderLines() {
    std::vector<Line> lines;
    for (const std::string& raw : TextLines("loader.log")) {
        const auto open = raw.find(" [");
        const auto close = raw.find(']', open);
        if (raw.size() < 24 || open != 23 || close == std::string::npos ||
            raw.compare(close + 1, 9, " [loader]") == 0) {
            continue;
        }
        const std::string text = close + 2 <= raw.size() ? raw.substr(close + 2) : "";
        lines.push_back({std::atoi(raw.c_str() + open + 2), text});
    }
    return lines;
}

std::string Expected() {
    const char* expect = std::getenv("PANTRIX_EXPECT");
    return expect != nullptr ? expect : "stringstream";
}

bool LayoutKnown() {
    return Expected() != "unknown";
}

constexpr char kFallback[] = "nativePC/plugins/Pantrix.log";

class LoaderLink : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories("nativePC/plugins");
        pantrix_loader_MinLogLevel = 0;
        skip_ = LoaderLines().size();
    }
    void TearDown() override { pantrix_loader_MinLogLevel = 0; }

    // The lines this test wrote.
    std::vector<Line> NewLines() const {
        auto lines = LoaderLines();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(skip_));
        return lines;
    }

    std::size_t skip_ = 0;
};

// Threads of this process right now.
int ThreadCount() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    }
    CloseHandle(snapshot);
    return count;
}

// Committed private memory of the process, summed page range by page range.
std::uint64_t CommittedPrivate() {
    std::uint64_t total = 0;
    MEMORY_BASIC_INFORMATION info;
    for (auto* at = static_cast<unsigned char*>(nullptr);
         VirtualQuery(at, &info, sizeof info) == sizeof info; at += info.RegionSize) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) {
            total += info.RegionSize;
        }
        if (info.RegionSize == 0) {
            break;
        }
    }
    return total;
}

TEST_F(LoaderLink, AMessageOfSeveralPartsIsOneLine) {
    pantrix::LogInfo("[Pantrix] NotEnough ", std::uint32_t{4000000000u}, " c ", std::int32_t{-4});
    pantrix::LogInfo("[Pantrix] Pantrix form Set", std::int32_t{7},
                     std::string(" [\xce\xa9\xe3\x83\xa1\xe3\x82\xac \xc3\xbc]"));
    pantrix::Log(loader::Error, "Pantrix: Wrong version");

    const auto lines = NewLines();
    ASSERT_EQ(lines.size(), 3u) << "every object emits its line";
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(lines[2].level, 3);
    if (LayoutKnown()) {
        EXPECT_EQ(lines[0].text, "[Pantrix] NotEnough 4000000000 c -4");
        EXPECT_EQ(lines[1].text,
                  "[Pantrix] Pantrix form Set7 [\xce\xa9\xe3\x83\xa1\xe3\x82\xac \xc3\xbc]");
        EXPECT_EQ(lines[2].text, "Pantrix: Wrong version");
        EXPECT_FALSE(std::filesystem::exists(kFallback));
    } else {
        // Nothing went into an object of unknown layout: the lines went to the plug-in's own file.
        for (const Line& line : lines) {
            EXPECT_EQ(line.text, "");
        }
        const auto fallback = TextLines(kFallback);
        ASSERT_GE(fallback.size(), 4u);
        EXPECT_NE(fallback[0].find("layout Pantrix does not know"), std::string::npos)
            << fallback[0];
        EXPECT_EQ(fallback[fallback.size() - 3], "[1] [Pantrix] NotEnough 4000000000 c -4");
        EXPECT_EQ(fallback.back(), "[3] Pantrix: Wrong version");
    }
}

TEST_F(LoaderLink, BelowTheThresholdNothingIsInsertedYetTheLineIsEmitted) {
    pantrix_loader_MinLogLevel = 2;
    pantrix::LogInfo("[Pantrix] Ready...");
    pantrix::Log(loader::Error, "Pantrix: Wrong version");
    const auto lines = NewLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(lines[0].text, "");
    EXPECT_EQ(lines[1].text, LayoutKnown() ? "Pantrix: Wrong version" : "");
}

TEST_F(LoaderLink, ManyLinesLeaveMemoryFlat) {
    for (int i = 0; i < 200; ++i) {
        pantrix::LogInfo("[Pantrix] [Console] invalid setout number ", std::int32_t{-i});
    }
    const std::uint64_t before = CommittedPrivate();
    for (int i = 0; i < 2000; ++i) {
        pantrix::LogInfo("[Pantrix] [Console] invalid setout number ", std::int32_t{-i});
    }
    const std::uint64_t after = CommittedPrivate();
    EXPECT_EQ(NewLines().size(), 2200u);
    // A leak of one stream buffer per line would be hundreds of KiB here.
    EXPECT_LT(after, before + 128 * 1024) << before << " -> " << after;
}

// The check that keeps Pantrix out of a stream whose runtime is not msvcp140.dll.
TEST(ModuleImports, ReadsTheImportDirectoryOfAMappedModule) {
    const void* loader = pantrix::ModuleHolding(reinterpret_cast<const void*>(
        GetProcAddress(GetModuleHandleW(L"loader.dll"), "??1LOG@loader@@QEAA@XZ")));
    ASSERT_EQ(loader, static_cast<const void*>(GetModuleHandleW(L"loader.dll")));
    EXPECT_TRUE(pantrix::ModuleImports(loader, "msvcp140.dll"));
    EXPECT_TRUE(pantrix::ModuleImports(loader, "MSVCP140.DLL"));
    EXPECT_FALSE(pantrix::ModuleImports(loader, "msvcp140"));
    EXPECT_FALSE(pantrix::ModuleImports(GetModuleHandleW(L"kernel32.dll"), "msvcp140.dll"));
    EXPECT_TRUE(pantrix::ModuleImports(GetModuleHandleW(nullptr), "loader.dll"));
    EXPECT_FALSE(pantrix::ModuleImports(nullptr, "msvcp140.dll"));
    EXPECT_EQ(pantrix::ModuleHolding(nullptr), nullptr);
}

// Run with THARNHOLD_VERSION or LOADER_NULL_VERSION set so that the loader offers no version
// this plug-in knows.
TEST_F(LoaderLink, LoadRefusesAVersionItDoesNotKnow) {
    const int threads = ThreadCount();
    EXPECT_FALSE(Load());
    const auto lines = NewLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 3);
    EXPECT_EQ(lines[0].text, LayoutKnown() ? "Pantrix: Wrong version" : "");
    Sleep(50);
    EXPECT_EQ(ThreadCount(), threads) << "a worker thread started";
}

}  // namespace
