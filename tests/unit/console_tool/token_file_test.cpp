// The web page's token kept from run to run: first start, kept, renewed, and the files it must
// not use or cannot keep it in, each with the line the player reads and what the next run gets.
#include "web/token_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace pantrix::tool {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class TokenFileTest : public ::testing::Test {
  public:
    void SetUp() override {
        // A folder for each test: ctest runs them side by side.
        base_ = fs::path(::testing::TempDir()) /
                (std::string("pantrix_token_") +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base_);
        fs::create_directories(base_);
        folder_ = base_ / "config" / "pantrix";  // neither exists yet
    }
    void TearDown() override { fs::remove_all(base_); }

    fs::path File() const { return folder_ / kTokenFileName; }
    std::string Held() const {
        std::ifstream in(File(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Put(const std::string& text) const {
        fs::create_directories(folder_);
        std::ofstream(File(), std::ios::binary) << text;
    }

    fs::path base_;
    fs::path folder_;
};

// 32 hex digits, as the page's tokens are (gtest's regular expressions differ on Windows).
MATCHER(IsAToken, "is 32 lowercase hex digits") {
    return arg.size() == 32 && arg.find_first_not_of("0123456789abcdef") == std::string::npos;
}

#if !defined(_WIN32)
unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}
#endif

TEST_F(TokenFileTest, FirstStartKeepsANewTokenForThisUserOnlyAndTheNextRunGetsIt) {
    const KeptToken first = KeepToken(folder_, false);
    EXPECT_THAT(first.token, IsAToken());
    EXPECT_TRUE(first.kept);
    EXPECT_THAT(first.line, HasSubstr("The web page's token is kept in "));
    EXPECT_THAT(first.line, HasSubstr(kTokenFileName));
    EXPECT_THAT(first.line, HasSubstr("--new-token makes a new one"));
    EXPECT_EQ(Held(), first.token + "\n");
#if !defined(_WIN32)
    EXPECT_EQ(ModeOf(File()), 0600u);
    EXPECT_EQ(ModeOf(folder_), 0700u);
#endif

    const KeptToken again = KeepToken(folder_, false);
    EXPECT_EQ(again.token, first.token);
    EXPECT_TRUE(again.kept);
    EXPECT_EQ(again.line, "");  // nothing to say: the same address as last time
    EXPECT_EQ(Held(), first.token + "\n");
}

TEST_F(TokenFileTest, NewTokenReplacesTheKeptOneAndSaysTheOldAddressNoLongerWorks) {
    const std::string old = KeepToken(folder_, false).token;
    const KeptToken renewed = KeepToken(folder_, true);
    EXPECT_THAT(renewed.token, IsAToken());
    EXPECT_NE(renewed.token, old);
    EXPECT_TRUE(renewed.kept);
    EXPECT_THAT(renewed.line, HasSubstr("--new-token"));
    EXPECT_THAT(renewed.line, HasSubstr("old address and its bookmarks no longer work"));
    EXPECT_EQ(Held(), renewed.token + "\n");
    EXPECT_EQ(KeepToken(folder_, false).token, renewed.token);
#if !defined(_WIN32)
    EXPECT_EQ(ModeOf(File()), 0600u);
#endif
}

TEST_F(TokenFileTest, ATokenWithItsLineEndInEitherFormIsKept) {
    for (const std::string end : {"", "\n", "\r\n"}) {
        const std::string token = "0123456789abcdef0123456789abcdef";
        Put(token + end);
#if !defined(_WIN32)
        fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
#endif
        const KeptToken kept = KeepToken(folder_, false);
        EXPECT_EQ(kept.token, token) << end.size();
        EXPECT_EQ(kept.line, "");
    }
}

// A file that holds no token is replaced by a new one, which the next run keeps.
TEST_F(TokenFileTest, AFileWithoutATokenGetsANewOne) {
    for (const std::string held :
         {"", "hello", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcde",
          "0123456789abcdef0123456789abcdef0", "0123456789abcdef0123456789abcdef junk"}) {
        Put(held);
#if !defined(_WIN32)
        fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
#endif
        const KeptToken kept = KeepToken(folder_, false);
        EXPECT_THAT(kept.token, IsAToken()) << held;
        EXPECT_TRUE(kept.kept) << held;
        EXPECT_THAT(kept.line, HasSubstr("holds no token: a new one is kept there")) << held;
        EXPECT_EQ(Held(), kept.token + "\n") << held;
        EXPECT_EQ(KeepToken(folder_, false).token, kept.token) << held;
    }
}

// A file in a folder's place: POSIX refuses to look for the token file in it, Windows finds none
// there and then cannot make the folder.
#if defined(_WIN32)
constexpr const char* kFileInAFoldersPlace = "cannot be kept in";
#else
constexpr const char* kFileInAFoldersPlace = "cannot be read (Not a directory)";
#endif

// What cannot be read or written gives a token for this run only, says so, and is left as it
// was; the next run gets another token.
TEST_F(TokenFileTest, WhatCannotBeReadOrWrittenGivesATokenForThisRunOnly) {
    struct Case {
        const char* name;
        std::function<fs::path(TokenFileTest&)> make;  // the folder to use
        const char* says;
    };
    const Case cases[] = {
        {"a folder in the file's place",
         [](TokenFileTest& test) {
             fs::create_directories(test.File());
             return test.folder_;
         },
         "cannot be read"},
        {"a file in the settings folder's place",
         [](TokenFileTest& test) {
             fs::create_directories(test.folder_.parent_path());
             std::ofstream(test.folder_) << "not a folder";
             return test.folder_;
         },
         kFileInAFoldersPlace},
        {"a file in the place of a folder above it",
         [](TokenFileTest& test) {
             std::ofstream(test.base_ / "config") << "not a folder";
             return test.folder_;
         },
         kFileInAFoldersPlace},
#if !defined(_WIN32)
        // No file yet, and a folder that cannot be made (even by root).
        {"a folder that cannot be made", [](TokenFileTest&) { return fs::path("/proc/pantrix/x"); },
         "cannot be kept in /proc/pantrix/x/web-token"},
#endif
        {"no settings folder at all", [](TokenFileTest&) { return fs::path(); },
         "No settings folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(base_);
        fs::create_directories(base_);
        const fs::path folder = c.make(*this);
        const KeptToken first = KeepToken(folder, false);
        EXPECT_THAT(first.token, IsAToken());
        EXPECT_FALSE(first.kept);
        EXPECT_THAT(first.line, HasSubstr(c.says));
        EXPECT_THAT(first.line, HasSubstr("works for this run only, and is new next time"));
        EXPECT_NE(KeepToken(folder, false).token, first.token);
        // --new-token cannot keep one either, and says the same.
        EXPECT_FALSE(KeepToken(folder, true).kept);
    }
}

#if !defined(_WIN32)
// Others may know a token they could read: it is not used, and a file for this user only holds a
// new one. The old file is replaced, not changed, so a reader who had it open sees no new token.
TEST_F(TokenFileTest, AFileOthersCouldReadIsNotUsedAndANewOneIsKeptPrivately) {
    for (const unsigned mode : {0644u, 0640u, 0604u, 0660u, 0602u, 0610u}) {
        SCOPED_TRACE(mode);
        const std::string old = "0123456789abcdef0123456789abcdef";
        Put(old + "\n");
        ASSERT_EQ(chmod(File().c_str(), mode), 0);
        std::ifstream openBefore(File(), std::ios::binary);
        const KeptToken kept = KeepToken(folder_, false);
        EXPECT_NE(kept.token, old);
        EXPECT_TRUE(kept.kept);
        char shown[8];
        std::snprintf(shown, sizeof shown, "%04o", mode);
        EXPECT_THAT(kept.line, HasSubstr("could be read by other users (mode " +
                                         std::string(shown) + "), so its token is not used"));
        EXPECT_THAT(kept.line, HasSubstr("old address no longer works"));
        EXPECT_EQ(Held(), kept.token + "\n");
        EXPECT_EQ(ModeOf(File()), 0600u);
        std::string seen;
        std::getline(openBefore, seen);
        EXPECT_EQ(seen, old);
        EXPECT_EQ(KeepToken(folder_, false).token, kept.token);
    }
}

TEST_F(TokenFileTest, ALinkInTheFilesPlaceIsNotFollowed) {
    fs::create_directories(folder_);
    const fs::path elsewhere = base_ / "elsewhere";
    std::ofstream(elsewhere) << "0123456789abcdef0123456789abcdef\n";
    fs::permissions(elsewhere, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(elsewhere, File());
    const KeptToken kept = KeepToken(folder_, false);
    EXPECT_NE(kept.token, "0123456789abcdef0123456789abcdef");
    EXPECT_FALSE(kept.kept);
    EXPECT_THAT(kept.line, HasSubstr("cannot be read (it is a link, not a file)"));
    EXPECT_TRUE(fs::is_symlink(File()));
}

// Where the folder is, by the environment: XDG_CONFIG_HOME when it is absolute (a relative one is
// ignored, as the XDG rules say), else ~/.config.
TEST(SettingsFolderTest, FollowsTheEnvironment) {
    struct Case {
        const char* config;  // nullptr: unset
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/x/conf", "/home/p", "/x/conf/pantrix"},
        {nullptr, "/home/p", "/home/p/.config/pantrix"},
        {"", "/home/p", "/home/p/.config/pantrix"},
        {"relative/conf", "/home/p", "/home/p/.config/pantrix"},
        {"/x/conf", nullptr, "/x/conf/pantrix"},
        {nullptr, nullptr, ""},
    };
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string savedConfig = config ? config : "";
    const std::string savedHome = home ? home : "";
    const auto set = [](const char* name, const char* value) {
        value == nullptr ? unsetenv(name) : setenv(name, value, 1);
    };
    for (const Case& c : cases) {
        set("XDG_CONFIG_HOME", c.config);
        set("HOME", c.home);
        EXPECT_EQ(SettingsFolder(), fs::path(c.expected))
            << (c.config ? c.config : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
    set("XDG_CONFIG_HOME", config ? savedConfig.c_str() : nullptr);
    set("HOME", home ? savedHome.c_str() : nullptr);
}
#else
TEST(SettingsFolderTest, IsPantrixInTheUsersAppData) {
    const char* appData = std::getenv("APPDATA");
    ASSERT_NE(appData, nullptr);
    EXPECT_EQ(SettingsFolder(), fs::path(appData) / "Pantrix");
}
#endif

}  // namespace
}  // namespace pantrix::tool
