// The program is not hosted by the loader, so it defines the loader's names itself. Only the
// executable links this file: the tests bring their own recording loader.
#include "check/check_loader.h"

#include "platform/loader_exports.h"

namespace {
std::vector<std::string> g_lines;
}  // namespace

namespace loader {

const char* const GameVersion = "";
LogLevel MinLogLevel = Debug;

LOG::LOG(LogLevel lineLevel) : level(lineLevel) {}

LOG::~LOG() {
    std::string text = s.str();
    if (!text.empty()) {
        g_lines.push_back(std::move(text));
    }
}

}  // namespace loader

namespace pantrix::tool {

std::vector<std::string> TakeCheckLogLines() {
    std::vector<std::string> lines;
    lines.swap(g_lines);
    return lines;
}

}  // namespace pantrix::tool
