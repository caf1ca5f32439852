// Accepting again after an accept has failed, without spinning on a lasting cause and without a
// line per failure.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <asio.hpp>

namespace pantrix::tool {

struct AcceptRetry {
    explicit AcceptRetry(asio::io_context& context) : timer(context) {}
    asio::steady_timer timer;
    std::chrono::milliseconds delay{0};  // 0 while accepting works
    int quickFailures = 0;
};

/// An accept has worked: the next failure is shown again and retried at once.
void AcceptSucceeded(AcceptRetry& retry);

/// Calls `accept` again, at once for a client's failure, else after a wait that grows while the
/// failures go on. `status` gets one line for the start of such a run.
void AcceptFailed(AcceptRetry& retry, const asio::ip::tcp::acceptor& acceptor,
                  const asio::error_code& error,
                  const std::function<void(const std::string&)>& status,
                  const std::function<void()>& accept);

}  // namespace pantrix::tool
