// Which requests the page's server serves: the token, the Host and Origin a browser sends, the
// methods and the sizes. A web site open in the player's browser must not be able to act.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pantrix::tool {

inline constexpr std::size_t kMaxBodyBytes = 4096;

/// What the rules read of a request.
struct RequestFacts {
    std::string_view method;  // "GET", "POST", ...
    std::string_view target;  // "/events?token=..."
    std::string_view host;    // the Host header; empty when missing
    std::string_view origin;  // the Origin header; empty when missing
    std::string_view cookie;  // the Cookie header; empty when missing
    std::size_t bodyBytes = 0;
};

/// What the server listens on and the run's token.
struct RequestRules {
    std::uint16_t port = 0;
    bool lan = false;  // listening on every interface
    std::string token;
};

enum class Route { Page, Events, Action, Phone };

struct RequestVerdict {
    int status = 200;  // 200 when served; else the refusal's status
    Route route = Route::Page;
    bool tokenInQuery = false;  // the first visit: the token is to be kept in a cookie
    bool refresh = false;       // an action the page repeats by itself: not printed
    std::string reason;         // why it was refused, for the page and the tests

    bool operator==(const RequestVerdict&) const = default;
};

/// The name of the cookie that keeps the token.
inline constexpr std::string_view kTokenCookie = "pantrix_token";

RequestVerdict CheckRequest(const RequestFacts& request, const RequestRules& rules);

/// The token: 128 bits from the system's random source, as 32 hex digits.
std::string NewToken();

}  // namespace pantrix::tool
