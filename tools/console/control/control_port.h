// The port on 127.0.0.1 that "pantrix-console send" connects to: a bounded number of sessions,
// the rest turned away with an answer they can show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <asio.hpp>

#include "base/accept_retry.h"
#include "base/connections.h"
#include "base/console_options.h"
#include "control/control_session.h"

namespace pantrix::tool {

class ControlPort {
  public:
    ControlPort(asio::io_context& context, const ConsoleOptions& options,
                const ConsoleOutput& output, std::shared_ptr<Closing> closing,
                ControlHandlers handlers);

    /// Listens and says so; when the port cannot be had, says that commands from other programs
    /// are off, and the console runs on without them.
    void Start();
    void Stop();

  private:
    void Status(const std::string& text) const;
    void Accept();
    void TurnAway(asio::ip::tcp::socket socket);

    const ConsoleOptions& options_;
    const ConsoleOutput& output_;
    std::shared_ptr<Closing> closing_;
    // Sessions keep a reference to these, so they live as long as the port.
    ControlHandlers handlers_;
    asio::ip::tcp::acceptor acceptor_;
    AcceptRetry retry_;
    std::shared_ptr<std::size_t> sessions_ = std::make_shared<std::size_t>(0);
    std::uint64_t nextSessionId_ = 1;
    bool turningAway_ = false;  // said so since the last time no "send" connection was open
};

}  // namespace pantrix::tool
