// How the plug-in reads the text commands the console program sends. Portable and free of the
// rest of the plug-in, so that the console program links the same reading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pantrix {

enum class ConsoleCommandKind {
    None,        // not a command: ignored without a message
    Default,     // switch to DefaultSetout, save, refill
    Set,         // `setout` is the number asked for, valid or not
    Reload,      // read the three files again
    Undo,        // undo the last refill or setout change
    List,        // report the setouts of the save
    Preview,     // report what a refill would do: from `setout`, or the current one when `current`
    Save,        // save the carried items as setout `setout`, named `name` when `named`
    Rename,      // rename setout `setout` to `name`
    Copy,        // copy setout `setout` to setout `target`
    Restore,     // put setout `setout` back from the save's newest backup
    CampHere,    // mark the player's position as a camp of the stage
    CampForget,  // forget the marked camp in reach
    Where,       // report where the player stands and how far the nearest camp is
    Invalid,     // any other word 2: refill from the current setout
};

struct ConsoleCommand {
    ConsoleCommandKind kind = ConsoleCommandKind::None;
    std::int32_t setout = 0;  // for Set and Preview
    bool current = false;     // Preview with no setout number: the current setout
    std::int32_t target = 0;  // for Copy
    bool named = false;       // Save with a name, and Rename
    std::string name = {};    // the rest of the line after the number, as sent (not checked here)

    friend bool operator==(const ConsoleCommand&, const ConsoleCommand&) = default;
};

// The command in one receive. The text ends at the first zero byte or at the end of `received`.
// It is a command only when it begins with "pantrix" and is at least 9 bytes long; words are
// separated by runs of blanks (0x20 only) and word 2 is matched by prefix, in the order "default",
// "set", "reload", "undo", "list", "preview", "save", "rename", "copy", "restore", "camp",
// "where". A keyword with no word 2, "set", "save", "rename" or "restore" with no word 3, "rename"
// with no name or "copy" with no word 4, or "camp" without a word 3 that begins with "here" or
// "forget", is no command; "preview" with no word 3 previews the current setout. A name is the rest
// of the line after the number: blanks before and after it dropped, those inside kept, the line
// ending at its first carriage return or line feed.
ConsoleCommand ParseConsoleCommand(std::string_view received);

// A setout number read the way atoi reads it (leading white space, optional sign, digits up to
// the first other byte; 0 without digits), clamped to the 32-bit signed range.
std::int32_t ReadSetoutNumber(std::string_view word);

}  // namespace pantrix
