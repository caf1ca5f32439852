// The console against the plug-in's own link code: its connection steps, its reports and its
// command parser on the bytes that arrive.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "console_harness.h"
#include "link/console_link.h"
#include "platform/socket.h"
#include "plugin/console_commands.h"

namespace pantrix::tool {
namespace {

using testing_support::kPatience;
using testing_support::RunningConsole;

// What one of the plug-in's polls gets: one receive, waiting only as long as the test may.
std::string ReceiveLikeThePlugIn() {
    // The steady clock keeps the waiting time right even if the system time is changed while the
    // test runs.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    char buffer[1024] = {};
    while (std::chrono::steady_clock::now() < deadline) {
        // A count of zero or less is taken as nothing received yet, and the loop tries again after
        // 10 ms. The first receive that brings bytes ends the wait, so a command is expected to
        // arrive whole in one receive.
        const std::int32_t count = net::Receive(g_consoleLink.socket, buffer, 1023);
        if (count > 0) {
            return std::string(buffer, static_cast<std::size_t>(count));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A timeout gives an empty string and raises no failure here; the comparison in the calling
    // test has to notice it.
    return {};
}

// The link code works on the global g_consoleLink, so these tests share it. SetUp connects it to a
// console made for this test, and TearDown puts it back to its initial state for the next one.
class PlugInLinkTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ConnectConsoleTo(console_.port));
        // Set only after the connection succeeded, because TearDown uses the flag to decide
        // whether there is a socket to close. GoogleTest runs TearDown even when an ASSERT in
        // SetUp fails.
        g_consoleLink.connected = true;
        // Waits until the console has noticed the connection, so that a test body does not type or
        // report before there is a link on both sides.
        ASSERT_TRUE(console_.output.WaitFor("Plug-in connected"));
    }
    void TearDown() override {
        if (g_consoleLink.connected) {
            net::Close(g_consoleLink.socket);
        }
        // Resetting has to follow the close, since it discards the socket handle.
        g_consoleLink = ConsoleLink{};
    }

    // A member, so each test gets a fresh console, and it is destroyed after TearDown has closed
    // the plug-in's end.
    RunningConsole console_;
};

TEST_F(PlugInLinkTest, ReportsSentBackToBackAreShownAsSeparateLinesInOrder) {
    Report("[Pantrix] Pantrix form Set12 [Night hunt: console edition]");
    Report("[Pantrix] setout is empty");
    Report("[Pantrix] Too far away from supply point");
    Report("[Pantrix] [Console] Reoload Plugin");
    std::size_t at[4] = {};
    // A "console " inside a report goes with its blank escaped, which the console shows as it
    // shows any backslash, doubled.
    ASSERT_TRUE(console_.output.WaitFor(
        "] [Pantrix] Pantrix form Set12 [Night hunt: console\\\\x20edition]", 0, &at[0]));
    ASSERT_TRUE(console_.output.WaitFor("] [Pantrix] setout is empty", 0, &at[1]));
    ASSERT_TRUE(console_.output.WaitFor("] [Pantrix] Too far away from supply point", 0, &at[2]));
    ASSERT_TRUE(console_.output.WaitFor("] [Pantrix] [Console] Reoload Plugin", 0, &at[3]));
    EXPECT_LT(at[0], at[1]);
    EXPECT_LT(at[1], at[2]);
    EXPECT_LT(at[2], at[3]);
}

struct TypedCase {
    const char* typed;
    ConsoleCommand parsed;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.typed;
}

// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in next to the one from PlugInLinkTest.
class TypedCommandTest : public PlugInLinkTest, public testing::WithParamInterface<TypedCase> {};

// Every form the console expands reaches the plug-in as the command that was meant.
TEST_P(TypedCommandTest, PlugInParsesWhatWasMeant) {
    console_.Type(GetParam().typed);
    EXPECT_EQ(ParseConsoleCommand(ReceiveLikeThePlugIn()), GetParam().parsed);
}

// Numbers are compared by value, so "Set 007" means 7 and "preview +07" means 7. A bare "preview"
// differs from "preview 0" by the third member, which the other rows leave at its default.
// "refill" is expected to parse as Invalid.
const TypedCase kTypedCases[] = {
    {"set 5", {ConsoleCommandKind::Set, 5}},
    {"set 0", {ConsoleCommandKind::Set, 0}},
    {"set 79", {ConsoleCommandKind::Set, 79}},
    {"Set 007", {ConsoleCommandKind::Set, 7}},
    {"default", {ConsoleCommandKind::Default, 0}},
    {"reload", {ConsoleCommandKind::Reload, 0}},
    {"refill", {ConsoleCommandKind::Invalid, 0}},
    {"pantrix set 42", {ConsoleCommandKind::Set, 42}},
    {"Pantrix default", {ConsoleCommandKind::Default, 0}},
    {"list", {ConsoleCommandKind::List, 0}},
    {"LIST", {ConsoleCommandKind::List, 0}},
    {"preview", {ConsoleCommandKind::Preview, 0, true}},
    {"preview 2", {ConsoleCommandKind::Preview, 2}},
    {"preview +07", {ConsoleCommandKind::Preview, 7}},
    {"pantrix preview 79", {ConsoleCommandKind::Preview, 79}},
};

INSTANTIATE_TEST_SUITE_P(Forms, TypedCommandTest, testing::ValuesIn(kTypedCases));

}  // namespace
}  // namespace pantrix::tool
