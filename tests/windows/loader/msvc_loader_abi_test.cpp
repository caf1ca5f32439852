// The loader end of the contract a plug-in relies on, checked from outside as a mingw-built
// plug-in meets it: each MSVC-ABI loader.dll is loaded, its exported data read, and a LOG built
// in plain storage through the exported constructor. Where the level lands shows the layout; a
// write through msvcp140's basic_ostream<char>::write into the stream part must come back as the
// line's text in loader.log once the exported destructor ran. Where the stand-in was also built
// against MSVC's library headers, both builds of each layout must agree.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log_object_offsets.h"
#include "text_lines.h"

namespace {

struct Layout {
    const char* name;
    const char* dll;  // relative to the working folder, given by the build
    std::size_t levelOffset;
    std::size_t streamOffset;   // `s`
    std::size_t ostreamOffset;  // the basic_ostream<char> part of `s`
    std::size_t size;
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

constexpr std::size_t kStorage = pantrix::kLogObjectStorage;
constexpr unsigned char kFill = 0xCD;
// Levels no real line uses, so that each is found exactly once in storage and in the log.
constexpr std::int32_t kMarkedLevel = 0x5EED1E7;
constexpr std::int32_t kEmptyLineLevel = 0x5EED1E8;

using Constructor = void* (*)(void* self, std::int32_t level);
using Destructor = void (*)(void* self);
using Write = void* (*)(void* ostream, const char* bytes, std::int64_t count);

template <class T>
T Export(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The text after the time stamp of the one line written at `level`; fails when there is not
// exactly one.
std::string LineAt(std::int32_t level) {
    const std::string tag = " [" + std::to_string(level) + "] ";
    std::vector<std::string> found;
    for (const std::string& line : TextLines("loader.log")) {
        const std::size_t at = line.find(tag);
        if (at == 23) {  // "YYYY-MM-DD hh:mm:ss.mmm"
            found.push_back(line.substr(at + tag.size()));
        }
    }
    EXPECT_EQ(found.size(), 1u) << "lines at level " << level;
    return found.empty() ? std::string("<none>") : found.front();
}

class MsvcLoader : public testing::TestWithParam<Layout> {
  protected:
    void SetUp() override {
        char path[MAX_PATH];
        ASSERT_NE(GetFullPathNameA(GetParam().dll, MAX_PATH, path, nullptr), 0u);
        // ctest runs these in parallel: each test has a folder, and so a loader.log, of its own.
        ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, home_), 0u);
        std::string name =
            std::string("run-") + testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/') {
                c = '-';
            }
        }
        CreateDirectoryA(name.c_str(), nullptr);
        ASSERT_TRUE(SetCurrentDirectoryA(name.c_str())) << name;
        DeleteFileA("loader.log");
        module_ = LoadLibraryA(path);
        ASSERT_NE(module_, nullptr) << path << ": error " << GetLastError();
        construct_ = Export<Constructor>(module_, "??0LOG@loader@@QEAA@W4LogLevel@1@@Z");
        destroy_ = Export<Destructor>(module_, "??1LOG@loader@@QEAA@XZ");
        ASSERT_NE(construct_, nullptr);
        ASSERT_NE(destroy_, nullptr);
    }
    void TearDown() override {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
        SetCurrentDirectoryA(home_);
    }

    char home_[MAX_PATH] = {};
    HMODULE module_ = nullptr;
    Constructor construct_ = nullptr;
    Destructor destroy_ = nullptr;
};

TEST_P(MsvcLoader, ExportsTheVersionAndThresholdFromTheEnvironment) {
    // Set for this test in tests/windows/loader/CMakeLists.txt.
    const auto version = Export<const char* const*>(module_, "?GameVersion@loader@@3QEBDEB");
    const auto threshold =
        Export<const std::int32_t*>(module_, "?MinLogLevel@loader@@3W4LogLevel@1@A");
    ASSERT_NE(version, nullptr);
    ASSERT_NE(threshold, nullptr);
    ASSERT_NE(*version, nullptr);
    EXPECT_STREQ(*version, "abi-test");
    EXPECT_EQ(*threshold, 2);
    EXPECT_NE(Export<void*>(module_, "LoaderStart"), nullptr);
}

TEST_P(MsvcLoader, LevelLandsWhereTheLayoutPutsItAndNothingBeyondTheObjectIsTouched) {
    alignas(16) unsigned char storage[kStorage];
    std::memset(storage, kFill, sizeof storage);
    construct_(storage, kMarkedLevel);

    std::vector<std::size_t> found;
    for (std::size_t at = 0; at + 4 <= kStorage; at += 4) {
        std::int32_t value;
        std::memcpy(&value, storage + at, 4);
        if (value == kMarkedLevel) {
            found.push_back(at);
        }
    }
    EXPECT_EQ(found, std::vector<std::size_t>{GetParam().levelOffset});
    for (std::size_t at = GetParam().size; at < kStorage; ++at) {
        ASSERT_EQ(storage[at], kFill) << "byte " << at << " written by the constructor";
    }
    destroy_(storage);
}

TEST_P(MsvcLoader, BytesWrittenThroughTheRuntimesOstreamBecomeTheLine) {
    const HMODULE runtime = GetModuleHandleA("msvcp140.dll");
    ASSERT_NE(runtime, nullptr) << "the loader does not use msvcp140.dll";
    const auto write = Export<Write>(
        runtime, "?write@?$basic_ostream@DU?$char_traits@D@std@@@std@@QEAAAEAV12@PEBD_J@Z");
    ASSERT_NE(write, nullptr);

    alignas(16) unsigned char storage[kStorage];
    std::memset(storage, kFill, sizeof storage);
    construct_(storage, kMarkedLevel);
    const std::string text = std::string("[abi] ") + GetParam().name + std::string(" with\0nul", 9);
    write(storage + GetParam().ostreamOffset, text.data(), static_cast<std::int64_t>(text.size()));
    write(storage + GetParam().ostreamOffset, " 42", 3);
    destroy_(storage);

    EXPECT_EQ(LineAt(kMarkedLevel), text + " 42");
}

TEST_P(MsvcLoader, ALineWithNothingInsertedIsStillWritten) {
    alignas(16) unsigned char storage[kStorage];
    construct_(storage, kEmptyLineLevel);
    destroy_(storage);
    EXPECT_EQ(LineAt(kEmptyLineLevel), "");
}

// std::stringstream s; LogLevel level;  (its basic_ostream part follows the istream's)
constexpr Layout kStringStream{"stringstream",
                               STANDIN_LOADER_DLL,
                               pantrix::kStringStreamLog.level,
                               0,
                               pantrix::kStringStreamLog.streamPart,
                               pantrix::kStringStreamLog.size};
// std::ostringstream s; LogLevel level;
constexpr Layout kOStringStream{"ostringstream",
                                STANDIN_LOADER_OSTRINGSTREAM_DLL,
                                pantrix::kOStringStreamLog.level,
                                0,
                                pantrix::kOStringStreamLog.streamPart,
                                pantrix::kOStringStreamLog.size};
// std::int64_t id; std::stringstream s; LogLevel level;
constexpr Layout kExtraMember{"extra_member", STANDIN_LOADER_EXTRA_MEMBER_DLL, 256, 8, 24, 264};

#if defined(STANDIN_LOADER_LIBRARY_DLL)
// The same layouts built against MSVC's library headers.
constexpr Layout kLibraryStringStream{
    "library_stringstream", STANDIN_LOADER_LIBRARY_DLL, 248, 0, 16, 256};
constexpr Layout kLibraryOStringStream{
    "library_ostringstream", STANDIN_LOADER_LIBRARY_OSTRINGSTREAM_DLL, 232, 0, 0, 240};
constexpr Layout kLibraryExtraMember{
    "library_extra_member", STANDIN_LOADER_LIBRARY_EXTRA_MEMBER_DLL, 256, 8, 24, 264};
#endif

const Layout kLayouts[] = {kStringStream,        kOStringStream,
                           kExtraMember,
#if defined(STANDIN_LOADER_LIBRARY_DLL)
                           kLibraryStringStream, kLibraryOStringStream,
                           kLibraryExtraMember
#endif
};

INSTANTIATE_TEST_SUITE_P(Layouts, MsvcLoader, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& layout) {
                             return std::string(layout.param.name);
                         });

#if defined(STANDIN_LOADER_LIBRARY_DLL)

// What one build's constructor made of plain storage, as far as a plug-in could see it.
struct Facts {
    std::size_t extent = 0;  // one past the last byte the constructor wrote
    std::vector<std::size_t> levelAt;
    // The first two entries of the virtual base table behind each virtual base pointer: the
    // pointer's own offset, then the distance to basic_ios.
    std::vector<std::int32_t> vbtables;
    std::ptrdiff_t bufferAt = -1;         // basic_ios's stream buffer, from the object's start
    std::vector<unsigned char> iosState;  // ios_base: state, flags, precision, width, arrays
    std::uint64_t tie = 1;
    char fill = 0;
    std::string line;
};

// Reads 32-bit entries at an address only when the memory there is committed and readable.
bool ReadEntries(std::uintptr_t address, std::int32_t (&entries)[2]) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) == 0 ||
        region.State != MEM_COMMIT || (region.Protect & (PAGE_READONLY | PAGE_READWRITE)) == 0) {
        return false;
    }
    std::memcpy(entries, reinterpret_cast<const void*>(address), sizeof entries);
    return true;
}

class MsvcLoaderBuilds : public testing::TestWithParam<std::pair<Layout, Layout>> {
  protected:
    // Loads one build in a folder of its own, builds a LOG, writes a line through msvcp140, and
    // unloads it again, so that the two builds never share the process.
    static void Inspect(const Layout& layout, Facts& facts) {
        char home[MAX_PATH];
        char path[MAX_PATH];
        ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, home), 0u);
        ASSERT_NE(GetFullPathNameA(layout.dll, MAX_PATH, path, nullptr), 0u);
        const std::string folder = std::string("agree-") + layout.name;
        CreateDirectoryA(folder.c_str(), nullptr);
        ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
        DeleteFileA("loader.log");
        const HMODULE module = LoadLibraryA(path);
        ASSERT_NE(module, nullptr) << path;
        const auto construct = Export<Constructor>(module, "??0LOG@loader@@QEAA@W4LogLevel@1@@Z");
        const auto destroy = Export<Destructor>(module, "??1LOG@loader@@QEAA@XZ");
        const auto write = Export<Write>(
            GetModuleHandleA("msvcp140.dll"),
            "?write@?$basic_ostream@DU?$char_traits@D@std@@@std@@QEAAAEAV12@PEBD_J@Z");
        ASSERT_TRUE(construct != nullptr && destroy != nullptr && write != nullptr);

        alignas(16) unsigned char storage[kStorage];
        std::memset(storage, kFill, sizeof storage);
        construct(storage, kMarkedLevel);
        for (std::size_t at = 0; at < kStorage; ++at) {
            facts.extent = storage[at] != kFill ? at + 1 : facts.extent;
        }
        for (std::size_t at = 0; at + 4 <= kStorage; at += 4) {
            std::int32_t value;
            std::memcpy(&value, storage + at, 4);
            if (value == kMarkedLevel) {
                facts.levelAt.push_back(at);
            }
        }
        // The stream begins with its istream part (stringstream) or its ostream part: each starts
        // with a virtual base pointer.
        std::int32_t toIos = 0;
        for (std::size_t at : {layout.streamOffset, layout.ostreamOffset}) {
            std::uintptr_t table;
            std::memcpy(&table, storage + at, sizeof table);
            std::int32_t entries[2] = {};
            ASSERT_TRUE(ReadEntries(table, entries)) << layout.name << " vbptr at " << at;
            facts.vbtables.insert(facts.vbtables.end(), {entries[0], entries[1]});
            toIos = entries[1];
        }
        const std::size_t ios = layout.ostreamOffset + static_cast<std::size_t>(toIos);
        ASSERT_LE(ios + 96, kStorage);
        std::uintptr_t buffer;
        std::memcpy(&buffer, storage + ios + 72, sizeof buffer);
        facts.bufferAt =
            static_cast<std::ptrdiff_t>(buffer - reinterpret_cast<std::uintptr_t>(storage));
        facts.iosState.assign(storage + ios + 8, storage + ios + 64);
        std::memcpy(&facts.tie, storage + ios + 80, sizeof facts.tie);
        facts.fill = static_cast<char>(storage[ios + 88]);

        const std::string text("both builds\0alike", 18);
        write(storage + layout.ostreamOffset, text.data(), static_cast<std::int64_t>(text.size()));
        destroy(storage);
        facts.line = LineAt(kMarkedLevel);
        FreeLibrary(module);
        SetCurrentDirectoryA(home);
    }
};

TEST_P(MsvcLoaderBuilds, OwnDeclarationsAndTheLibraryHeadersBuildTheSameObject) {
    Facts own;
    Facts library;
    ASSERT_NO_FATAL_FAILURE(Inspect(GetParam().first, own));
    ASSERT_NO_FATAL_FAILURE(Inspect(GetParam().second, library));
    EXPECT_EQ(own.extent, library.extent);
    EXPECT_EQ(own.levelAt, library.levelAt);
    EXPECT_EQ(own.vbtables, library.vbtables);
    EXPECT_EQ(own.bufferAt, library.bufferAt);
    EXPECT_EQ(own.iosState, library.iosState);
    EXPECT_EQ(own.tie, library.tie);
    EXPECT_EQ(own.fill, library.fill);
    EXPECT_EQ(own.line, library.line);
    EXPECT_EQ(own.line, std::string("both builds\0alike", 18));
}

INSTANTIATE_TEST_SUITE_P(Layouts, MsvcLoaderBuilds,
                         testing::Values(std::pair{kStringStream, kLibraryStringStream},
                                         std::pair{kOStringStream, kLibraryOStringStream},
                                         std::pair{kExtraMember, kLibraryExtraMember}),
                         [](const testing::TestParamInfo<std::pair<Layout, Layout>>& pair) {
                             return std::string(pair.param.first.name);
                         });

#endif

}  // namespace
