/*
 * Calls the plug-in's DllMain as an ordinary function inside the test executable and judges it by
 * the lines the recording loader keeps. After an attach the tests poll for the expected text;
 * after other reasons they wait a fixed time and expect silence.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "recording_loader.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

// Matches a whole recorded line, not a part of one, and returns false once the limit has passed.
bool WaitForLine(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto texts = testing_loader::Texts();
        if (std::find(texts.begin(), texts.end(), text) != texts.end()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(EntryPoint, ReasonsOtherThanAttachStartNothing) {
    testing_loader::Reset();
    // These are process detach, thread attach and thread detach; process attach is 1.
    for (DWORD reason : {DWORD{0}, DWORD{2}, DWORD{3}}) {
        EXPECT_EQ(DllMain(GetModuleHandleW(nullptr), reason, nullptr), TRUE) << reason;
    }
    // Silence can't be polled for, so a wrongly started thread gets time to log.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(testing_loader::Lines().empty());
}

// One process can start one worker, so the mismatch and the match run in order here.
TEST(EntryPoint, AttachRunsTheVersionGateOnItsOwnThread) {
    testing_loader::Reset();
    const UINT codePage = GetConsoleOutputCP();

    // This begins with the accepted "410918", so a mere prefix comparison would let it through.
    testing_loader::SetGameVersion("4109180");
    EXPECT_EQ(DllMain(GetModuleHandleW(nullptr), DLL_PROCESS_ATTACH, nullptr), TRUE);
    ASSERT_TRUE(WaitForLine("Pantrix: Wrong version"));
    EXPECT_EQ(testing_loader::Lines().front().level, loader::Error);
    EXPECT_EQ(GetConsoleOutputCP(), codePage);

    // Without this, front() below would still be the mismatch's error line.
    testing_loader::ClearLines();
    testing_loader::SetGameVersion("410918");
    EXPECT_EQ(DllMain(GetModuleHandleW(nullptr), DLL_PROCESS_ATTACH, nullptr), TRUE);
    ASSERT_TRUE(WaitForLine("Pantrix loading..."));
    // The test executable is not the host game: the worker says so and touches no memory.
    ASSERT_TRUE(WaitForLine("[Pantrix] Tharnhold.exe not found, Pantrix stays idle"));
    EXPECT_EQ(testing_loader::Lines().front().level, loader::Info);
}

}  // namespace
