/*
 * Runs a table of requests through CheckRequest and compares the verdict with the status each row
 * expects. A row gives the facts of one request as plain strings and a body size, so no server or
 * socket is needed; the test adds the port, the LAN switch and the token as the rules. Served rows
 * also fix the route and whether the token came in the query, while refused rows need only their
 * status and some reason. A separate test checks the form of freshly made tokens.
 */
#include "web/request_rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pantrix::tool {
namespace {

// 32 lowercase hex digits, the form NewToken gives. The row "wrong_token" retypes it with only the
// last digit changed and "token_cut_short" keeps the first 16, so a change here must be carried
// over to them and to kCookie.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
constexpr const char* kCookie = "pantrix_token=0123456789abcdef0123456789abcdef";
// The port must equal the one given to RequestRules in the test, or the rows meant to be served
// turn into 403.
constexpr const char* kHere = "127.0.0.1:50384";
constexpr const char* kOwnOrigin = "http://127.0.0.1:50384";

struct RuleCase {
    const char* name;
    bool lan;
    std::string method;
    // Path and query together, as in a request line: "/?a=1&token=..." must still lead to the
    // page.
    std::string target;
    std::string host;
    // Empty means the request names no origin: the GET rows are served without one, the POST to
    // /action is not.
    std::string origin;
    std::string cookie;
    // Only the size is judged, so no body has to be built: 4096 is still served, 4097 gives 413.
    std::size_t bodyBytes;
    int status;
    Route route;        // when served
    // True for the rows that bring the token in the address, false for those that bring it by
    // cookie.
    bool tokenInQuery;  // when served
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

// A refused row breaks one rule and meets the others, so a wrong status points to that rule. Keep
// this when adding rows: a bad host with a missing token would give 403 even if the host check
// were gone. The Route::Page and false at the end of refused rows are fillers that the test does
// not compare.
const RuleCase kRuleCases[] = {
    // The first visit by the printed address, then the page's own requests by its cookie.
    {"first_visit", false, "GET", std::string("/?token=") + kToken, kHere, "", "", 0, 200,
     Route::Page, true},
    {"token_among_other_query_words", false, "GET", std::string("/?a=1&token=") + kToken, kHere, "",
     "", 0, 200, Route::Page, true},
    {"page_by_cookie", false, "GET", "/", kHere, "", kCookie, 0, 200, Route::Page, false},
    {"cookie_among_others", false, "GET", "/events", kHere, "",
     std::string("theme=dark; ") + kCookie + "; x=y", 0, 200, Route::Events, false},
    {"events_same_origin", false, "GET", "/events", kHere, kOwnOrigin, kCookie, 0, 200,
     Route::Events, false},
    {"action", false, "POST", "/action", kHere, kOwnOrigin, kCookie, 5, 200, Route::Action, false},
    {"localhost", false, "POST", "/action", "localhost:50384", "http://localhost:50384", kCookie, 5,
     200, Route::Action, false},
    {"loopback_v6", false, "GET", "/", "[::1]:50384", "", kCookie, 0, 200, Route::Page, false},
    {"body_at_the_bound", false, "POST", "/action", kHere, kOwnOrigin, kCookie, 4096, 200,
     Route::Action, false},
    {"lan_address", true, "POST", "/action", "192.168.1.20:50384", "http://192.168.1.20:50384",
     kCookie, 5, 200, Route::Action, false},

    // The token: missing, wrong, cut short, or only in a cookie of another name.
    {"no_token", false, "GET", "/", kHere, "", "", 0, 403, Route::Page, false},
    {"wrong_token", false, "GET", "/?token=0123456789abcdef0123456789abcdee", kHere, "", "", 0, 403,
     Route::Page, false},
    {"token_cut_short", false, "GET", "/?token=0123456789abcdef", kHere, "", "", 0, 403,
     Route::Page, false},
    {"empty_token", false, "GET", "/?token=", kHere, "", "pantrix_token=", 0, 403, Route::Page,
     false},
    {"token_under_another_name", false, "GET", "/", kHere, "",
     std::string("xpantrix_token=") + kToken, 0, 403, Route::Page, false},
    {"action_without_token", false, "POST", "/action", kHere, kOwnOrigin, "", 5, 403, Route::Page,
     false},
    {"events_without_token", false, "GET", "/events", kHere, "", "", 0, 403, Route::Page, false},

    // Host: a name that could point anywhere (DNS rebinding), another port, none at all.
    {"foreign_host_name", false, "GET", std::string("/?token=") + kToken, "evil.example:50384", "",
     "", 0, 403, Route::Page, false},
    {"other_port", false, "GET", "/", "127.0.0.1:8080", "", kCookie, 0, 403, Route::Page, false},
    {"no_port", false, "GET", "/", "127.0.0.1", "", kCookie, 0, 403, Route::Page, false},
    {"no_host", false, "GET", "/", "", "", kCookie, 0, 403, Route::Page, false},
    {"lan_address_without_lan", false, "GET", "/", "192.168.1.20:50384", "", kCookie, 0, 403,
     Route::Page, false},
    {"name_with_lan", true, "GET", "/", "pc.local:50384", "", kCookie, 0, 403, Route::Page, false},

    // Origin: another site, the same host on another port, an opaque origin, none on a POST.
    {"foreign_origin", false, "POST", "/action", kHere, "https://evil.example", kCookie, 5, 403,
     Route::Page, false},
    {"origin_other_port", false, "POST", "/action", kHere, "http://127.0.0.1:8080", kCookie, 5, 403,
     Route::Page, false},
    {"null_origin", false, "POST", "/action", kHere, "null", kCookie, 5, 403, Route::Page, false},
    {"action_without_origin", false, "POST", "/action", kHere, "", kCookie, 5, 403, Route::Page,
     false},
    {"foreign_origin_on_events", false, "GET", "/events", kHere, "https://evil.example", kCookie, 0,
     403, Route::Page, false},

    // Methods and paths.
    {"action_by_get", false, "GET", "/action", kHere, "", kCookie, 0, 405, Route::Page, false},
    {"page_by_post", false, "POST", "/", kHere, kOwnOrigin, kCookie, 0, 405, Route::Page, false},
    {"events_by_put", false, "PUT", "/events", kHere, kOwnOrigin, kCookie, 0, 405, Route::Page,
     false},
    {"unknown_path", false, "GET", "/favicon.ico", kHere, "", kCookie, 0, 404, Route::Page, false},

    // Sizes.
    {"body_over_the_bound", false, "POST", "/action", kHere, kOwnOrigin, kCookie, 4097, 413,
     Route::Page, false},
};

class RequestRulesTest : public testing::TestWithParam<RuleCase> {};

TEST_P(RequestRulesTest, ServesOnlyWhatTheRulesAllow) {
    const RuleCase& c = GetParam();
    const RequestRules rules{50384, c.lan, kToken};
    const RequestVerdict verdict = CheckRequest(
        RequestFacts{c.method, c.target, c.host, c.origin, c.cookie, c.bodyBytes}, rules);
    // The reason is printed on a mismatch, so a row refused by the wrong rule can be told from the
    // output.
    EXPECT_EQ(verdict.status, c.status) << verdict.reason;
    // Route and tokenInQuery are compared only for a served request; for a refused one a reason
    // must be present instead.
    if (c.status == 200) {
        EXPECT_EQ(verdict.route, c.route);
        EXPECT_EQ(verdict.tokenInQuery, c.tokenInQuery);
    } else {
        EXPECT_FALSE(verdict.reason.empty());
    }
}

// The row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, RequestRulesTest, testing::ValuesIn(kRuleCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(RequestRulesTest, TokensAre128BitsAndDiffer) {
    const std::string a = NewToken();
    const std::string b = NewToken();
    EXPECT_EQ(a.size(), 32U);
    // npos means no character outside the set was found; with 4 bits to a digit, 32 digits make
    // the 128 bits.
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Two calls in one process must differ, so a fixed token or one made once and reused would
    // fail.
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace pantrix::tool
