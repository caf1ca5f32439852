// The control channel's parser: what the driver and the demo type must land exactly, and typos
// must come back as one error reply instead of a half-applied change.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "command.h"
#include "reply.h"

namespace {

using namespace hostsim;

// By value: the parsed line is a temporary.
template <class T>
T As(const Parsed& parsed) {
    // A wrong or refused line is recorded as a failure with the parser's reason, and a default T
    // is returned, so the remaining checks of the test still run instead of ending in a std::get
    // exception. T must be default-constructible for that.
    if (!parsed.command || !std::holds_alternative<T>(*parsed.command)) {
        ADD_FAILURE() << "parsed as something else: " << parsed.error;
        return T{};
    }
    return std::get<T>(*parsed.command);
}

TEST(HostSimCommands, SimpleCommandsAndTheirArguments) {
    EXPECT_TRUE(std::holds_alternative<Ping>(*ParseCommand("ping").command));
    // The "\r" stands for a line end of "\r\n" of which only "\n" was taken off.
    EXPECT_TRUE(std::holds_alternative<Quit>(*ParseCommand("quit\r").command));
    EXPECT_FALSE(As<SetSlot>(ParseCommand("slot none")).slot.has_value());
    EXPECT_EQ(As<SetSlot>(ParseCommand("slot 2")).slot, 2u);
    EXPECT_FALSE(As<SetPlayer>(ParseCommand("player absent")).present);
    // Extra blanks before, between and after the words must not matter, and hex is accepted: 0x69
    // is 6 * 16 + 9 = 105.
    EXPECT_EQ(As<SetStage>(ParseCommand("  stage   0x69 ")).stage, 105u);
    // The largest 32-bit value; the next one, 4294967296, is among the refused lines below.
    EXPECT_EQ(As<SetStage>(ParseCommand("stage 4294967295")).stage, 4294967295u);
    const auto position = As<SetPosition>(ParseCommand("position 1250 -35.5 1e3"));
    EXPECT_EQ(position.xyz[0], 1250.0f);
    EXPECT_EQ(position.xyz[1], -35.5f);
    EXPECT_EQ(position.xyz[2], 1000.0f);
    const auto key = As<Key>(ParseCommand("key down 0x23"));
    EXPECT_EQ(key.action, KeyAction::Down);
    EXPECT_EQ(key.virtualKey, 0x23);
    EXPECT_FALSE(key.watchTimeoutMs.has_value());
    // A watch without a time gets the default of 2000 ms, while the key above without a watch has
    // no value at all.
    EXPECT_EQ(As<Key>(ParseCommand("key tap 35 watch")).watchTimeoutMs, 2000u);
    EXPECT_EQ(As<Key>(ParseCommand("key tap 35 watch 500")).watchTimeoutMs, 500u);
    EXPECT_FALSE(As<Stats>(ParseCommand("stats")).cpuOnly);
    EXPECT_TRUE(As<Stats>(ParseCommand("stats cpu")).cpuOnly);
    const auto page = As<Break>(ParseCommand("break storage noaccess"));
    EXPECT_EQ(page.target, Target::StoragePage);
    EXPECT_EQ(page.damage, Damage::NoAccess);
    // The last of the setouts 0 to 79; 80 is refused below.
    EXPECT_EQ(As<Read>(ParseCommand("read setout 79")).setout, 79u);
    EXPECT_EQ(As<Read>(ParseCommand("read record 2")).what, ReadWhat::Record);
    // A record's slot comes back in the field that otherwise holds the setout number.
    EXPECT_EQ(As<Read>(ParseCommand("read record 2")).setout, 2u);
    EXPECT_EQ(As<Read>(ParseCommand("read storage")).what, ReadWhat::Storage);
    // Zero must arrive as a value, because an empty optional is what "flip stop" gives. The
    // game-writes lines check the same difference.
    EXPECT_EQ(As<Flip>(ParseCommand("flip savedata 0")).waitMs, 0u);
    EXPECT_EQ(As<Flip>(ParseCommand("flip savedata 1000")).waitMs, 1000u);
    EXPECT_FALSE(As<Flip>(ParseCommand("flip stop")).waitMs.has_value());
    EXPECT_TRUE(std::holds_alternative<CodePage>(*ParseCommand("codepage").command));
    EXPECT_FALSE(As<Foreground>(ParseCommand("foreground")).bring.has_value());
    EXPECT_EQ(As<Foreground>(ParseCommand("foreground game")).bring, FrontWindow::Game);
    EXPECT_EQ(As<Foreground>(ParseCommand("foreground other")).bring, FrontWindow::Other);
    EXPECT_EQ(As<GameWrites>(ParseCommand("game-writes 0")).changeEveryMs, 0u);
    EXPECT_EQ(As<GameWrites>(ParseCommand("game-writes 1000")).changeEveryMs, 1000u);
    EXPECT_FALSE(As<GameWrites>(ParseCommand("game-writes stop")).changeEveryMs.has_value());
    // Four different values, so a mix-up of index, buttons and the two triggers would show; 255 is
    // also the most a trigger's byte can hold.
    const auto pad = As<SetPad>(ParseCommand("pad 3 0x1021 86 255"));
    EXPECT_EQ(pad.index, 3u);
    EXPECT_TRUE(pad.connected);
    EXPECT_EQ(pad.buttons, 0x1021);
    EXPECT_EQ(pad.leftTrigger, 86);
    EXPECT_EQ(pad.rightTrigger, 255);
    // Triggers left out count as released.
    EXPECT_EQ(As<SetPad>(ParseCommand("pad 0 0")).rightTrigger, 0);
    EXPECT_FALSE(As<SetPad>(ParseCommand("pad 1 off")).connected);
    EXPECT_TRUE(std::holds_alternative<PadReads>(*ParseCommand("pad reads").command));
    EXPECT_EQ(As<PadQueue>(ParseCommand("pad 2 queue")).index, 2u);
}

TEST(HostSimCommands, SetoutNameKeepsItsBlanksAndMayBeEmptyOrFull) {
    // Only the one blank after "name" is dropped; the double blank inside and the one at the end
    // belong to the name.
    EXPECT_EQ(As<SetSetoutName>(ParseCommand("setout 3 name Hunt  Gear ")).name, "Hunt  Gear ");
    EXPECT_EQ(As<SetSetoutName>(ParseCommand("setout 3 name")).name, "");
    // Forty bytes are the limit: the full name passes and one more byte is refused, not cut off.
    const std::string full(40, 'x');
    EXPECT_EQ(As<SetSetoutName>(ParseCommand("setout 0 name " + full)).name, full);
    EXPECT_FALSE(ParseCommand("setout 0 name " + full + "y").command.has_value());
}

TEST(HostSimCommands, ItemListsWithCountsExtrasAndAStartEntry) {
    // As returns by value, and binding the result to a const reference keeps it alive to the end
    // of the test.
    const auto& carried =
        As<SetCarried>(ParseCommand("carried 1:4 0x10:-3 7:0:0x1122334455667788"));
    EXPECT_TRUE(carried.list.clearRest);
    ASSERT_EQ(carried.list.items.size(), 3u);
    EXPECT_EQ(carried.list.items[1].id, 16u);
    EXPECT_EQ(carried.list.items[1].count, -3);
    // An extra that was not given must stay empty and not become 0, so that the two can be told
    // apart.
    EXPECT_FALSE(carried.list.items[0].extra.has_value());
    EXPECT_EQ(carried.list.items[2].extra, 0x1122334455667788u);

    // 399 is the last of the 400 storage entries, so exactly one item fits there. A start entry
    // also turns clearRest off, leaving the other entries as they are.
    const auto storage = As<SetStorage>(ParseCommand("storage @399 5:9999"));
    EXPECT_FALSE(storage.list.clearRest);
    EXPECT_EQ(storage.list.first, 399u);

    // No items after "items" is a valid request for an empty setout, not a typo.
    const auto setout = As<SetSetoutItems>(ParseCommand("setout 79 items"));
    EXPECT_EQ(setout.setout, 79u);
    EXPECT_TRUE(setout.list.items.empty());
    EXPECT_EQ(As<SetSetoutTail>(ParseCommand("setout 1 tail 0xAB")).fill, 0xAB);
}

// One refused line per case, so that a failure names the line that caused it.
struct BadLine {
    const char* line;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in BadLine's namespace. The
// quotes make the empty and the all-blank line visible in the test's output.
void PrintTo(const BadLine& c, std::ostream* out) {
    *out << '"' << c.line << '"';
}

class HostSimBadCommands : public testing::TestWithParam<BadLine> {};

// The wording of the reason is left open; it only has to be there, since an empty error without a
// command would tell the sender nothing.
TEST_P(HostSimBadCommands, AreRefusedWithAReason) {
    const Parsed parsed = ParseCommand(GetParam().line);
    EXPECT_FALSE(parsed.command.has_value());
    EXPECT_FALSE(parsed.error.empty());
}

// Many of these sit one step past a limit: 2147483648 is one more than a signed 32-bit count
// holds, 0x10000 one more than 16 bits of buttons, and "@39" with two items runs one entry past
// the carried list. Others have a word too many or too few, or pair a link with a region damage.
// "pad 0 A" is refused because hex needs its 0x. When a limit in the parser changes, its line here
// and the accepted value in the tests above have to move together.
INSTANTIATE_TEST_SUITE_P(
    Lines, HostSimBadCommands,
    testing::Values(
        BadLine{""}, BadLine{"   "}, BadLine{"slot 3"}, BadLine{"slot -1"},
        BadLine{"stage 4294967296"}, BadLine{"stage 10x"}, BadLine{"position 1 2"},
        BadLine{"position 1 2 z"}, BadLine{"setout 80 name x"}, BadLine{"setout -1 items"},
        BadLine{"setout 1 tail 256"}, BadLine{"carried 1"}, BadLine{"carried 1:2147483648"},
        BadLine{"carried 1:2:zz"}, BadLine{"carried @40 1:1"}, BadLine{"carried @39 1:1 2:2"},
        BadLine{"key press 35"}, BadLine{"key tap 0"}, BadLine{"key tap 255"},
        BadLine{"key tap 35 look"}, BadLine{"key tap 35 watch 60001"},
        BadLine{"break storage free"}, BadLine{"stats now"}, BadLine{"read setout"},
        BadLine{"read nothing"}, BadLine{"break savedata null"}, BadLine{"break stage-link free"},
        BadLine{"break moon free"}, BadLine{"ping now"}, BadLine{"QUIT"}, BadLine{"flip savedata"},
        BadLine{"flip savedata 1001"}, BadLine{"flip player 1"}, BadLine{"flip stop now"},
        BadLine{"codepage 65001"}, BadLine{"foreground browser"}, BadLine{"foreground game 1"},
        BadLine{"game-writes"}, BadLine{"game-writes 1001"}, BadLine{"game-writes -1"},
        BadLine{"game-writes stop now"}, BadLine{"read record 3"}, BadLine{"pad 4 0"},
        BadLine{"pad 0"}, BadLine{"pad 0 0x10000"}, BadLine{"pad 0 0 256 0"}, BadLine{"pad 0 0 1"},
        BadLine{"pad 0 off 0 0"}, BadLine{"pad reads now"}, BadLine{"pad 0 A"},
        BadLine{"pad 0 queue 1"}, BadLine{"pad 4 queue"}));

// Builds " 1:1" to " 400:1" after the verb, which fills the storage list exactly; the last check
// adds a 401st item to the same line, so the count alone makes the difference.
TEST(HostSimCommands, StorageTakesAll400EntriesAndNoMore) {
    std::string line = "storage";
    for (int i = 0; i < 400; ++i) {
        line.append(" ").append(std::to_string(i + 1)).append(":1");
    }
    EXPECT_EQ(As<SetStorage>(ParseCommand(line)).list.items.size(), 400u);
    EXPECT_FALSE(ParseCommand(line + " 1:1").command.has_value());
}

TEST(HostSimCommands, RepliesAreOneLineStartingWithOk) {
    EXPECT_EQ(OkReply(nlohmann::json::object()), R"({"ok":true})");
    // "ok" comes first although the other keys are sorted: "b" was given before "a" and still
    // follows it.
    EXPECT_EQ(OkReply(nlohmann::json{{"b", 1}, {"a", "x"}}), R"({"ok":true,"a":"x","b":1})");
    // The line feed in the text must come out as a backslash and an "n"; a real one would break
    // the reply into two lines.
    EXPECT_EQ(ErrorReply("bad \"x\"\n"), R"({"ok":false,"error":"bad \"x\"\n"})");
    // Host bytes above 0x7F keep their values as code points, so the reply stays valid JSON.
    const std::string text = BytesAsText("A\xE9\xFF");
    // Byte 0xE9 becomes code point U+00E9, which is C3 A9 in UTF-8, and 0xFF becomes C3 BF. Passed
    // on raw, these bytes would be invalid UTF-8, on which dump() throws by default.
    EXPECT_EQ(nlohmann::json::parse(nlohmann::json(text).dump()).get<std::string>(),
              "A\xC3\xA9\xC3\xBF");
    // The bytes below 0x10 check that each one keeps its leading zero: three bytes must give six
    // digits.
    const unsigned char bytes[] = {0x00, 0x1F, 0xAB};
    EXPECT_EQ(Hex(bytes, 3), "001fab");
}

}  // namespace
