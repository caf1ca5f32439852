/*
 * Keeps the web page's token in a file, so that the page's address can stay the same from run to
 * run. KeepToken makes a new token first, then either returns the one found in the file or tries
 * to write the new one there. Each return carries a token; `kept` tells whether it is on disk, and
 * `line` holds what there is to say about it.
 */
#include "web/token_file.h"

#include <string_view>

#include "web/request_rules.h"
#include "web/token_file_io.h"

namespace pantrix::tool {

namespace {

// 32 hex digits, as NewToken makes them; a line end after them is allowed.
bool IsToken(std::string_view text) {
    // One "\n" and then one "\r" may come off, so a file ending in "\r\n" passes. Capital hex
    // digits, blanks or a second line end do not.
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    if (text.ends_with('\r')) {
        text.remove_suffix(1);
    }
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == text.npos;
}

constexpr std::string_view kThisRunOnly =
    ": the page's address works for this run only, and is new next time.";

}  // namespace

std::filesystem::path SettingsFolder() {
    return SystemSettingsFolder();
}

KeptToken KeepToken(const std::filesystem::path& folder, bool renew) {
    KeptToken kept;
    // Made before anything can fail, so the returns that keep no file still carry a token.
    kept.token = NewToken();
    if (folder.empty()) {
        kept.line =
            "No settings folder to keep the web page's token in (the environment names "
            "none)" +
            std::string(kThisRunOnly);
        return kept;
    }
    const std::filesystem::path file = folder / kTokenFileName;
    // In C++20 u8string holds char8_t, which has to be copied into a std::string before it can
    // join the messages.
    const std::u8string utf8 = file.u8string();
    const std::string name(utf8.begin(), utf8.end());
    std::string whyNew;
    if (renew) {
        whyNew = "A new token for the web page (--new-token), kept in " + name +
                 ": the page's old address and its bookmarks no longer work.";
    } else {
        const TokenFileText found = ReadPrivateFile(file);
        switch (found.result) {
            case TokenFileText::Result::Read:
                if (IsToken(found.text)) {
                    // The first 32 characters leave out the line end. `line` stays empty on this
                    // path, as the address has not changed.
                    kept.token = found.text.substr(0, 32);
                    kept.kept = true;
                    return kept;
                }
                whyNew = "The web page's token file " + name +
                         " holds no token: a new one is kept there, and the page's old address "
                         "no longer works.";
                break;
            case TokenFileText::Result::Missing:
                whyNew = "The web page's token is kept in " + name +
                         ": its address stays the same from run to run (--new-token makes a "
                         "new one).";
                break;
            case TokenFileText::Result::Unreadable:
                // Returns without writing, so the unreadable file stays as it is and `kept` stays
                // false.
                kept.line = "The web page's token file " + name + " cannot be read (" + found.why +
                            ")" + std::string(kThisRunOnly);
                return kept;
            case TokenFileText::Result::Shared:
                // Its token may be known to whoever could read it: a new one, for this user only.
                whyNew = "The web page's token file " + name + " could be read by other users (" +
                         found.why +
                         "), so its token is not used: a new one is kept there for you only, "
                         "and the page's old address no longer works.";
                break;
        }
    }
    // An empty result means the write succeeded. whyNew is used only then, because its sentences
    // say that the token is kept in the file, which would be untrue after a failure.
    if (const std::string problem = WritePrivateFile(folder, file, kept.token + "\n");
        !problem.empty()) {
        kept.line = "The web page's token cannot be kept in " + name + " (" + problem + ")" +
                    std::string(kThisRunOnly);
        return kept;
    }
    kept.kept = true;
    kept.line = whyNew;
    return kept;
}

}  // namespace pantrix::tool
