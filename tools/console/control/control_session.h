// One connection from "pantrix-console send": a command line in, JSON lines out.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <asio.hpp>

namespace pantrix::tool {

class ControlSession;

/// What a session asks of the console.
struct ControlHandlers {
    /// The request line has arrived.
    std::function<void(const std::shared_ptr<ControlSession>&, std::string_view)> line;
    /// The program closed its connection while its command was still waiting.
    std::function<void(std::uint64_t id)> gone;
};

class ControlSession : public std::enable_shared_from_this<ControlSession> {
  public:
    ControlSession(asio::ip::tcp::socket socket, std::uint64_t id, const ControlHandlers& handlers,
                   std::shared_ptr<std::size_t> openCount);
    ~ControlSession();
    ControlSession(const ControlSession&) = delete;
    ControlSession& operator=(const ControlSession&) = delete;

    std::uint64_t Id() const { return id_; }
    /// Reads the request, for at most `window`.
    void Start(std::chrono::milliseconds window);
    /// Adds a line for the program. A program that does not read gets no more than a bounded
    /// amount; the rest is dropped.
    void Post(std::string line);
    /// The command waits for the wire: the session stays open until it is sent, and notices when
    /// the program goes meanwhile.
    void Waiting();
    /// While the command still waits, `expired` runs after `limit`; going out cancels that.
    void HoldFor(std::chrono::milliseconds limit, std::function<void()> expired);
    /// The command is on the wire to a plug-in that has not started taking commands: it waits
    /// for that without a limit.
    void OnTheWire() { window_.cancel(); }
    /// The command is on the wire: reports are taken for `window`, and until `Answered`.
    void Sent(std::chrono::milliseconds window);
    /// The command has been answered or has had its time-out.
    void Answered();
    /// No more lines; closes once the posted ones are written, or a moment later whether or not
    /// the program reads them.
    void Finish();
    bool Open() const { return !finishing_; }

  private:
    void FinishAfter(std::chrono::milliseconds window);
    void WatchForClose();
    void WriteNext();
    void Close();

    asio::ip::tcp::socket socket_;
    std::uint64_t id_;
    const ControlHandlers& handlers_;
    asio::steady_timer window_;
    asio::steady_timer drain_;
    // Shared with the console, which may be gone when the last session ends.
    std::shared_ptr<std::size_t> openCount_;
    std::string request_;
    bool requestEndedByClose_ = false;
    std::array<char, 256> scratch_{};
    std::deque<std::string> outbox_;
    std::size_t outboxBytes_ = 0;
    bool writing_ = false;
    bool waiting_ = false;
    bool sent_ = false;
    bool windowOver_ = false;
    bool answered_ = false;
    bool finishing_ = false;
    bool closed_ = false;
};

}  // namespace pantrix::tool
