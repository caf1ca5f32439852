// Simulated Tharnhold.exe: lays out the host data the plug-in reads at the real offsets, loads
// the stand-in loader from its own folder, advances the active slot's activity counter on a game
// thread and serves the control channel on stdin/stdout until "quit" (or the end of stdin).
//
// The host never queries key states: under Wine the "pressed since the last query" bit is shared
// by every poller, and the plug-in must be the only one.
#if defined(_WIN32)

#include <windows.h>

#include <cstddef>
#include <iostream>
#include <string>
#include <thread>

#include "command.h"
#include "execute.h"
#include "flipping.h"
#include "game_window.h"
#include "game_writes.h"
#include "pad_control.h"
#include "reply.h"
#include "world.h"

namespace {

using nlohmann::json;

// One WriteFile per reply, past the C runtime: the loader writes its log lines to the same pipe
// through a runtime of its own, and fwrite hands a reply longer than its buffer (a storage read is
// about 8 KB) to the system in pieces, between which a log line could land.
void Send(const std::string& reply) {
    const std::string line = reply + "\n";
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    for (std::size_t at = 0; at < line.size();) {
        DWORD written = 0;
        if (WriteFile(out, line.data() + at, static_cast<DWORD>(line.size() - at), &written,
                      nullptr) == 0 ||
            written == 0) {
            return;  // the driver is gone
        }
        at += written;
    }
}

bool StartLoader() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder.resize(folder.find_last_of(L"\\/") + 1);
    HMODULE loader = LoadLibraryW((folder + L"loader.dll").c_str());
    if (loader == nullptr) {
        return false;
    }
    using StartFunction = void (*)();
    auto start = reinterpret_cast<StartFunction>(
        reinterpret_cast<void*>(GetProcAddress(loader, "LoaderStart")));
    if (start != nullptr) {
        start();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--other-program") {
        return hostsim::RunOtherProgram(argv[2]);
    }
    hostsim::g_codePageAtStart = GetConsoleOutputCP();
    if (const auto problem = hostsim::BuildWorld()) {
        Send(hostsim::ErrorReply("host-sim: " + *problem));
        return 3;
    }
    hostsim::LoadStandInPad();
    std::thread game(hostsim::GameThread);
    const auto stopGame = [&game] {
        hostsim::StopFlipping();
        if (hostsim::GameWriting()) {
            hostsim::StopItemWriter();
        }
        hostsim::g_stopping.store(true);
        game.join();
    };
    if (!StartLoader()) {
        Send(hostsim::ErrorReply("host-sim: loader.dll not found next to Tharnhold.exe"));
        stopGame();
        return 2;
    }
    Send(hostsim::OkReply(json{{"event", "ready"}, {"moduleBase", hostsim::g_world.moduleBase}}));

    std::string line;
    bool quit = false;
    while (!quit && std::getline(std::cin, line)) {
        const hostsim::Parsed parsed = hostsim::ParseCommand(line);
        Send(parsed.command ? hostsim::Respond(*parsed.command, quit)
                            : hostsim::ErrorReply(parsed.error));
    }
    // The plug-in's worker may still be running: the process ends around it, as a game's does.
    stopGame();
    return 0;
}

#endif
