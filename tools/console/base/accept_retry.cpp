#include "base/accept_retry.h"

#include <algorithm>

#include "base/connections.h"

namespace pantrix::tool {

namespace {

// An accept that fails for a lasting cause (out of file handles, say) fails again at once for as
// long as the cause lasts, so the next try waits, longer while the failures go on. Other failures
// are the client's; a run of them that does not end is treated as lasting all the same.
constexpr std::chrono::milliseconds kFirstAcceptRetry{50};
constexpr std::chrono::milliseconds kLastAcceptRetry{1000};
constexpr int kQuickAcceptRetries = 100;

}  // namespace

void AcceptSucceeded(AcceptRetry& retry) {
    retry.delay = {};
    retry.quickFailures = 0;
}

void AcceptFailed(AcceptRetry& retry, const asio::ip::tcp::acceptor& acceptor,
                  const asio::error_code& error,
                  const std::function<void(const std::string&)>& status,
                  const std::function<void()>& accept) {
    if (!IsLastingAcceptError(error) && ++retry.quickFailures <= kQuickAcceptRetries) {
        accept();
        return;
    }
    if (retry.delay == std::chrono::milliseconds::zero()) {
        status("A connection to port " + PortText(acceptor) +
               " failed while it was accepted: " + error.message() +
               ". Trying again less often until one is accepted; further failures are not shown.");
        retry.delay = kFirstAcceptRetry;
    } else {
        retry.delay = std::min(retry.delay * 2, kLastAcceptRetry);
    }
    retry.timer.expires_after(retry.delay);
    retry.timer.async_wait([accept](const asio::error_code& timerError) {
        if (!timerError) {
            accept();
        }
    });
}

}  // namespace pantrix::tool
