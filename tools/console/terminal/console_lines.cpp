/*
 * Stamps status text with the local time and picks its stream, and dumps JSON without indentation,
 * so a value stays on one line.
 */
#include "terminal/console_lines.h"

#include <chrono>

#include "terminal/report_format.h"

namespace pantrix::tool {

void ShowStatus(const ConsoleOptions& options, const ConsoleOutput& output,
                const std::string& text) {
    const std::string line =
        "[" + LocalTimeText(std::chrono::system_clock::now(), false) + "] " + text;
    (options.json ? output.err : output.out)(line);
}

std::string JsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace pantrix::tool
