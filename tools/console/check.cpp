/*
 * Answers every call with one error line and returns 2.
 */
#include "check.h"

namespace pantrix::tool {

int RunCheck(const std::string&, const ConsoleOutput& output) {
    output.err("check is not available yet.");
    return 2;
}

}  // namespace pantrix::tool
