/*
 * Takes connections from programs on this machine and makes each a ControlSession, or turns it
 * away with a JSON error once the limit is reached. Start listens, and Accept then renews itself
 * after each connection until Stop closes the acceptor. The count in sessions_ is shared with the
 * sessions, and Accept compares it with the limit.
 */
#include "control/control_port.h"

#include <chrono>
#include <utility>

#include "terminal/console_lines.h"

namespace pantrix::tool {

namespace {

using asio::ip::tcp;

constexpr std::chrono::milliseconds kControlRequestTime{10000};

}  // namespace

ControlPort::ControlPort(asio::io_context& context, const ConsoleOptions& options,
                         const ConsoleOutput& output, std::shared_ptr<Closing> closing,
                         ControlHandlers handlers)
    : options_(options),
      output_(output),
      closing_(std::move(closing)),
      handlers_(std::move(handlers)),
      acceptor_(context),
      retry_(context) {}

void ControlPort::Status(const std::string& text) const {
    ShowStatus(options_, output_, text);
}

void ControlPort::Start() {
    // The bind address and the remote option do not apply here: this port is on loopback whatever
    // they say.
    const tcp::endpoint control(asio::ip::address_v4::loopback(), options_.controlPort);
    asio::error_code error = Listen(acceptor_, control);
    if (error) {
        Status("Port " + std::to_string(options_.controlPort) + " for \"pantrix-console send\" " +
               "cannot be used (" + error.message() + "); commands from other programs are off.");
        return;
    }
    // The number is read back from the acceptor because a configured port of 0 lets the system
    // choose one.
    Status("Other programs can send commands through port " +
           std::to_string(acceptor_.local_endpoint(error).port()) +
           " (pantrix-console send \"set 5\")");
    Accept();
}

void ControlPort::Accept() {
    acceptor_.async_accept([this](const asio::error_code& error, tcp::socket socket) {
        // Closing the acceptor ends the pending accept with this error, which is where the chain
        // stops.
        if (error == asio::error::operation_aborted) {
            return;
        }
        if (error) {
            // The next accept is left to the callback, so this path returns without starting one
            // itself.
            AcceptFailed(
                retry_, acceptor_, error, [this](const std::string& text) { Status(text); },
                [this] { Accept(); });
            return;
        }
        AcceptSucceeded(retry_);
        // Cleared only at zero, so a count moving between the limit and one below it does not
        // bring a new line each time.
        if (*sessions_ == 0) {
            turningAway_ = false;
        }
        if (*sessions_ >= options_.controlSessions) {
            TurnAway(std::move(socket));
        } else {
            // The port keeps no pointer to the session. Ids start at 1, which leaves 0 free to
            // mark typed commands.
            std::make_shared<ControlSession>(std::move(socket), nextSessionId_++, handlers_,
                                             sessions_)
                ->Start(kControlRequestTime);
        }
        Accept();
    });
}

void ControlPort::TurnAway(tcp::socket socket) {
    const std::string busy = "the console is busy: " + std::to_string(*sessions_) +
                             " other programs are connected to it. Try again in a few seconds.";
    if (!turningAway_) {
        turningAway_ = true;
        Status("Turned away a connection to port " + PortText(acceptor_) + ": " +
               std::to_string(*sessions_) +
               " programs are connected to it already, the most it takes at once. More are "
               "turned away, without a line each, until they have all finished.");
    }
    // Only the status line is limited; each program turned away still gets its answer.
    CloseGently(std::move(socket), JsonText({{"ok", false}, {"error", busy}}) + "\n", closing_);
}

void ControlPort::Stop() {
    asio::error_code ignored;
    acceptor_.close(ignored);
    // A retry still waiting would otherwise call Accept again after the stop. Sessions already
    // open are not closed here.
    retry_.timer.cancel();
}

}  // namespace pantrix::tool
