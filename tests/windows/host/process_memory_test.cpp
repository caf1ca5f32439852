// The real-process HostMemory against pages in every state a stale host link can point into.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>

#include "platform/guarded_access_windows.h"
#include "platform/host_memory.h"

namespace {

using pantrix::Address;
using pantrix::HostMemory;

constexpr std::size_t kPage = 4096;

HostMemory& Real() {
    return pantrix::DefaultMemory();
}

Address AddressOf(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

DWORD ProtectionAt(const void* pointer) {
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(pointer, &info, sizeof info);
    return info.Protect;
}

// What the second of two adjacent pages is turned into; the first stays read-write.
enum class PageState { ReadWrite, ReadOnly, NoAccess, Guard, Decommitted, Released };

struct PageCase {
    PageState state;
    const char* name;
    bool readable;
    bool writable;
};

void PrintTo(const PageCase& c, std::ostream* out) {
    *out << c.name;
}

// Two adjacent pages of one reservation, the first read-write and filled with 0x11, the second
// in the state under test. Released pages are released as a separate allocation so that the
// address range really becomes free.
class TwoPages : public testing::TestWithParam<PageCase> {
  protected:
    void SetUp() override {
        if (GetParam().state == PageState::Released) {
            // Reserve two pages to find room, give them back, then take the first one alone:
            // the page after it is then free.
            void* probe = VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE, PAGE_NOACCESS);
            ASSERT_NE(probe, nullptr);
            ASSERT_TRUE(VirtualFree(probe, 0, MEM_RELEASE));
            base_ = static_cast<unsigned char*>(
                VirtualAlloc(probe, kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
            ASSERT_EQ(base_, probe) << "address space was taken in between";
            separate_ = true;
        } else {
            base_ = static_cast<unsigned char*>(
                VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
            ASSERT_NE(base_, nullptr);
        }
        std::memset(base_, 0x11, kPage);
        if (!separate_) {
            std::memset(base_ + kPage, 0x22, kPage);
            DWORD old = 0;
            switch (GetParam().state) {
                case PageState::ReadWrite:
                    break;
                case PageState::ReadOnly:
                    ASSERT_TRUE(VirtualProtect(base_ + kPage, kPage, PAGE_READONLY, &old));
                    break;
                case PageState::NoAccess:
                    ASSERT_TRUE(VirtualProtect(base_ + kPage, kPage, PAGE_NOACCESS, &old));
                    break;
                case PageState::Guard:
                    ASSERT_TRUE(
                        VirtualProtect(base_ + kPage, kPage, PAGE_READWRITE | PAGE_GUARD, &old));
                    break;
                case PageState::Decommitted:
                    ASSERT_TRUE(VirtualFree(base_ + kPage, kPage, MEM_DECOMMIT));
                    break;
                case PageState::Released:
                    break;
            }
        }
    }

    void TearDown() override {
        if (base_ != nullptr) {
            VirtualFree(base_, 0, MEM_RELEASE);
        }
    }

    Address Good() const { return AddressOf(base_); }
    Address Bad() const { return AddressOf(base_ + kPage); }
    unsigned char* goodBytes() const { return base_; }

    // The guard bit must survive every check: a touched guard page loses it.
    void ExpectGuardKept() const {
        if (GetParam().state == PageState::Guard) {
            EXPECT_NE(ProtectionAt(base_ + kPage) & PAGE_GUARD, 0u) << "guard page was touched";
        }
    }

    unsigned char* base_ = nullptr;
    bool separate_ = false;
};

TEST_P(TwoPages, AccessesInsideThePageSucceedOrFailCleanly) {
    HostMemory& memory = Real();
    const PageCase& c = GetParam();
    const Address bad = Bad();

    EXPECT_EQ(memory.Readable(bad, 4), c.readable);
    EXPECT_EQ(memory.Writable(bad, 4), c.writable);
    EXPECT_EQ(memory.ReadU32(bad).has_value(), c.readable);
    EXPECT_EQ(memory.ReadPointer(bad + 8).has_value(), c.readable);
    EXPECT_EQ(memory.ReadF32(bad + 16).has_value(), c.readable);
    EXPECT_EQ(memory.ReadText(bad, 40).has_value(), c.readable);
    EXPECT_EQ(memory.WriteU32(bad, 7), c.writable);
    EXPECT_EQ(memory.StoreZero8(bad + 32), c.writable);
    std::array<unsigned char, 64> block{};
    EXPECT_EQ(memory.ReadBlock(bad, block.data(), block.size()), c.readable);
    EXPECT_EQ(memory.CopyBlock(bad, Good(), 896), c.readable);
    EXPECT_EQ(memory.CopyBlock(Good(), bad, 896), c.writable);
    std::array<unsigned char, 896> tail;
    tail.fill(0x22);  // what the page holds
    EXPECT_EQ(memory.WriteBlock(bad, tail.data(), tail.size()), c.writable);
    ExpectGuardKept();
    if (c.readable) {
        EXPECT_EQ(memory.ReadU32(bad + 64), 0x22222222u);
    }
}

// An access that starts in the good page and ends in the page under test is one access: it fails
// as a whole, and nothing of it lands in the good page.
TEST_P(TwoPages, AccessesAcrossTheBoundaryFailAsAWhole) {
    HostMemory& memory = Real();
    const PageCase& c = GetParam();
    const Address edge = Bad();

    EXPECT_EQ(memory.ReadU32(edge - 2).has_value(), c.readable);
    EXPECT_EQ(memory.ReadPointer(edge - 4).has_value(), c.readable);
    std::array<unsigned char, 2048> block{};
    EXPECT_EQ(memory.ReadBlock(edge - 2032, block.data(), block.size()), c.readable);
    // 200 entry words, the last one in the page under test; or all in the good page.
    std::array<std::uint64_t, 200> words{};
    EXPECT_EQ(memory.ReadWords(edge - 199 * 16, 16, words.size(), words.data()), c.readable);
    EXPECT_TRUE(memory.ReadWords(edge - 200 * 16, 16, words.size(), words.data()));
    EXPECT_EQ(memory.WriteU32(edge - 2, 0), c.writable);
    EXPECT_EQ(memory.StoreZero8(edge - 4), c.writable);
    // A block that ends 16 bytes into the page under test, read and written.
    EXPECT_EQ(memory.CopyBlock(edge - 880, Good(), 896), c.readable);
    EXPECT_EQ(memory.CopyBlock(Good() + 64, edge - 880, 896), c.writable);
    const std::array<unsigned char, 896> tail{};
    EXPECT_EQ(memory.WriteBlock(edge - 880, tail.data(), tail.size()), c.writable);
    ExpectGuardKept();

    if (!c.writable) {
        // The failed writes aimed at the end of the good page; the successful read copy above
        // only changed its start.
        std::array<unsigned char, 880> expected;
        expected.fill(0x11);
        EXPECT_EQ(std::memcmp(goodBytes() + kPage - 880, expected.data(), expected.size()), 0)
            << "a failed write changed the good page";
    }
}

// Text that ends before the page under test reads whatever that page is; text that runs into it
// fails when the page cannot be read.
TEST_P(TwoPages, TextStopsAtTheZeroByteBeforeTheBoundary) {
    HostMemory& memory = Real();
    unsigned char* tail = goodBytes() + kPage - 10;
    std::memcpy(tail, "Hunt", 5);
    EXPECT_EQ(memory.ReadText(AddressOf(tail), 40), "Hunt");

    std::memset(tail, 'A', 10);  // no zero byte before the boundary
    const auto runOn = memory.ReadText(AddressOf(tail), 40);
    EXPECT_EQ(runOn.has_value(), GetParam().readable);
    ExpectGuardKept();
}

// The accesses behind the checks, straight on the page under test, as when the host changes the
// page between a check and its access: each fails as the page allows, and the process runs on.
TEST_P(TwoPages, GuardedAccessesFailInsteadOfFaulting) {
    namespace guarded = pantrix::guarded;
    guarded::Install();
    const PageCase& c = GetParam();
    unsigned char* bad = base_ + kPage;
    std::uint8_t byte = 0;
    std::uint32_t word = 0;
    std::uint64_t wide = 0;
    if (c.state == PageState::Guard) {
        // The first touch fails and uses the guard up, which is why every access is checked first.
        EXPECT_FALSE(guarded::Load32(bad, &word));
        EXPECT_TRUE(guarded::Load32(bad, &word));
        return;
    }
    EXPECT_EQ(guarded::Load8(bad + 1, &byte), c.readable);
    EXPECT_EQ(guarded::Load32(bad + 4, &word), c.readable);
    EXPECT_EQ(guarded::Load64(bad + 8, &wide), c.readable);
    EXPECT_EQ(guarded::Copy16(bad + 16, base_), c.readable);
    // The page's own bytes written back, so that what a store changes shows below.
    EXPECT_EQ(guarded::Store8(bad + 33, 0x22), c.writable);
    EXPECT_EQ(guarded::Store32(bad + 36, 0x22222222), c.writable);
    EXPECT_EQ(guarded::Store64(bad + 40, 0x2222222222222222), c.writable);
    EXPECT_EQ(guarded::Copy16(bad + 48, bad + 64), c.writable);
    EXPECT_EQ(guarded::Copy16(base_ + 128, bad + 80), c.writable);
    if (c.readable) {
        EXPECT_EQ(byte, 0x22);
        EXPECT_EQ(word, 0x22222222u);
        EXPECT_EQ(wide, 0x2222222222222222u);
        EXPECT_EQ(base_[15], 0x22) << "the 16 bytes copied out";
        EXPECT_EQ(bad[80], c.writable ? 0x11 : 0x22) << "the 16 bytes copied in";
    }
}

// The loads the worker makes on every pass without a range check (no system call), on a page the
// host changed since it was checked: each fails as the page allows, and the process runs on. A
// guard page is left out: it would lose its guard bit, which is why a new address is checked first.
TEST_P(TwoPages, UncheckedLoadsFailInsteadOfFaulting) {
    const PageCase& c = GetParam();
    if (c.state == PageState::Guard) {
        return;
    }
    HostMemory& memory = Real();
    EXPECT_EQ(memory.LoadU32(Bad() + 4),
              c.readable ? std::optional<std::uint32_t>(0x22222222u) : std::nullopt);
    EXPECT_EQ(memory.LoadPointer(Bad() + 8),
              c.readable ? std::optional<Address>(0x2222222222222222u) : std::nullopt);
}

// The locked compare-and-exchange, straight on the page under test and through the checked
// layer: it swaps only over the expected value, reports what it found, and on a page that cannot
// be written it fails cleanly, whether or not the word matched (the locked instruction writes
// either way).
TEST_P(TwoPages, GuardedCompareExchangeFailsInsteadOfFaulting) {
    namespace guarded = pantrix::guarded;
    guarded::Install();
    const PageCase& c = GetParam();
    unsigned char* bad = base_ + kPage;
    std::uint32_t seen32 = 0;
    std::uint64_t seen64 = 0;

    EXPECT_TRUE(guarded::CompareExchange32(base_ + 4, 0x11111111, 0x33333333, &seen32));
    EXPECT_EQ(seen32, 0x11111111u);
    EXPECT_TRUE(guarded::CompareExchange32(base_ + 4, 0x11111111, 0x44444444, &seen32));
    EXPECT_EQ(seen32, 0x33333333u) << "a differing word is reported";
    EXPECT_TRUE(guarded::CompareExchange64(base_ + 8, 0x1111111111111111, 0, &seen64));
    EXPECT_EQ(std::memcmp(base_ + 4, "\x33\x33\x33\x33\0\0\0\0\0\0\0\0", 12), 0);
    if (c.state == PageState::Guard) {
        EXPECT_FALSE(guarded::CompareExchange32(bad, 0, 0, &seen32));
        return;
    }

    EXPECT_EQ(guarded::CompareExchange32(bad, 0x22222222, 0x22222222, &seen32), c.writable);
    EXPECT_EQ(guarded::CompareExchange32(bad + 4, 0x22222222, 0x22222222, &seen32), c.writable);
    EXPECT_EQ(guarded::CompareExchange32(bad + 8, 0, 5, &seen32), c.writable);
    EXPECT_EQ(guarded::CompareExchange64(bad + 16, 0x2222222222222222, 0x2222222222222222, &seen64),
              c.writable);
    EXPECT_EQ(guarded::CompareExchange64(bad + 24, 0, 5, &seen64), c.writable);
    if (c.readable) {
        EXPECT_EQ(bad[8], 0x22) << "a differing word is never written";
        EXPECT_EQ(bad[24], 0x22);
    }

    HostMemory& memory = Real();
    const auto word = memory.CompareExchangeU32(Bad() + 32, 0x22222222, 0x22222222);
    const auto wide = memory.CompareExchangeU64(Bad() + 40, 0, 0);
    EXPECT_EQ(word.outcome, c.writable ? pantrix::Exchange::Swapped : pantrix::Exchange::Failed);
    EXPECT_EQ(wide.outcome, c.writable ? pantrix::Exchange::Changed : pantrix::Exchange::Failed);
    ExpectGuardKept();
}

INSTANTIATE_TEST_SUITE_P(States, TwoPages,
                         testing::Values(PageCase{PageState::ReadWrite, "ReadWrite", true, true},
                                         PageCase{PageState::ReadOnly, "ReadOnly", true, false},
                                         PageCase{PageState::NoAccess, "NoAccess", false, false},
                                         PageCase{PageState::Guard, "Guard", false, false},
                                         PageCase{PageState::Decommitted, "Decommitted", false,
                                                  false},
                                         PageCase{PageState::Released, "Released", false, false}));

class ProcessMemory : public testing::Test {
  protected:
    void SetUp() override {
        block_ = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, 4 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        ASSERT_NE(block_, nullptr);
    }
    void TearDown() override { VirtualFree(block_, 0, MEM_RELEASE); }

    Address At(std::size_t offset) const { return AddressOf(block_ + offset); }

    unsigned char* block_ = nullptr;
};

TEST_F(ProcessMemory, PlainReadsAndWritesSeeTheBytesInPlace) {
    HostMemory& memory = Real();
    const std::uint32_t value = 0xA1B2C3D4;
    std::memcpy(block_ + 4, &value, 4);
    const float position = -1520.25f;
    std::memcpy(block_ + 8, &position, 4);
    const std::uint64_t pointer = 0x0000'7FF6'1234'5678;
    std::memcpy(block_ + 16, &pointer, 8);

    EXPECT_EQ(memory.ReadU32(At(4)), value);
    EXPECT_EQ(memory.ReadF32(At(8)), position);
    EXPECT_EQ(memory.ReadPointer(At(16)), pointer);

    ASSERT_TRUE(memory.WriteU32(At(4), 9999));
    std::uint32_t written = 0;
    std::memcpy(&written, block_ + 4, 4);
    EXPECT_EQ(written, 9999u);
    EXPECT_EQ(block_[8], reinterpret_cast<const unsigned char*>(&position)[0]) << "wrote past 4";
}

TEST_F(ProcessMemory, ReadBlockCopiesTheRangeAcrossPagesAndRefusesOddSizes) {
    for (std::size_t i = 0; i < 2 * kPage; ++i) {
        block_[i] = static_cast<unsigned char>(i * 13 + 1);
    }
    std::array<unsigned char, 400 * 16> storage{};
    ASSERT_TRUE(Real().ReadBlock(At(kPage - 1000), storage.data(), storage.size()));
    EXPECT_EQ(std::memcmp(storage.data(), block_ + kPage - 1000, storage.size()), 0);
    EXPECT_FALSE(Real().ReadBlock(At(0), storage.data(), 6));
}

TEST_F(ProcessMemory, ReadWordsTakesTheFirst8BytesOfEachEntryAcrossPages) {
    for (std::size_t i = 0; i < 4 * kPage; ++i) {
        block_[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    std::array<std::uint64_t, 400> words{};
    ASSERT_TRUE(Real().ReadWords(At(kPage - 1000), 16, words.size(), words.data()));
    for (std::size_t k = 0; k < words.size(); ++k) {
        std::uint64_t expected = 0;
        std::memcpy(&expected, block_ + kPage - 1000 + k * 16, 8);
        ASSERT_EQ(words[k], expected) << "entry " << k;
    }
}

TEST_F(ProcessMemory, StoreZero8EmptiesIdAndCountAndKeepsBytes8To15) {
    std::memset(block_ + 32, 0xEE, 32);
    ASSERT_TRUE(Real().StoreZero8(At(48)));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(block_[32 + i], 0xEE) << "previous entry byte " << i;
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(block_[48 + i], 0) << "entry byte " << i;
    }
    for (int i = 8; i < 16; ++i) {
        EXPECT_EQ(block_[48 + i], 0xEE) << "entry byte " << i;
    }
}

TEST_F(ProcessMemory, TextStopsAtMaxLengthWithoutAZeroByte) {
    std::memset(block_, 'N', 64);
    EXPECT_EQ(Real().ReadText(At(0), 40), std::string(40, 'N'));
    block_[5] = 0;
    EXPECT_EQ(Real().ReadText(At(0), 40), "NNNNN");
    block_[0] = 0;
    EXPECT_EQ(Real().ReadText(At(0), 40), "");
}

TEST_F(ProcessMemory, CopyBlockCopiesExactlyTheRangeAcrossPages) {
    for (std::size_t i = 0; i < 4 * kPage; ++i) {
        block_[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    std::memset(block_ + 2 * kPage, 0x5A, 2 * kPage);
    // Source and target both straddle a page boundary, and the size is the trailing block's.
    const std::size_t from = kPage - 300;
    const std::size_t to = 3 * kPage - 500;
    ASSERT_TRUE(Real().CopyBlock(At(from), At(to), 896));
    EXPECT_EQ(std::memcmp(block_ + to, block_ + from, 896), 0);
    EXPECT_EQ(block_[to - 1], 0x5A);
    EXPECT_EQ(block_[to + 896], 0x5A);
}

TEST_F(ProcessMemory, CopyBlockBetweenOverlappingRangesKeepsTheSource) {
    std::array<unsigned char, 1000> original;
    for (std::size_t i = 0; i < original.size(); ++i) {
        original[i] = static_cast<unsigned char>(i % 251);
    }
    for (const std::size_t shift : {std::size_t{8}, std::size_t{16}, std::size_t{100}}) {
        std::memcpy(block_ + 200, original.data(), original.size());
        ASSERT_TRUE(Real().CopyBlock(At(200), At(200 + shift), 896));
        EXPECT_EQ(std::memcmp(block_ + 200 + shift, original.data(), 896), 0) << "up " << shift;

        std::memcpy(block_ + 200, original.data(), original.size());
        ASSERT_TRUE(Real().CopyBlock(At(200 + shift), At(200), 896));
        EXPECT_EQ(std::memcmp(block_ + 200, original.data() + shift, 896), 0) << "down " << shift;
    }
}

TEST_F(ProcessMemory, WriteBlockWritesExactlyTheRange) {
    std::memset(block_, 0x5A, 2 * kPage);
    std::array<unsigned char, 901> bytes;  // 56 moves of 16 bytes and 5 single bytes
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i * 3 + 1);
    }
    ASSERT_TRUE(Real().WriteBlock(At(kPage - 300), bytes.data(), bytes.size()));
    EXPECT_EQ(std::memcmp(block_ + kPage - 300, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(block_[kPage - 301], 0x5A);
    EXPECT_EQ(block_[kPage - 300 + bytes.size()], 0x5A);
}

TEST_F(ProcessMemory, AddressesNoProcessCanUseFail) {
    HostMemory& memory = Real();
    for (const Address address : {Address{0}, Address{0x80}, Address{0xFFFF'FFFF'FFFF'FFF0},
                                  Address{0x0000'8000'0000'0000}}) {
        EXPECT_FALSE(memory.ReadU32(address).has_value()) << address;
        EXPECT_FALSE(memory.ReadPointer(address).has_value()) << address;
        EXPECT_FALSE(memory.ReadText(address, 40).has_value()) << address;
        EXPECT_FALSE(memory.WriteU32(address, 1)) << address;
        EXPECT_FALSE(memory.StoreZero8(address)) << address;
        EXPECT_FALSE(memory.CopyBlock(At(0), address, 896)) << address;
    }
    // A range whose end wraps past 2^64 is not a range.
    EXPECT_FALSE(memory.Readable(At(0), ~std::size_t{0}));
}

TEST_F(ProcessMemory, ResolveChainThroughAFreedLinkFails) {
    auto* middle = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(middle, nullptr);
    // anchor (block_) -> middle + 0x80 holds the address of block_ + 0x200.
    const std::uint64_t toMiddle = AddressOf(middle);
    std::memcpy(block_, &toMiddle, 8);
    const std::uint64_t toTarget = At(0x200);
    std::memcpy(middle + 0x80, &toTarget, 8);
    const std::array<std::uint64_t, 2> offsets{0x80, 0x118};

    EXPECT_EQ(pantrix::ResolveChain(Real(), At(0), offsets), At(0x200) + 0x118);

    ASSERT_TRUE(VirtualFree(middle, 0, MEM_RELEASE));
    EXPECT_FALSE(pantrix::ResolveChain(Real(), At(0), offsets).has_value());

    // A null link is as dead as a freed one.
    std::memset(block_, 0, 8);
    EXPECT_FALSE(pantrix::ResolveChain(Real(), At(0), offsets).has_value());
}

TEST_F(ProcessMemory, TheImageOfThisExecutableIsReadableAndItsCodeIsNotWritable) {
    HostMemory& memory = Real();
    const auto base = AddressOf(GetModuleHandleW(nullptr));
    EXPECT_TRUE(memory.Readable(base, 2));
    EXPECT_EQ(memory.ReadU32(base).value_or(0) & 0xFFFF, 0x5A4Du) << "MZ header";
    EXPECT_FALSE(memory.WriteU32(base, 0)) << "the header is read-only";
}

}  // namespace
