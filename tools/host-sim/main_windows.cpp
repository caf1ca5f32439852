// Simulated Tharnhold.exe: loads the stand-in loader from its own folder and runs until "quit"
// arrives on stdin.
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

int main() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder.resize(folder.find_last_of(L"\\/") + 1);
    HMODULE loader = LoadLibraryW((folder + L"loader.dll").c_str());
    if (loader == nullptr) {
        std::fprintf(stderr, "host-sim: loader.dll not found next to Tharnhold.exe\n");
        return 2;
    }
    using StartFunction = void (*)();
    auto start = reinterpret_cast<StartFunction>(
        reinterpret_cast<void*>(GetProcAddress(loader, "LoaderStart")));
    if (start != nullptr) {
        start();
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit" || line == "quit\r") {
            break;
        }
    }
    return 0;
}
