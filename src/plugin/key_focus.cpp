#include "plugin/key_focus.h"

#include "config/settings.h"
#include "platform/os.h"

namespace pantrix {
namespace {

bool g_looked = false;
bool g_forGame = true;

}  // namespace

void BeginFocusPass() {
    g_looked = false;
}

bool PressIsForGame() {
    if (g_settings.KeysAnyWindow) {
        return true;
    }
    if (!g_looked) {
        g_forGame = !os::AnotherProgramInFront();
        g_looked = true;
    }
    return g_forGame;
}

}  // namespace pantrix
