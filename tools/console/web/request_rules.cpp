/*
 * Decides whether the page's server answers a request, and makes the token it asks for.
 * CheckRequest tests the Host header, then Origin, then the token, and looks at path, method and
 * body size after that, so a sender without the token is not told which paths exist. The first
 * failed test ends the check with a status and a reason. The functions share no state: the port,
 * the reach and the token come in through RequestRules.
 */
#include "web/request_rules.h"

#include <array>
#include <charconv>
#include <optional>
#include <random>

#include <boost/asio/ip/address.hpp>

namespace pantrix::tool {

namespace {

// Compares every byte, so that the time taken tells nothing of how much of a guess was right.
bool SameToken(std::string_view given, std::string_view token) {
    // An empty token matches nothing, so rules without a token refuse requests instead of
    // accepting an empty guess. Equal sizes also keep given[i] in range below.
    if (given.size() != token.size() || token.empty()) {
        return false;
    }
    unsigned difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        difference |= static_cast<unsigned>(given[i] ^ token[i]);
    }
    return difference == 0;
}

// The value of `name` in "a=1; b=2" (a cookie header) or "a=1&b=2" (a query).
std::string_view ValueOf(std::string_view pairs, std::string_view name, char separator) {
    // The first pair with this name wins. The character after the name has to be '=', so "token"
    // does not match "tokens=1". The result points into `pairs`, and a missing name and an empty
    // value both give an empty view.
    while (!pairs.empty()) {
        const std::size_t end = pairs.find(separator);
        std::string_view pair = pairs.substr(0, end);
        while (pair.starts_with(' ')) {
            pair.remove_prefix(1);
        }
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
            return pair.substr(name.size() + 1);
        }
        pairs = end == std::string_view::npos ? std::string_view() : pairs.substr(end + 1);
    }
    return {};
}

// "127.0.0.1:50384", "localhost:50384", "[::1]:50384": the name part when the port is ours.
std::optional<std::string_view> HostName(std::string_view host, std::uint16_t port) {
    const std::size_t colon = host.rfind(':');
    // In "[::1]" without a port the last colon lies inside the brackets, which the test for ']'
    // catches.
    if (colon == std::string_view::npos || host.ends_with(']')) {
        return std::nullopt;  // browsers always send our port, which is never 80
    }
    unsigned value = 0;
    const std::string_view digits = host.substr(colon + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Everything after the colon must be the number: "50384x" stops early and an empty port is an
    // error, so both are refused.
    if (error != std::errc() || end != digits.data() + digits.size() || value != port) {
        return std::nullopt;
    }
    std::string_view name = host.substr(0, colon);
    if (name.size() > 2 && name.starts_with('[') && name.ends_with(']')) {
        name = name.substr(1, name.size() - 2);
    }
    return name;
}

// Only an address, never a name another site's owner could point at this machine.
bool AllowedHost(std::string_view host, const RequestRules& rules) {
    const auto name = HostName(host, rules.port);
    if (!name) {
        return false;
    }
    if (*name == "localhost") {
        return true;
    }
    boost::system::error_code error;
    // make_address reads written-out addresses and looks up no names, so any name other than
    // localhost ends in `error`. Without `lan` the address must also be a loopback one.
    const auto address = boost::asio::ip::make_address(std::string(*name), error);
    return !error && (rules.lan || address.is_loopback());
}

RequestVerdict Refused(int status, std::string reason) {
    RequestVerdict verdict;
    verdict.status = status;
    verdict.reason = std::move(reason);
    return verdict;
}

}  // namespace

RequestVerdict CheckRequest(const RequestFacts& request, const RequestRules& rules) {
    if (!AllowedHost(request.host, rules)) {
        return Refused(403, "not addressed to this console");
    }
    // A browser sends Origin with every POST; the page's own is the address it was opened by.
    if (!request.origin.empty() && request.origin != "http://" + std::string(request.host)) {
        // Host still has its port here, and the two must agree as text: a page opened as localhost
        // cannot post to 127.0.0.1. A missing Origin passes this test and is refused further down
        // for /action.
        return Refused(403, "sent from another site");
    }
    const std::size_t question = request.target.find('?');
    const std::string_view path = request.target.substr(0, question);
    const std::string_view query = question == std::string_view::npos
                                       ? std::string_view()
                                       : request.target.substr(question + 1);
    const std::string_view fromQuery = ValueOf(query, "token", '&');
    // The cookie is tried when the query's token does not match, so an outdated token in the
    // address does not block a valid cookie.
    const bool byQuery = SameToken(fromQuery, rules.token);
    if (!byQuery && !SameToken(ValueOf(request.cookie, kTokenCookie, ';'), rules.token)) {
        return Refused(403,
                       "no valid token: open the address the console printed, or scan its code "
                       "(a console started with --new-token has a new address; the old one no "
                       "longer works)");
    }
    RequestVerdict verdict;
    verdict.tokenInQuery = byQuery;
    if (path == "/" || path == "/events" || path == "/phone") {
        if (request.method != "GET") {
            return Refused(405, "only GET here");
        }
        verdict.route = path == "/"         ? Route::Page
                        : path == "/events" ? Route::Events
                                            : Route::Phone;
    } else if (path == "/action") {
        if (request.method != "POST") {
            return Refused(405, "actions are POST only");
        }
        if (request.origin.empty()) {
            return Refused(403, "an action needs its Origin");
        }
        verdict.route = Route::Action;
        verdict.refresh = ValueOf(query, "refresh", '&') == "1";
    } else {
        return Refused(404, "no such page");
    }
    // The limit holds for every route, and a body of exactly kMaxBodyBytes still passes.
    if (request.bodyBytes > kMaxBodyBytes) {
        return Refused(413, "body too large");
    }
    return verdict;
}

std::string NewToken() {
#if defined(_WIN32)
    std::random_device device("rand_s");
#else
    std::random_device device("/dev/urandom");
#endif
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    // Four 32-bit words give eight digits each, highest first: 0x0a2b3c4d becomes "0a2b3c4d".
    // Leading zeros are kept, so the token always has the 32 digits that IsToken in token_file.cpp
    // requires.
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t word = device();
        for (int shift = 28; shift >= 0; shift -= 4) {
            token += kHex[(word >> shift) & 0xF];
        }
    }
    return token;
}

}  // namespace pantrix::tool
