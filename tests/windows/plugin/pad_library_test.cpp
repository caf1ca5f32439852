// The gamepad library as the plug-in loads it, under Wine: the stand-in in the executable's folder
// chosen over the system's, no library at all, and how often an absent pad is asked for. Each case
// runs in a folder of its own (CMakeLists.txt), since a process loads the library only once.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "config/settings.h"
#include "platform/os.h"
#include "plugin/pad_chords.h"
#include "recording_loader.h"

namespace {

using namespace std::chrono_literals;

using SetPad = void(WINAPI*)(DWORD, BOOL, WORD, BYTE, BYTE);
using Reads = DWORD (*)();

template <class Function>
Function StandIn(const char* name) {
    HMODULE library = GetModuleHandleW(L"xinput1_4.dll");
    return library == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

TEST(PadLibrary, TheStandInInTheFolderIsLoadedAndRead) {
    ASSERT_TRUE(pantrix::os::LoadPadLibrary());
    const auto setPad = StandIn<SetPad>("StandInSetPad");
    ASSERT_NE(setPad, nullptr) << "the system's library was loaded, not the folder's";

    pantrix::os::PadReading reading;
    EXPECT_FALSE(pantrix::os::ReadPad(0, reading));
    setPad(1, TRUE, 0x1020, 90, 255);
    ASSERT_TRUE(pantrix::os::ReadPad(1, reading));
    EXPECT_EQ(reading.buttons, 0x1020);
    EXPECT_EQ(reading.leftTrigger, 90);
    EXPECT_EQ(reading.rightTrigger, 255);
    EXPECT_TRUE(pantrix::os::LoadPadLibrary());  // the first answer, without a second load
}

TEST(PadLibrary, AnAbsentPadIsAskedForAtMostEveryTwoSeconds) {
    pantrix::g_settings.PadPantrix = pantrix::PadChord{pantrix::pad_button::kA, "A"};
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 4500ms) {  // 45 passes
        pantrix::PollPad();
        std::this_thread::sleep_for(100ms);
    }
    const auto reads = StandIn<Reads>("StandInPadReads");
    ASSERT_NE(reads, nullptr);
    // Searches at 0, 2 and 4 s, each of the four pads once.
    EXPECT_EQ(reads(), 12u);
    EXPECT_THAT(testing_loader::Texts(), testing::IsEmpty());
}

TEST(PadLibrary, WithoutALibraryThePadIsIgnoredWithOneLine) {
    EXPECT_FALSE(pantrix::os::LoadPadLibrary());
    pantrix::os::PadReading reading;
    EXPECT_FALSE(pantrix::os::ReadPad(0, reading));

    pantrix::g_settings.PadPantrix = pantrix::PadChord{pantrix::pad_button::kA, "A"};
    for (int pass = 0; pass < 5; ++pass) {
        pantrix::PollPad();
    }
    EXPECT_THAT(testing_loader::Texts(),
                testing::ElementsAre("[Pantrix] No gamepad library found: the pad settings are "
                                     "ignored, the keys work as before"));
}

}  // namespace
