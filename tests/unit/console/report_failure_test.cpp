// Reports and log lines that cannot be written, a loader that throws or memory that runs out:
// nothing reaches the caller, what was lost is counted, and the link and the caller's state stay.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console_fakes.h"
#include "counted_allocations.h"
#include "fake_socket.h"
#include "link/console_link.h"
#include "log/log.h"
#include "recording_loader.h"

namespace {

using counted_allocations::g_failAllocations;
using testing::ElementsAre;
using testing::IsEmpty;

class LostLines : public testing::Test {
  protected:
    void SetUp() override {
        testing_loader::Reset();
        console_fakes::Reset();
        fake_socket::Reset();
        pantrix::g_consoleLink = pantrix::ConsoleLink();
        pantrix::g_consoleLink.socket = 7;
        pantrix::g_consoleLink.connected = true;
    }
    void TearDown() override { g_failAllocations = false; }
};

TEST_F(LostLines, ALoaderThatThrowsLosesTheLineButNotTheEcho) {
    testing_loader::FailLines(true);
    const std::uint32_t before = pantrix::DroppedLines();
    pantrix::Report("[Pantrix] setout is empty");
    pantrix::LogInfo("[Pantrix] Ready...");
    pantrix::LogLed("[Pantrix] NewItem ", 7, " c ", 3);
    EXPECT_EQ(pantrix::DroppedLines() - before, 3u);
    EXPECT_THAT(fake_socket::Sent(), ElementsAre("console [Pantrix] setout is empty"));

    testing_loader::FailLines(false);
    pantrix::Report("[Pantrix] setout is empty");
    EXPECT_THAT(testing_loader::Texts(), ElementsAre("[Pantrix] setout is empty"));
    EXPECT_EQ(pantrix::DroppedLines() - before, 3u);
}

// With no memory at all, even a message given in parts is lost whole and counted once.
TEST_F(LostLines, NoMemoryLosesTheReportAndKeepsTheLink) {
    const std::uint32_t before = pantrix::DroppedLines();
    g_failAllocations = true;
    pantrix::Report(std::string_view("[Pantrix] Pantrix form Set"), std::int32_t{5}, " [Kit]");
    pantrix::LogLed("[Pantrix] NotEnough ", std::int32_t{9}, " c ", std::int32_t{-2});
    g_failAllocations = false;
    EXPECT_EQ(pantrix::DroppedLines() - before, 2u);
    EXPECT_THAT(fake_socket::Sent(), IsEmpty());
    EXPECT_TRUE(pantrix::g_consoleLink.connected);
    EXPECT_FALSE(pantrix::g_consoleLink.broken);

    pantrix::Report(std::string_view("[Pantrix] Pantrix form Set"), std::int32_t{5}, " [Kit]");
    EXPECT_THAT(fake_socket::Sent(), ElementsAre("console [Pantrix] Pantrix form Set5 [Kit]"));
}

}  // namespace
