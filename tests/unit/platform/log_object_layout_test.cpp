/*
 * Checks that a log object is recognized by what its constructor left in a filled buffer, and that
 * near misses are turned down. Each case describes an object as a Built, Storage turns that into
 * bytes, and RecognizeLogObject examines them with the expected level 1. It reads the virtual base
 * table through ReadFakeVbtable, so the table addresses are plain numbers and no real memory
 * stands behind them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <optional>

#include "platform/log_object_layout.h"

namespace {

using pantrix::kLogObjectFill;
using pantrix::kLogObjectStorage;
using pantrix::LogObjectLayout;

// Where the fake virtual base table sits, outside the object; its second entry is kOstreamToIos.
constexpr std::uint64_t kVbtable = 0x7ff600001000;

// Answers only for the second 4-byte entry of two tables, at +4 and at +0x104; every other address
// counts as unreadable.
std::optional<std::int32_t> ReadFakeVbtable(std::uint64_t address) {
    if (address == kVbtable + 4) {
        return pantrix::kOstreamToIos;
    }
    if (address == kVbtable + 0x100 + 4) {
        return 152;  // a table that leads elsewhere
    }
    return std::nullopt;
}

// What a constructor leaves in the storage: `size` bytes of object (zeros, virtual base pointers,
// the level) and the fill after them.
struct Built {
    std::size_t size;
    std::size_t vbptr;
    std::uint64_t vbtable;
    std::size_t levelAt;
    std::int32_t levelStored;
};

std::array<unsigned char, kLogObjectStorage> Storage(const Built& built) {
    std::array<unsigned char, kLogObjectStorage> storage;
    // The order matters: fill everything, zero the object's own bytes, then store the pointer and
    // the level inside them. What is still fill afterwards shows where the object ends.
    storage.fill(kLogObjectFill);
    std::memset(storage.data(), 0, built.size);
    std::memcpy(storage.data() + built.vbptr, &built.vbtable, sizeof built.vbtable);
    std::memcpy(storage.data() + built.levelAt, &built.levelStored, sizeof built.levelStored);
    return storage;
}

struct LayoutCase {
    const char* name;
    Built built;
    std::optional<LogObjectLayout> expected;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class LogObject : public testing::TestWithParam<LayoutCase> {};

TEST_P(LogObject, IsWrittenIntoOnlyWhenItFitsAKnownLayout) {
    const auto storage = Storage(GetParam().built);
    const auto layout = pantrix::RecognizeLogObject(storage, 1, ReadFakeVbtable);
    ASSERT_EQ(layout.has_value(), GetParam().expected.has_value());
    // The check above stops the test when only one side has a value, so expected can be
    // dereferenced here.
    if (layout) {
        EXPECT_EQ(layout->streamPart, GetParam().expected->streamPart);
        EXPECT_EQ(layout->level, GetParam().expected->level);
    }
}

// The two accepted layouts differ by 16 bytes throughout: size 256 and 240, pointer at 16 and 0,
// level at 248 and 232. Each refused case departs from one of them; size 300, for example, puts
// zeros over 44 bytes that should still be fill.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LogObject,
    testing::Values(
        LayoutCase{"stringstream", {256, 16, kVbtable, 248, 1}, pantrix::kStringStreamLog},
        LayoutCase{"ostringstream", {240, 0, kVbtable, 232, 1}, pantrix::kOStringStreamLog},
        // One more member first moves the stream to +8 and the level to +256.
        LayoutCase{"extra member before the stream", {264, 24, kVbtable, 256, 1}, std::nullopt},
        LayoutCase{"a larger object over the fill", {300, 16, kVbtable, 248, 1}, std::nullopt},
        LayoutCase{"another level at the place", {256, 16, kVbtable, 248, 3}, std::nullopt},
        LayoutCase{"no virtual base pointer", {256, 16, 0, 248, 1}, std::nullopt},
        LayoutCase{
            "unreadable virtual base table", {256, 16, kVbtable + 0x40, 248, 1}, std::nullopt},
        LayoutCase{"table leads elsewhere", {256, 16, kVbtable + 0x100, 248, 1}, std::nullopt}),
    [](const testing::TestParamInfo<LayoutCase>& param) {
        std::string name = param.param.name;
        for (char& c : name) {
            // GoogleTest does not accept blanks in a test name, so "table leads elsewhere" becomes
            // "table_leads_elsewhere". The cast is needed because isalnum is undefined for
            // negative char values.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(LogObject, UntouchedStorageFitsNothing) {
    std::array<unsigned char, kLogObjectStorage> storage;
    storage.fill(kLogObjectFill);
    EXPECT_FALSE(pantrix::RecognizeLogObject(storage, 1, ReadFakeVbtable).has_value());
}

}  // namespace
