/*
 * Keeps one plug-in connection at a time and turns its bytes into report pieces for the
 * PluginEvents callbacks. Accept re-arms itself for as long as the acceptor is open, and Read does
 * the same for the connection. Every read, write and quiet-time handler carries the generation it
 * began under and does nothing once that has changed. Listen has to succeed before Accept is of
 * use, and Connected() must hold before Write, which uses the socket unchecked.
 */
#include "link/plugin_port.h"

#include <string_view>
#include <utility>

#include "terminal/console_lines.h"

namespace pantrix::tool {

namespace {

using asio::ip::tcp;

// A run of turned-away connections ends once none has come for this long.
constexpr std::chrono::seconds kQuietRun{5};

}  // namespace

PluginPort::PluginPort(asio::io_context& context, const ConsoleOptions& options,
                       const ConsoleOutput& output, std::shared_ptr<Closing> closing,
                       PluginEvents events)
    : options_(options),
      output_(output),
      closing_(std::move(closing)),
      events_(std::move(events)),
      acceptor_(context),
      retry_(context),
      turnedAway_(kQuietRun),
      quietTimer_(context) {}

void PluginPort::Status(const std::string& text) const {
    ShowStatus(options_, output_, text);
}

asio::error_code PluginPort::Listen(const tcp::endpoint& endpoint) {
    // The full name is needed, as the member hides the free function of the same name.
    return pantrix::tool::Listen(acceptor_, endpoint);
}

std::string PluginPort::WaitingText() const {
    // The overload with an error code does not throw; an acceptor that is not open shows as "?".
    asio::error_code error;
    const tcp::endpoint local = acceptor_.local_endpoint(error);
    return "Waiting for the plug-in on " + (error ? std::string("?") : EndpointText(local)) +
           " (start the game now; type help for the commands)";
}

void PluginPort::Accept() {
    acceptor_.async_accept([this](const asio::error_code& error, tcp::socket socket) {
        // Stop has closed the acceptor; returning without a new Accept ends the loop.
        if (error == asio::error::operation_aborted) {
            return;
        }
        if (error) {
            AcceptFailed(
                retry_, acceptor_, error, [this](const std::string& text) { Status(text); },
                [this] { Accept(); });
            return;
        }
        AcceptSucceeded(retry_);
        if (socket_) {
            // The plug-in connects once per game start; keep the one that is talking.
            TurnAway(std::move(socket));
        } else {
            // Socket and generation are set before the event, so a command written from
            // connected() already belongs to this connection. Reading starts after it, so no piece
            // comes before connected().
            socket_ = std::make_unique<tcp::socket>(std::move(socket));
            ++generation_;
            turnedAway_.End();
            Status("Plug-in connected from " + PeerText(*socket_));
            if (events_.connected) {
                events_.connected();
            }
            Read();
        }
        Accept();
    });
}

void PluginPort::TurnAway(tcp::socket socket) {
    if (turnedAway_.Starts(std::chrono::steady_clock::now())) {
        Status("Turned away a second connection from " + PeerText(socket) + ": the plug-in at " +
               PeerText(*socket_) +
               " is still connected. More are turned away without a line each while they keep "
               "coming.");
    }
    CloseGently(std::move(socket), {}, closing_);
}

void PluginPort::Read() {
    socket_->async_read_some(
        asio::buffer(readBuffer_),
        [this, generation = generation_](const asio::error_code& error, std::size_t length) {
            // Tested before anything else, because socket_ may by now be null or another
            // connection.
            if (generation != generation_) {
                return;
            }
            if (error) {
                Disconnected(error);
                return;
            }
            events_.pieces(TakeBytes(stream_, std::string_view(readBuffer_.data(), length)));
            // A report without a next one ends when the stream has been quiet for a while.
            quietTimer_.expires_after(options_.quietTime);
            quietTimer_.async_wait([this, generation](const asio::error_code& timerError) {
                if (!timerError && generation == generation_) {
                    Flush();
                }
            });
            // The buffer is shared by all reads, so the next one starts after these bytes have
            // been cut up.
            Read();
        });
}

void PluginPort::Write(const std::shared_ptr<QueuedCommand>& command,
                       std::function<void(const asio::error_code&)> done) {
    // The command is held by the handler, so the buffer outlives the write even if the
    // connection goes away meanwhile.
    asio::async_write(*socket_, asio::buffer(command->wire),
                      [this, command, generation = generation_, done = std::move(done)](
                          const asio::error_code& error, std::size_t) {
                          // After a disconnect `done` is dropped; the owner learns of the end
                          // through lost() instead.
                          if (generation == generation_) {
                              done(error);
                          }
                      });
}

void PluginPort::Flush() {
    events_.pieces(pantrix::tool::Flush(stream_));
}

// The order matters: the last report is flushed first, lost() then runs while Connected() is still
// true, and only after that is the socket closed.
void PluginPort::Disconnected(const asio::error_code& error) {
    quietTimer_.cancel();
    Flush();
    const bool closed = error == asio::error::eof;
    Status(closed ? "Plug-in disconnected." : "Plug-in connection lost: " + error.message());
    events_.lost();
    asio::error_code ignored;
    socket_->close(ignored);
    socket_.reset();
    // Raised here as well as in Accept, so old handlers are stale even while nobody is connected:
    // the first connection is 1, its end makes 2, the next connection is 3.
    ++generation_;
    Status(WaitingText());
}

void PluginPort::Stop() {
    asio::error_code ignored;
    acceptor_.close(ignored);
    retry_.timer.cancel();
    if (socket_) {
        // The socket is not reset here: its pending read ends with an error, and Disconnected does
        // the rest if the context still runs.
        socket_->close(ignored);
    }
}

}  // namespace pantrix::tool
