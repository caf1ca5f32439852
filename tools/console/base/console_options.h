// The console's options, where its lines go, and how its other faces reach it: what every part
// of the console shares.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pantrix::tool {

/// How long "send" waits for the console's answer at most.
inline constexpr std::chrono::seconds kSendDeadline{30};

struct ConsoleOptions {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 50382;         // 0 picks a free port (tests)
    std::uint16_t controlPort = 50383;  // always on 127.0.0.1; 0 picks a free port
    bool allowRemote = false;
    std::chrono::milliseconds quietTime{200};  // a report's end when no next report follows
    // The plug-in takes one command per receive and drops the rest of it, so the next command
    // goes out once the last one has been answered, or after this when its answer could have come
    // from a key held in the game. Measured under Wine, a pass with End and Home held and a
    // command lasts 410 to 450 ms (three refills of about 100 ms each and the pass's own wait); a
    // refill whose take-back pauses lasts up to 500 ms more. This leaves room for a busy machine.
    std::chrono::milliseconds answerTimeout{1500};
    // Commands from "send" that wait for the wire at most (typed ones are not counted); more get
    // "the console is busy". At most 12 seconds when each waits for the time-out.
    std::size_t waitingCommands = 8;
    std::chrono::milliseconds sendWindow{1000};  // how long "send" gets the reports that follow
    // A command from "send" that waits for a plug-in still loading the game is given up after
    // this, so that its program hears why before its own deadline.
    std::chrono::milliseconds sendHoldLimit{kSendDeadline - std::chrono::seconds(5)};
    // Open connections for "send" at most; more are turned away at once. Each holds a file
    // handle for up to 10 s, and idle ones must not use up what the plug-in's connection needs.
    std::size_t controlSessions = 16;
    bool json = false;
    bool colour = false;
    std::string logPath;
};

/// Where lines go: `out` is standard output, `err` standard error. Both take a line without its
/// line end and are only called from the thread that runs the console.
struct ConsoleOutput {
    std::function<void(const std::string&)> out;
    std::function<void(const std::string&)> err;
};

/// The plug-in's connection, as another face of the console shows it.
enum class LinkState {
    NoPlugin,  // no plug-in connected
    Loading,   // connected, takes commands once the save is loaded
    Ready,     // it has reported: it takes commands
};

/// The console as another face of it (the web page) reaches it.
struct ConsoleDoor {
    /// Runs `work` on the console's thread; may be called from any thread.
    std::function<void(std::function<void()> work)> post;
    /// On the console's thread: takes a command of the face's action `action` (numbered from 1 by
    /// the face); returns why it was not taken, or nothing. A command taken waits its turn, and
    /// ConsoleFace::settled says what became of it. `quiet`: the face repeats it by itself, so
    /// the terminal prints neither its going out nor its answer.
    std::function<std::string(const std::string& line, std::uint64_t action, bool quiet)> hand;
    /// On the console's thread: one line about that face.
    std::function<void(const std::string& text)> status;
};

/// Another face of the console besides the terminal. Each function is called on the console's
/// thread; any may be empty.
struct ConsoleFace {
    std::function<void(ConsoleDoor door)> open;  // once the console serves
    /// `quiet`: the answer to a refresh the face repeats by itself, which the terminal left out.
    std::function<void(const std::string& text, const std::string& time, bool quiet)> report;
    std::function<void(LinkState link)> link;
    /// A command the face handed over has gone to the plug-in (`sent`), or never will.
    std::function<void(std::uint64_t action, bool sent)> settled;
    std::function<void()> close;  // the console stops
};

}  // namespace pantrix::tool
