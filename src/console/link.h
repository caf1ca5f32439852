// The TCP link to the console program and the reports echoed over it.
#pragma once

#include <cstdint>
#include <string>

namespace pantrix {

struct ConsoleLink {
    std::uint64_t socket = 0;  // whatever socket() returned, the invalid value included
    bool connected = false;    // written once by the worker
};

extern ConsoleLink g_consoleLink;

// Opens the link to 127.0.0.1:50382; true when it is up.
bool ConnectConsole();

// Logs the message and, while the link is up, echoes it to the console program.
void Report(std::string message);

}  // namespace pantrix
