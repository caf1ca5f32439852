/*
 * Tells whether standard output is a terminal, with nothing to prepare.
 */
#if !defined(_WIN32)
#include <unistd.h>

#include "terminal/terminal.h"

namespace pantrix::tool {

bool PrepareTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

}  // namespace pantrix::tool
#endif
