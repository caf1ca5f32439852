/*
 * Checks, on an in-memory image, the memory rules that callers rely on: following pointer chains,
 * bounds and write permission, text and block reads, and compare-and-exchange. A test maps a
 * region, plants bytes with the Poke calls, then exercises the checked operations, which report
 * failure through their result. The chain tests also run against the simulated game, tying the
 * offsets in the memory map to the addresses where that game keeps its records. Each test builds
 * its own image or game, so no state carries over between them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "game/memory_map.h"
#include "platform/host_memory.h"
#include "platform/memory_image.h"
#include "sim_game.h"

namespace {

using pantrix::Address;
using pantrix::MemoryImage;
using pantrix::ResolveChain;
namespace map = pantrix::host_map;

constexpr Address kRegion = 0x7FF6'1000'0000;

// One chain walk. An expected value of nullopt means the walk must fail rather than return an
// address.
struct ChainCase {
    const char* name;
    Address start;
    std::vector<std::uint64_t> offsets;
    std::optional<Address> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of a raw
// dump of the struct.
void PrintTo(const ChainCase& c, std::ostream* out) {
    *out << c.name;
}

class Chain : public testing::TestWithParam<ChainCase> {};

// The region holds: at +0x00 a pointer to +0x100, at +0x108 a pointer to an unmapped address, at
// +0x110 null, at +0x118 a pointer near the top of the address space.
TEST_P(Chain, FollowsEachLinkAndAddsItsOffset) {
    // Only this one region is mapped, so the planted 0x2'0000'0000 can be returned as a result but
    // not read through.
    MemoryImage image;
    ASSERT_TRUE(image.Map(kRegion, 0x1000));
    image.PokePointer(kRegion, kRegion + 0x100);
    image.PokePointer(kRegion + 0x108, 0x2'0000'0000);
    image.PokePointer(kRegion + 0x110, 0);
    image.PokePointer(kRegion + 0x118, 0xFFFF'FFFF'FFFF'FFF0);
    EXPECT_EQ(ResolveChain(image, GetParam().start, GetParam().offsets), GetParam().expected);
}

// Each offset costs one pointer read at the current address, then the addition; the final sum is
// not read. TwoLinks goes from +0x00 to +0x100, adds 0x8, reads +0x108 to get 0x2'0000'0000, and
// adds 0x40. A null pointer ends the walk before its offset is added, otherwise the null last link
// would yield the plausible address 0x27E9F0. The sum is modulo 2^64: 0xFFFF'FFFF'FFFF'FFF0 + 0x20
// gives 0x10.
INSTANTIATE_TEST_SUITE_P(
    Links, Chain,
    testing::Values(
        ChainCase{"EmptyListReturnsTheStartEvenUnmapped", 0x1234, {}, Address{0x1234}},
        ChainCase{"OneOffsetDoesNotReadTheResult", kRegion + 0x108, {0x20}, Address{0x2'0000'0020}},
        ChainCase{"TwoLinks", kRegion, {0x8, 0x40}, Address{0x2'0000'0040}},
        ChainCase{"UnreadableAnchorFails", 0x10, {0}, std::nullopt},
        ChainCase{"UnreadableLinkFails", kRegion + 0x108, {0, 0}, std::nullopt},
        ChainCase{"NullLinkFails", kRegion + 0x110, {0x80, 0}, std::nullopt},
        ChainCase{"NullLastLinkFailsThoughNullPlusOffsetIsAnAddress",
                  kRegion + 0x110,
                  {0x27E9F0},
                  std::nullopt},
        ChainCase{"AdditionWrapsAround", kRegion + 0x118, {0x20}, Address{0x10}}));

// Slot records lie 0x27E9F0 bytes apart, so slot 2 starts 0x4FD3E0 past the save data, and the
// counter of slot 1 is 0xA0 into its own record.
TEST(ChainOnTheGame, SlotOffsetsAreAddedZeroExtended) {
    sim_game::SimGame game;
    const Address anchor = sim_game::kModuleBase + map::kSaveDataAnchor;
    EXPECT_EQ(ResolveChain(game.Image(), anchor, map::SlotRecordChain(0)), sim_game::kSaveData);
    EXPECT_EQ(ResolveChain(game.Image(), anchor, map::SlotRecordChain(2)),
              sim_game::kSaveData + 2 * 0x27E9F0);
    EXPECT_EQ(ResolveChain(game.Image(), anchor, map::SlotCounterChain(1)),
              sim_game::kSaveData + 0x27E9F0 + 0xA0);
    EXPECT_EQ(
        ResolveChain(game.Image(), sim_game::kModuleBase + map::kPlayerAnchor, map::kStageIdChain),
        sim_game::kStageRecord + 0x118);
}

// With the record at 0, setout 79 starts at 1848 + 149784 = 151632 and ends at 153528, below
// 0x38080 (229504). The first check pins the trailing block to the end of the 1896-byte setout, so
// a copy of it cannot run past the setout.
TEST(MemoryMap, Setout79EndsBeforeTheCarriedItems) {
    constexpr Address record = 0;
    constexpr Address setout79 = record + 0x738 + 79 * 1896;
    EXPECT_EQ(setout79 + map::kSetoutTail + map::kTailSize, setout79 + 1896);
    EXPECT_LT(setout79 + 1896, record + 0x38080);
}

TEST(Image, ReadsAndWritesOnlyInsideItsRegions) {
    MemoryImage image;
    ASSERT_TRUE(image.Map(kRegion, 0x100));
    EXPECT_FALSE(image.Map(kRegion + 0xF0, 0x100)) << "overlap";
    EXPECT_FALSE(image.Map(0xFFFF'FFFF'FFFF'FF00, 0x200)) << "wraps";
    EXPECT_TRUE(image.Readable(kRegion, 0x100));
    // Bytes +0xFD to +0x100 are asked for, and the last is one past the end: a range that is
    // partly inside is refused whole.
    EXPECT_FALSE(image.Readable(kRegion + 0xFD, 4));
    EXPECT_FALSE(image.ReadU32(kRegion + 0xFD));
    EXPECT_FALSE(image.WriteU32(kRegion - 4, 1));
    // Eight bytes from here wrap past zero, so a bounds check that compares only the computed end
    // could be fooled.
    EXPECT_FALSE(image.ReadPointer(0xFFFF'FFFF'FFFF'FFFC));

    // Taking away write permission leaves reads working. Both ranges of the block copy lie in this
    // region, so it is refused whichever one is the destination.
    image.SetWritable(kRegion, false);
    EXPECT_TRUE(image.Readable(kRegion, 4));
    EXPECT_FALSE(image.Writable(kRegion, 4));
    EXPECT_FALSE(image.WriteU32(kRegion, 1));
    EXPECT_FALSE(image.StoreZero8(kRegion));
    EXPECT_FALSE(image.CopyBlock(kRegion + 0x10, kRegion, 16));

    image.Unmap(kRegion);
    EXPECT_FALSE(image.ReadU32(kRegion));
}

TEST(Image, StoreZero8ClearsIdAndCountOnly) {
    MemoryImage image;
    ASSERT_TRUE(image.Map(kRegion, 0x100));
    const std::vector<std::uint8_t> entry(16, 0xAB);
    image.Poke(kRegion, entry.data(), entry.size());
    ASSERT_TRUE(image.StoreZero8(kRegion));
    // The first 8 bytes become zero; resize then appends 0xAB up to 16, the half of the entry that
    // must survive.
    std::vector<std::uint8_t> expected(8, 0);
    expected.resize(16, 0xAB);
    EXPECT_EQ(image.PeekBytes(kRegion, 16), expected);
}

TEST(Image, TextStopsAtTheZeroByteAtTheLimitOrFailsAtTheRegionEnd) {
    MemoryImage image;
    ASSERT_TRUE(image.Map(kRegion, 0x100));
    // The run is longer than the limit of 40, so the limit ends the read before any zero byte is
    // met.
    const std::string longText(60, 'x');
    image.Poke(kRegion, longText.data(), longText.size());
    // Length 5 includes the terminating zero. The 4 bytes of "abcd" below leave theirs out and
    // fill the region to its last byte, so that read meets neither a zero nor the limit and fails
    // instead of returning a partial text.
    image.Poke(kRegion + 0x80, "Hunt", 5);
    image.Poke(kRegion + 0xFC, "abcd", 4);
    EXPECT_EQ(image.ReadText(kRegion, 40), std::string(40, 'x'));
    EXPECT_EQ(image.ReadText(kRegion + 0x80, 40), "Hunt");
    EXPECT_EQ(image.ReadText(kRegion + 0x90, 40), "");
    EXPECT_EQ(image.ReadText(kRegion + 0xFC, 40), std::nullopt);
}

TEST(Image, BlockReadsCopyWholeRangesOnly) {
    MemoryImage image;
    ASSERT_TRUE(image.Map(kRegion, 0x100));
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    image.Poke(kRegion + 0xF8, bytes.data(), bytes.size());
    std::vector<std::uint8_t> out(8);
    // Calling through the base reference reaches the image's own block read, while the qualified
    // calls further down bypass it and run the base version.
    pantrix::HostMemory& memory = image;
    EXPECT_TRUE(memory.ReadBlock(kRegion + 0xF8, out.data(), 8));
    EXPECT_EQ(out, bytes);
    EXPECT_FALSE(memory.ReadBlock(kRegion + 0xFC, out.data(), 8));

    // The fallback for implementations that do not check a range at once: one word at a time.
    std::vector<std::uint8_t> words(8);
    EXPECT_TRUE(image.HostMemory::ReadBlock(kRegion + 0xF8, words.data(), 8));
    EXPECT_EQ(words, bytes);
    EXPECT_FALSE(image.HostMemory::ReadBlock(kRegion + 0xFC, words.data(), 8));
    // Six bytes are not a whole number of words, so the fallback refuses them although the range
    // is readable.
    EXPECT_FALSE(image.HostMemory::ReadBlock(kRegion + 0xF8, words.data(), 6));
}

}  // namespace

// The exchange writes only over the expected value, says what it found, and is refused outright
// by a read-only or unmapped word (as the locked instruction faults there).
TEST(Image, CompareExchangeWritesOnlyOverTheExpectedValue) {
    using pantrix::Exchange;
    MemoryImage image;
    ASSERT_TRUE(image.Map(kRegion, 0x100));
    // The third argument maps this region without write permission.
    ASSERT_TRUE(image.Map(kRegion + 0x1000, 0x100, false));
    image.PokeU32(kRegion, 7);

    // The word holds 7, not 6: the result carries the 7 that was found, and the word stays as it
    // was.
    auto changed = image.CompareExchangeU32(kRegion, 6, 9);
    EXPECT_EQ(changed.outcome, Exchange::Changed);
    EXPECT_EQ(changed.seen, 7u);
    EXPECT_EQ(image.PeekU32(kRegion), 7u);
    auto swapped = image.CompareExchangeU32(kRegion, 7, 9);
    EXPECT_EQ(swapped.outcome, Exchange::Swapped);
    EXPECT_EQ(image.PeekU32(kRegion), 9u);

    // Both halves are nonzero, so reading back exactly 5 shows that the exchange replaced the full
    // 8 bytes.
    image.PokePointer(kRegion + 8, 0x1111'2222'3333'4444);
    EXPECT_EQ(image.CompareExchangeU64(kRegion + 8, 0x1111'2222'3333'4444, 5).outcome,
              Exchange::Swapped);
    EXPECT_EQ(image.ReadPointer(kRegion + 8), 5u);
    EXPECT_EQ(image.CompareExchangeU64(kRegion + 8, 0, 6).seen, 5u);

    EXPECT_EQ(image.CompareExchangeU32(kRegion + 0x1000, 0, 1).outcome, Exchange::Failed);
    // Expecting 1 does not match the zero in this fresh region, yet the outcome is Failed and not
    // Changed: permission decides before the comparison does.
    EXPECT_EQ(image.CompareExchangeU64(kRegion + 0x1000, 1, 1).outcome, Exchange::Failed);
    EXPECT_EQ(image.CompareExchangeU32(kRegion + 0x5000, 0, 1).outcome, Exchange::Failed);
    // The 8 bytes would run 4 past the region's end, so the exchange fails even though its first
    // half is mapped.
    EXPECT_EQ(image.CompareExchangeU64(kRegion + 0xFC, 0, 1).outcome, Exchange::Failed);
}
