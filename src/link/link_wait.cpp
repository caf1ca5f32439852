#include "link/link_wait.h"

#include "platform/os.h"
#include "platform/socket.h"

namespace pantrix {

PassWait ChoosePassWait(const ConsoleLink& link) {
    // Only a link that is up was switched to non-blocking mode and may be waited on.
    return link.connected && !link.broken ? PassWait::OnSocket : PassWait::Sleep;
}

void WaitForConsole(std::chrono::milliseconds duration, void (*serve)()) {
    auto now = os::Now();
    const auto deadline = now + duration;
    bool served = false;
    for (; now < deadline; now = os::Now()) {
        const auto left = deadline - now;
        if (served || ChoosePassWait(g_consoleLink) == PassWait::Sleep) {
            os::SleepFor(left);
            continue;
        }
        // Rounded up, so that a wait does not end a fraction of a millisecond early and repeat.
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        switch (net::WaitReadable(g_consoleLink.socket, static_cast<std::int32_t>(milliseconds))) {
            case net::Readiness::Readable:
                served = true;
                serve();
                break;
            case net::Readiness::TimedOut:
                break;
            case net::Readiness::Failed:
                g_consoleLink.broken = true;
                break;
        }
    }
}

}  // namespace pantrix
