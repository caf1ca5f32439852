// The page's token kept from run to run, so that its address (and a phone's bookmark of it) stays
// the same: in the user's own settings folder, readable by that user only.
#pragma once

#include <filesystem>
#include <string>

namespace pantrix::tool {

/// The file's name in the settings folder.
inline constexpr const char* kTokenFileName = "web-token";

/// The console's settings folder: %APPDATA%\Pantrix on Windows; $XDG_CONFIG_HOME/pantrix, or
/// ~/.config/pantrix, elsewhere. Empty when the environment names none.
std::filesystem::path SettingsFolder();

struct KeptToken {
    std::string token;
    /// A line for the terminal when the token is new or cannot be kept; empty when the kept one
    /// is used.
    std::string line;
    bool kept = false;  // the next run finds the same token
};

/// The token in `folder`: the kept one, or a new one that is kept there (always a new one with
/// `renew`). A file that cannot be read or written gives a token for this run only. A file that
/// other users could read is not used: its token may be known to them.
KeptToken KeepToken(const std::filesystem::path& folder, bool renew);

}  // namespace pantrix::tool
