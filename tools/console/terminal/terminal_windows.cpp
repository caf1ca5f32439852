#if defined(_WIN32)
#include <windows.h>

#include "terminal/terminal.h"

namespace pantrix::tool {

bool PrepareTerminal() {
    // Setout names are UTF-8; the console's own code page would show them garbled.
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode)) {
        return false;  // redirected to a file or a pipe
    }
    return SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace pantrix::tool
#endif
