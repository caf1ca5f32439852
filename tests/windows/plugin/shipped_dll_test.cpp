// The shipped pantrix.dll, loaded as the mod loader loads it, next to the MSVC-ABI stand-in
// loader.dll: its entry point runs Load on its own thread, which logs through the loader. The
// program is not the game, so a started worker finds no Tharnhold.exe and stays idle.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string LoaderLog() {
    std::ifstream file("loader.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool WaitFor(const auto& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool Logged(const std::string& levelAndText) {
    return LoaderLog().find(levelAndText + "\r\n") != std::string::npos;
}

// Run with the version the loader offers; the ctest registration sets it.
TEST(ShippedDll, TheRightVersionStartsTheWorkerAndPinsTheLibrary) {
    DeleteFileW(L"loader.log");
    const HMODULE plugin = LoadLibraryW(L"pantrix.dll");
    ASSERT_NE(plugin, nullptr) << "error " << GetLastError();
    EXPECT_TRUE(WaitFor([] { return Logged("[1] Pantrix loading..."); })) << LoaderLog();
    EXPECT_TRUE(WaitFor([] {
        return Logged("[1] [Pantrix] Tharnhold.exe not found, Pantrix stays idle");
    })) << LoaderLog();
    // A loader may free a plug-in whose Load returned false; the worker's code must stay.
    FreeLibrary(plugin);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(GetModuleHandleW(L"pantrix.dll"), nullptr) << "pantrix.dll was unloaded";
}

// Run with a version the plug-in does not know, or none.
TEST(ShippedDll, AnotherVersionLogsAtLevel3AndLetsTheLibraryGo) {
    DeleteFileW(L"loader.log");
    const HMODULE plugin = LoadLibraryW(L"pantrix.dll");
    ASSERT_NE(plugin, nullptr) << "error " << GetLastError();
    EXPECT_TRUE(WaitFor([] { return Logged("[3] Pantrix: Wrong version"); })) << LoaderLog();
    EXPECT_EQ(LoaderLog().find("Pantrix loading..."), std::string::npos);
    // Once the entry point's thread has ended, the loader's own reference is the last one.
    FreeLibrary(plugin);
    EXPECT_TRUE(WaitFor([] { return GetModuleHandleW(L"pantrix.dll") == nullptr; }))
        << "pantrix.dll stayed loaded without a worker";
}

}  // namespace
