// "key": key events through SendInput, and the watch that times how soon the plug-in's refill
// shows in the carried items.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "game/memory_map.h"
#include "key_input.h"
#include "reply.h"
#include "world.h"

namespace hostsim {
namespace {

namespace map = pantrix::host_map;
using nlohmann::json;

// Waits until the data slot's carried items differ from `before`; the time from `start` in ms,
// or null when they did not change within the timeout.
json WatchCarried(const std::string& before, LARGE_INTEGER start, std::uint32_t timeoutMs) {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    const auto elapsedMs = [&] {
        QueryPerformanceCounter(&now);
        return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) /
               static_cast<double>(frequency.QuadPart);
    };
    const unsigned char* carried = CarriedEntries(g_world.dataSlot);
    while (elapsedMs() < timeoutMs) {
        if (std::memcmp(before.data(), carried, before.size()) != 0) {
            return elapsedMs();
        }
        Sleep(1);
    }
    return nullptr;
}

}  // namespace

std::string PressKey(const Key& key) {
    Region& save = g_world.saveData;
    if (key.watchTimeoutMs && !save.readable()) {
        return Refused(save);
    }
    const std::string before =
        key.watchTimeoutMs
            ? std::string(reinterpret_cast<const char*>(CarriedEntries(g_world.dataSlot)),
                          map::kCarriedBytes)
            : std::string();
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    const auto send = [&](bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key.virtualKey;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        return SendInput(1, &input, sizeof input);
    };
    UINT sent = 0;
    if (key.action != KeyAction::Up) {
        sent += send(false);
    }
    if (key.action != KeyAction::Down) {
        sent += send(true);
    }
    json reply{{"sent", sent}};
    if (key.watchTimeoutMs) {
        reply["changedAfterMs"] = WatchCarried(before, start, *key.watchTimeoutMs);
    }
    return OkReply(reply);
}

}  // namespace hostsim
