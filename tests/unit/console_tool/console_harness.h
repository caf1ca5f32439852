// A console running on its own thread with typed lines and output in memory, and a plain TCP
// client standing in for the plug-in. Shared by the native and the Windows tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "console_server.h"

namespace pantrix::tool::testing_support {

// Generous: the machine running the tests may be slow and busy.
inline constexpr std::chrono::seconds kPatience{20};

/// Lines written by a console or by "send", kept for the test to wait on.
class CapturedOutput {
  public:
    ConsoleOutput Sinks();
    /// The first line (of standard output, or of both with `anyStream`) after `from` that
    /// contains `text`, waiting up to kPatience; its index is stored in `index`.
    std::optional<std::string> WaitFor(const std::string& text, std::size_t from = 0,
                                       std::size_t* index = nullptr, bool anyStream = true);
    std::vector<std::string> Out();
    std::vector<std::string> Err();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> out_;
    std::vector<std::string> err_;
    std::vector<std::string> all_;
};

class RunningConsole {
  public:
    /// Starts a console on free ports; `options.port` and `controlPort` are set to 0 for that.
    explicit RunningConsole(ConsoleOptions options = {});
    ~RunningConsole();
    RunningConsole(const RunningConsole&) = delete;
    RunningConsole& operator=(const RunningConsole&) = delete;

    void Type(const std::string& line);
    /// Ends the input and waits for the console to return its exit code.
    int EndInput();

    CapturedOutput output;
    std::uint16_t port = 0;
    std::uint16_t controlPort = 0;

  private:
    std::optional<std::string> NextLine();

    ConsoleOptions options_;
    std::mutex mutex_;
    std::condition_variable typed_;
    std::deque<std::optional<std::string>> input_;
    std::thread thread_;
    std::optional<int> exitCode_;
};

/// A blocking loopback client with timeouts, in the plug-in's place.
class PlugInClient {
  public:
    explicit PlugInClient(std::uint16_t port);
    void Send(const std::string& bytes);
    /// Reads exactly `count` bytes, or what came before the peer closed or time ran out.
    std::string Receive(std::size_t count);
    /// True when the peer closes the connection within kPatience.
    bool SeesClose();
    void Close();

  private:
    asio::io_context context_;
    asio::ip::tcp::socket socket_;
};

/// The plug-in's side as the game runs it: each receive is one command, and "pantrix set N" is
/// answered with the result line of setout N at once (unless `answering` is off). It has reported
/// "setout is empty" on connecting, as after a key press, so the console knows it takes commands.
class AnsweringPlugIn {
  public:
    explicit AnsweringPlugIn(std::uint16_t port, bool answering = true);
    ~AnsweringPlugIn();
    AnsweringPlugIn(const AnsweringPlugIn&) = delete;
    AnsweringPlugIn& operator=(const AnsweringPlugIn&) = delete;

    /// Sends a report ("console " and the message), between answers.
    void Report(const std::string& message);
    /// Everything received so far, one entry per receive.
    std::vector<std::string> Receives();
    /// Waits up to kPatience until a receive holds `text`; its index, or nothing.
    std::optional<std::size_t> WaitFor(const std::string& text);

  private:
    void Serve();

    asio::io_context context_;
    asio::ip::tcp::socket socket_;
    bool answering_;
    std::mutex mutex_;  // guards writes and `receives_`
    std::condition_variable changed_;
    std::vector<std::string> receives_;
    std::thread thread_;
};

/// A port on 127.0.0.1 that nothing listens on at the moment.
std::uint16_t UnusedPort();

}  // namespace pantrix::tool::testing_support
