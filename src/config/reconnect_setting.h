// The one setting the worker needs before the configuration is loaded.
#pragma once

#include <filesystem>

namespace pantrix {

// ConsoleReconnect as the settings file in `pluginsFolder` holds it, false when the file or the
// member is missing or unusable. Logs nothing: LoadConfiguration reports the file's problems later.
bool ReadConsoleReconnect(const std::filesystem::path& pluginsFolder);

// ReadConsoleReconnect(kPluginsFolder), relative to the working directory.
bool ReadConsoleReconnect();

}  // namespace pantrix
