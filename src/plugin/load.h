// The library's exported entry: the host version gate that starts the worker.
#pragma once

#include <string_view>

// mingw builds export Load through pantrix.def instead, under Microsoft's decoration of the name.
#if defined(_MSC_VER)
#define PANTRIX_EXPORT __declspec(dllexport)
#else
#define PANTRIX_EXPORT
#endif

// Exported under its decorated C++ name, ?Load@@YA_NXZ. Always returns false.
PANTRIX_EXPORT bool Load();

namespace pantrix {

// The only host version whose memory layout the plug-in knows.
inline constexpr std::string_view kRequiredHostVersion = "410918";

// Exact, byte-for-byte comparison: no trimming, no prefix, no numeric reading.
inline bool VersionMatches(std::string_view version) {
    return version == kRequiredHostVersion;
}

}  // namespace pantrix
