// The gamepad library as the plug-in loads it, under Wine: the game's own copy taken, one in the
// executable's folder never loaded by the plug-in itself, no library at all. Each case runs in a
// folder of its own (CMakeLists.txt), since a process loads the library only once.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/os.h"
#include "plugin/pad_chords.h"
#include "recording_loader.h"

namespace {

using SetPad = void(WINAPI*)(DWORD, BOOL, WORD, BYTE, BYTE);
using Reads = DWORD (*)();

// The library's queued keystroke record, as the game reads it.
struct Keystroke {
    WORD virtualKey;
    WCHAR unicode;
    WORD flags;
    BYTE userIndex;
    BYTE hidCode;
};
using GetKeystroke = DWORD(WINAPI*)(DWORD, DWORD, Keystroke*);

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

    // The library's queue of presses belongs to the game: passes of the plug-in in between take
    // nothing from it, and the game still reads every press and release, in order.
    const auto keystroke = StandIn<GetKeystroke>("XInputGetKeystroke");
    ASSERT_NE(keystroke, nullptr);
    const auto gameReads = [keystroke] {
        std::vector<std::string> strokes;
        for (Keystroke stroke{}; keystroke(1, 0, &stroke) == ERROR_SUCCESS;) {
            strokes.push_back(std::to_string(stroke.virtualKey) +
                              ((stroke.flags & 1) != 0 ? " down" : " up"));
        }
        return strokes;
    };
    setPad(1, TRUE, 0, 0, 0);
    gameReads();
    pantrix::g_settings.PadPantrix = pantrix::PadChord{pantrix::pad_button::kY, "Y"};
    pantrix::PollPad();  // finds pad 1
    for (const WORD buttons : {0x1000, 0x0000, 0x0021, 0x0000}) {
        setPad(1, TRUE, buttons, 0, 0);
        pantrix::PollPad();
    }
    // A, then DPadUp and Back together (the library's codes: A 0x5800, DPadUp 0x5810, Back 0x5815).
    EXPECT_THAT(gameReads(), testing::ElementsAre("22528 down", "22528 up", "22544 down",
                                                  "22549 down", "22544 up", "22549 up"));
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
