// Where the plug-in's three files live.
#pragma once

namespace pantrix {

// The plug-in reads and writes its files here, relative to the host process's working directory.
inline constexpr const char* kPluginsFolder = "nativePC/plugins";

inline constexpr const char* kSettingsFileName = "Pantrix-config.json";
inline constexpr const char* kLastSetoutFileName = "PantrixLastSet.log";
inline constexpr const char* kSupplyPointFileName = "StageCoordList.json";

}  // namespace pantrix
