// What a typed line asks for, and the bytes that go to the plug-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pantrix::tool {

/// The plug-in reads at most 1023 bytes per receive; a line this long is refused whole.
inline constexpr std::size_t kMaxCommandBytes = 1000;

/// Setout numbers that the plug-in accepts.
inline constexpr int kFirstSetout = 0;
inline constexpr int kLastSetout = 79;

struct Command {
    enum class Action { Nothing, Send, Help, Quit, Refuse };
    Action action = Action::Nothing;
    std::string text;  // Send: the bytes for the plug-in; Refuse: the reason, for people

    bool operator==(const Command&) const = default;
};

/// The words of a command as the plug-in splits them (at blanks only, a run of blanks being one
/// separator).
std::vector<std::string_view> SplitWords(std::string_view text);

/// Reads one typed line (its line end, if any, included or not). Short forms are expanded ("set 5"
/// becomes "pantrix set 5"); the full form is sent as typed. A setout number outside 0 to 79, a
/// word the plug-in would not understand, and control characters are refused here.
Command InterpretCommand(std::string_view line);

/// The commands, for "help".
std::string HelpText();

}  // namespace pantrix::tool
