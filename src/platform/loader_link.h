// The plug-in's one seam towards the mod loader. The shipped DLL speaks to a loader built with
// Microsoft's compiler (loader_link_msvc.cpp); tests and pantrix-console link a loader of the same
// compiler as the code (loader_link_same_abi.cpp).
#pragma once

#include <span>
#include <string_view>

#include "platform/loader_exports.h"

namespace pantrix {

// The host version text the loader offers; nullptr when it offers none.
const char* LoaderGameVersion();

// Writes one log line through one loader::LOG object. Each part is inserted only while the line's
// level is at least the loader's threshold, which is read again before each part; the object is
// destroyed (emitting the line) whatever the level.
void WriteLogLine(loader::LogLevel level, std::span<const std::string_view> parts);

}  // namespace pantrix
