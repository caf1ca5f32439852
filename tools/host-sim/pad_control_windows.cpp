/*
 * Carries out the pad commands by calling exports of a gamepad DLL found at run time. Each command
 * looks its export up by name through StandInFunction, which gets the module from StandIn, so the
 * first use loads the DLL and later ones find it in the process. No handle or pointer is kept
 * between commands, and the pad state and queues live in the DLL.
 */
#include <windows.h>

#include <string>

#include "pad_control.h"
#include "reply.h"

namespace hostsim {
namespace {

using SetPadFunction = void(WINAPI*)(DWORD, BOOL, WORD, BYTE, BYTE);
using ReadsFunction = DWORD (*)();

// The library's queued keystroke record.
struct Keystroke {
    // Field order and widths must match the record the DLL fills in, 8 bytes in all.
    WORD virtualKey;
    WCHAR unicode;
    WORD flags;
    BYTE userIndex;
    BYTE hidCode;
};
using KeystrokeFunction = DWORD(WINAPI*)(DWORD, DWORD, Keystroke*);
constexpr WORD kKeyDown = 0x0001;

// The stand-in as the plug-in would load it: the copy in the executable's folder, by full path so
// that the system's library is never taken for it.
HMODULE StandIn() {
    if (HMODULE loaded = GetModuleHandleW(L"xinput1_4.dll")) {
        return loaded;
    }
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut off, so no folder can be taken from it.
    if (length == 0 || length >= MAX_PATH) {
        return nullptr;
    }
    std::wstring folder(path, length);
    folder.resize(folder.find_last_of(L"\\/") + 1);
    return LoadLibraryW((folder + L"xinput1_4.dll").c_str());
}

// Null when either the DLL or the export is missing, so callers need one check. Function must
// match the export's signature and calling convention, which the cast cannot verify.
template <class Function>
Function StandInFunction(const char* name) {
    HMODULE library = StandIn();
    return library == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

constexpr const char* kNoStandIn = "no stand-in gamepad library (xinput1_4.dll) in the game folder";

}  // namespace

void LoadStandInPad() {
    StandIn();
}

std::string SetStandInPad(const SetPad& pad) {
    const auto set = StandInFunction<SetPadFunction>("StandInSetPad");
    if (set == nullptr) {
        return ErrorReply(kNoStandIn);
    }
    set(pad.index, pad.connected ? TRUE : FALSE, pad.buttons, pad.leftTrigger, pad.rightTrigger);
    return OkReply(nlohmann::json::object());
}

std::string StandInPadReads() {
    const auto reads = StandInFunction<ReadsFunction>("StandInPadReads");
    if (reads == nullptr) {
        return ErrorReply(kNoStandIn);
    }
    return OkReply(nlohmann::json{{"reads", reads()}});
}

std::string ReadPadQueue(const PadQueue& queue) {
    const auto keystroke = StandInFunction<KeystrokeFunction>("XInputGetKeystroke");
    if (keystroke == nullptr) {
        return ErrorReply(kNoStandIn);
    }
    nlohmann::json presses = nlohmann::json::array();
    // Each successful call removes one entry. Any other result ends the loop, so a disconnected
    // pad or an index above 3 gives an empty list, not an error.
    for (Keystroke stroke{}; keystroke(queue.index, 0, &stroke) == ERROR_SUCCESS;) {
        // Flags 0x0002, a release, masks to 0 and gives false; a press of 0x5800 becomes [22528,
        // true].
        presses.push_back({stroke.virtualKey, (stroke.flags & kKeyDown) != 0});
    }
    return OkReply(nlohmann::json{{"presses", presses}});
}

}  // namespace hostsim
