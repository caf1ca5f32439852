// The gamepad library as the plug-in loads it, under Wine: the game's own copy taken, one in the
// executable's folder never loaded by the plug-in itself, no library at all. Each case runs in a
// folder of its own (CMakeLists.txt), since a process loads the library only once.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "config/settings.h"
#include "platform/os.h"
#include "plugin/pad_chords.h"
#include "recording_loader.h"

namespace {

using SetPad = void(WINAPI*)(DWORD, BOOL, WORD, BYTE, BYTE);
using Reads = DWORD (*)();

template <class Function>
Function StandIn(const char* name) {
    HMODULE library = GetModuleHandleW(L"xinput1_4.dll");
    return library == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The stand-in in this folder, loaded by full path as the game would have loaded its library.
void LoadAsTheGameDoes() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder.resize(folder.find_last_of(L"\\/") + 1);
    ASSERT_NE(LoadLibraryW((folder + L"xinput1_4.dll").c_str()), nullptr);
}

TEST(PadLibrary, TheGamesLibraryIsTakenAndRead) {
    LoadAsTheGameDoes();
    ASSERT_TRUE(pantrix::os::LoadPadLibrary());
    const auto setPad = StandIn<SetPad>("StandInSetPad");
    ASSERT_NE(setPad, nullptr);

    pantrix::os::PadReading reading;
    EXPECT_FALSE(pantrix::os::ReadPad(0, reading));
    setPad(1, TRUE, 0x1020, 90, 255);
    ASSERT_TRUE(pantrix::os::ReadPad(1, reading));
    EXPECT_EQ(reading.buttons, 0x1020);
    EXPECT_EQ(reading.leftTrigger, 90);
    EXPECT_EQ(reading.rightTrigger, 255);

    // A press and its release between two reads: the queued events, A first (the lower code).
    setPad(1, TRUE, 0x1000, 0, 0);
    setPad(1, TRUE, 0x0000, 0, 0);
    pantrix::os::PadEvent event;
    const auto next = [&event] {
        return pantrix::os::ReadPadEvent(1, event)
                   ? std::to_string(event.button) + (event.down ? " down" : " up")
                   : std::string("none");
    };
    EXPECT_EQ(next(), "32 up");  // Back, let go by the first change
    EXPECT_EQ(next(), "4096 up");
    EXPECT_EQ(next(), "none");
    setPad(1, TRUE, 0x0021, 0, 0);
    setPad(1, TRUE, 0x0000, 0, 0);
    EXPECT_EQ(next(), "1 down");
    EXPECT_EQ(next(), "32 down");
    EXPECT_EQ(next(), "1 up");
    EXPECT_EQ(next(), "32 up");
    EXPECT_EQ(next(), "none");
    EXPECT_TRUE(pantrix::os::LoadPadLibrary());  // the first answer, without a second load
}

// A copy in the game's folder (or the current one) that the game did not load is never loaded:
// the system folder's is taken instead.
TEST(PadLibrary, ACopyInTheFolderIsNotLoaded) {
    ASSERT_TRUE(pantrix::os::LoadPadLibrary());
    EXPECT_NE(GetModuleHandleW(L"xinput1_4.dll"), nullptr);
    EXPECT_EQ(StandIn<SetPad>("StandInSetPad"), nullptr) << "the folder's copy was loaded";
}

// One pass looks for each of the four pads once, through the library (how often it looks is
// timed on the virtual clock by the native tests).
TEST(PadLibrary, AnAbsentPadIsAskedForThroughTheLibrary) {
    LoadAsTheGameDoes();
    pantrix::g_settings.PadPantrix = pantrix::PadChord{pantrix::pad_button::kA, "A"};
    pantrix::PollPad();
    const auto reads = StandIn<Reads>("StandInPadReads");
    ASSERT_NE(reads, nullptr);
    EXPECT_EQ(reads(), 4u);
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
