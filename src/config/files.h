// Where the plug-in's files live.
#pragma once

#include <cstdint>

namespace pantrix {

// The plug-in reads and writes its files here, relative to the host process's working directory.
inline constexpr const char* kPluginsFolder = "nativePC/plugins";

inline constexpr const char* kSettingsFileName = "Pantrix-config.json";
inline constexpr const char* kLastSetoutFileName = "PantrixLastSet.log";
inline constexpr const char* kSupplyPointFileName = "StageCoordList.json";
// The camps the player marks, in the supply point list's format; the only list Pantrix writes.
inline constexpr const char* kCampFileName = "PantrixCamps.json";

// Real files are a few hundred bytes. Anything larger than this is refused unread: a runaway file
// would otherwise cost the host gigabytes of memory and the worker seconds of parsing.
inline constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

}  // namespace pantrix
