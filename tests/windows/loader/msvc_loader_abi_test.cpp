// The loader end of the contract a plug-in relies on, checked from outside as a mingw-built
// plug-in meets it: each MSVC-ABI loader.dll is loaded, its exported data read, and a LOG built
// in plain storage through the exported constructor. Where the level lands shows the layout; a
// write through msvcp140's basic_ostream<char>::write into the stream part must come back as the
// line's text in loader.log once the exported destructor ran.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text_lines.h"

namespace {

struct Layout {
    const char* name;
    const char* dll;  // relative to the working folder, given by the build
    std::size_t levelOffset;
    std::size_t ostreamOffset;  // the basic_ostream<char> part of `s`
    std::size_t size;
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

constexpr std::size_t kStorage = 512;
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

INSTANTIATE_TEST_SUITE_P(
    Layouts, MsvcLoader,
    testing::Values(
        // std::stringstream s; LogLevel level;  (its basic_ostream part follows the istream's)
        Layout{"stringstream", STANDIN_LOADER_DLL, 248, 16, 256},
        // std::ostringstream s; LogLevel level;
        Layout{"ostringstream", STANDIN_LOADER_OSTRINGSTREAM_DLL, 232, 0, 240},
        // std::int64_t id; std::stringstream s; LogLevel level;
        Layout{"extra_member", STANDIN_LOADER_EXTRA_MEMBER_DLL, 256, 24, 264}),
    [](const testing::TestParamInfo<Layout>& layout) { return std::string(layout.param.name); });

}  // namespace
