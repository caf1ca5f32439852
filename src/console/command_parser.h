// How the plug-in reads the text commands the console program sends. Portable and free of the
// rest of the plug-in, so that the console program links the same reading.
#pragma once

#include <cstdint>
#include <string_view>

namespace pantrix {

enum class ConsoleCommandKind {
    None,        // not a command: ignored without a message
    Default,     // switch to DefaultSetout, save, refill
    Set,         // `setout` is the number asked for, valid or not
    Reload,      // read the three files again
    Undo,        // undo the last refill
    List,        // report the setouts of the save
    Preview,     // report what a refill would do: from `setout`, or the current one when `current`
    CampHere,    // mark the player's position as a camp of the stage
    CampForget,  // forget the marked camp in reach
    Where,       // report where the player stands and how far the nearest camp is
    Invalid,     // any other word 2: refill from the current setout
};

struct ConsoleCommand {
    ConsoleCommandKind kind = ConsoleCommandKind::None;
    std::int32_t setout = 0;  // for Set and Preview
    bool current = false;     // Preview with no setout number: the current setout

    friend bool operator==(const ConsoleCommand&, const ConsoleCommand&) = default;
};

// The command in one receive. The text ends at the first zero byte or at the end of `received`.
// It is a command only when it begins with "pantrix" and is at least 9 bytes long; words are
// separated by runs of blanks (0x20 only) and word 2 is matched by prefix, in the order "default",
// "set", "reload", "undo", "list", "preview", "camp", "where". A keyword with no word 2, "set" with
// no word 3, or "camp" without a word 3 that begins with "here" or "forget", is no command;
// "preview" with no word 3 previews the current setout.
ConsoleCommand ParseConsoleCommand(std::string_view received);

// A setout number read the way atoi reads it (leading white space, optional sign, digits up to
// the first other byte; 0 without digits), clamped to the 32-bit signed range.
std::int32_t ReadSetoutNumber(std::string_view word);

}  // namespace pantrix
