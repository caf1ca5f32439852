// The plug-in's connection: the port it connects to, the one connection kept, and its bytes cut
// into reports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <asio.hpp>

#include "base/accept_retry.h"
#include "base/connections.h"
#include "base/console_options.h"
#include "base/report_stream.h"
#include "link/command_pacing.h"

namespace pantrix::tool {

/// What the plug-in's connection tells the rest of the console.
struct PluginEvents {
    std::function<void()> connected;
    std::function<void(const std::vector<Piece>&)> pieces;
    /// The connection has ended, after its last reports and before it is closed.
    std::function<void()> lost;
};

class PluginPort {
  public:
    PluginPort(asio::io_context& context, const ConsoleOptions& options,
               const ConsoleOutput& output, std::shared_ptr<Closing> closing, PluginEvents events);

    asio::error_code Listen(const asio::ip::tcp::endpoint& endpoint);
    std::string WaitingText() const;
    void Accept();
    bool Connected() const { return socket_ != nullptr; }
    /// Changes with each connection, so that handlers of an earlier one do nothing.
    std::uint64_t Generation() const { return generation_; }
    /// Writes a command; `done` is called only if the connection is still the same by then.
    void Write(const std::shared_ptr<QueuedCommand>& command,
               std::function<void(const asio::error_code&)> done);
    /// Hands out what is still held of a report.
    void Flush();
    void Stop();

  private:
    void Status(const std::string& text) const;
    void TurnAway(asio::ip::tcp::socket socket);
    void Read();
    void Disconnected(const asio::error_code& error);

    const ConsoleOptions& options_;
    const ConsoleOutput& output_;
    std::shared_ptr<Closing> closing_;
    PluginEvents events_;
    asio::ip::tcp::acceptor acceptor_;
    AcceptRetry retry_;
    RunOfEvents turnedAway_;
    std::unique_ptr<asio::ip::tcp::socket> socket_;
    std::uint64_t generation_ = 0;
    std::array<char, 4096> readBuffer_{};
    ReportStream stream_;
    asio::steady_timer quietTimer_;
};

}  // namespace pantrix::tool
