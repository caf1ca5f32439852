// The game's window and the other program's: each brings itself to the front when asked, on its
// own thread, as a window the player clicks on would.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "game_window.h"
#include "reply.h"

namespace hostsim {
namespace {

using nlohmann::json;

constexpr wchar_t kGameClass[] = L"HostSimGameWindow";
constexpr wchar_t kOtherClass[] = L"HostSimOtherProgram";
// Messages from WM_APP up are left to applications, so this one can't be mistaken for a system
// message.
constexpr UINT kComeToFront = WM_APP + 1;

// Set on the window's thread before the event that OpenGameWindow waits for. In the other
// program's process both handles stay null.
HWND g_gameWindow = nullptr;
HWND g_otherWindow = nullptr;
PROCESS_INFORMATION g_other{};

// Serves both windows, each in its own process and on the thread that created it.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kComeToFront:
            SetForegroundWindow(window);
            return 0;
        // As a game does: Alt and F10 open no menu that would take the keys, and the window
        // stays until the program ends.
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
        case WM_CLOSE:
            // Passing WM_CLOSE on to DefWindowProcW would destroy the window.
            return 0;
        case WM_SYSCOMMAND:
            // The system uses the low four bits of wParam itself, so they are masked off before
            // comparing: 0xF102 still counts as SC_KEYMENU, 0xF100.
            if ((wParam & 0xFFF0) == SC_KEYMENU) {
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Shown without taking the front.
HWND CreateShownWindow(const wchar_t* className, const wchar_t* title) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    // Messages go to the queue of the creating thread, so the caller must go on to handle messages
    // on this same thread.
    HWND window = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, 40, 40, 640, 360,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window != nullptr) {
        ShowWindow(window, SW_SHOWNOACTIVATE);
    }
    return window;
}

void HandleMessages() {
    MSG message;
    // GetMessageW returns 0 on WM_QUIT and -1 on an error; comparing with > 0 ends the loop on
    // both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The null test comes first, as a handle not yet set would otherwise match "no window in front". A
// window of this process other than the known one still counts as "game".
std::string WindowOwner(HWND window) {
    if (window == nullptr) {
        return "none";
    }
    if (window == GetDesktopWindow() || window == GetShellWindow()) {
        return "desktop";
    }
    if (window == g_gameWindow) {
        return "game";
    }
    if (window == g_otherWindow) {
        return "other";
    }
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId() ? "game" : "another";
}

bool StartOtherProgram(std::string& error) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The path is quoted because it may contain spaces. CreateProcessW may write into the command
    // line, hence the modifiable string.
    std::wstring line = L"\"" + std::wstring(path) + L"\" --other-program " +
                        std::to_wstring(GetCurrentProcessId());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (CreateProcessW(path, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &g_other) == 0) {
        error = "the other program did not start";
        return false;
    }
    // Looks every 50 ms, for 10 seconds at most. The process id must match too, since another game
    // on the same desktop may have a window of this class.
    for (int wait = 0; wait < 200 && g_otherWindow == nullptr; ++wait) {
        Sleep(50);
        HWND window = FindWindowW(kOtherClass, nullptr);
        DWORD process = 0;
        if (window != nullptr && GetWindowThreadProcessId(window, &process) != 0 &&
            process == g_other.dwProcessId) {
            g_otherWindow = window;
        }
    }
    if (g_otherWindow == nullptr) {
        error = "the other program opened no window";
        return false;
    }
    return true;
}

}  // namespace

bool OpenGameWindow() {
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread([opened] {
        g_gameWindow = CreateShownWindow(kGameClass, L"Tharnhold (simulated)");
        // Signalled even when no window was created, so the opener learns of the failure at once
        // instead of waiting out its 10 seconds.
        SetEvent(opened);
        if (g_gameWindow != nullptr) {
            HandleMessages();
        }
    }).detach();
    WaitForSingleObject(opened, 10000);
    CloseHandle(opened);
    return g_gameWindow != nullptr;
}

int RunOtherProgram(const char* parentPid) {
    // SYNCHRONIZE is all that waiting needs. Text that is no number gives process 0, which can't
    // be opened, so the program ends with 1.
    HANDLE parent =
        OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::strtoul(parentPid, nullptr, 10)));
    if (parent == nullptr || CreateShownWindow(kOtherClass, L"Another program") == nullptr) {
        return 1;
    }
    for (;;) {
        // Wakes for the parent's end or for messages; with one handle, WAIT_OBJECT_0 + 1 means
        // messages.
        const DWORD woke = MsgWaitForMultipleObjects(1, &parent, FALSE, INFINITE, QS_ALLINPUT);
        if (woke != WAIT_OBJECT_0 + 1) {
            return 0;  // the game ended
        }
        MSG message;
        // Empties the queue, because the wait above does not wake again for messages that were
        // already there.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

std::string BringToFront(const Foreground& command) {
    // Runs on the first call only. A failure is remembered too, and later calls don't try again.
    static const bool opened = OpenGameWindow();
    (void)opened;
    if (command.bring) {
        std::string error;
        if (*command.bring == FrontWindow::Game && g_gameWindow == nullptr) {
            return ErrorReply("the game has no window (no graphics driver)");
        }
        if (*command.bring == FrontWindow::Other && g_otherWindow == nullptr &&
            !StartOtherProgram(error)) {
            return ErrorReply(error);
        }
        HWND wanted = *command.bring == FrontWindow::Game ? g_gameWindow : g_otherWindow;
        // Posting returns at once, so the front window is polled every 20 ms, for up to 2 seconds.
        PostMessageW(wanted, kComeToFront, 0, 0);
        for (int wait = 0; wait < 100 && GetForegroundWindow() != wanted; ++wait) {
            Sleep(20);
        }
        if (GetForegroundWindow() != wanted) {
            return ErrorReply("the window did not come to the front; in front: " +
                              WindowOwner(GetForegroundWindow()));
        }
    }
    // Without a window to bring, the command only reports.
    return OkReply(json{{"front", WindowOwner(GetForegroundWindow())},
                        {"gameWindow", g_gameWindow != nullptr}});
}

}  // namespace hostsim
