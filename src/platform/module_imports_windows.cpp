/*
 * Tells which loaded module holds an address, and whether a mapped 64-bit PE image imports a given
 * DLL. The handle ModuleHolding returns can be passed straight to ModuleImports, which goes from
 * DOS header to NT headers to import descriptors, because each step gives the offset of the next.
 * SameIgnoringCase then compares each descriptor's name. No state is kept between calls.
 */
#if defined(_WIN32)

#include "platform/module_imports_windows.h"

#include <windows.h>

#include <cstdint>

namespace pantrix {
namespace {

// `room` is the number of bytes that may be read from `text`, so a name cut off by the image's end
// is a mismatch rather than a read past it.
bool SameIgnoringCase(const char* text, std::size_t room, std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i >= room || text[i] == '\0') {
            return false;
        }
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(text[i]) != lower(name[i])) {
            return false;
        }
    }
    // The terminator must follow at once, or a longer text that merely starts with `name` would
    // match: a five-character name needs room for six bytes.
    return name.size() < room && text[name.size()] == '\0';
}

}  // namespace

// The reference count stays unchanged, so the result holds only while something else keeps the
// module loaded.
const void* ModuleHolding(const void* address) {
    HMODULE module = nullptr;
    // A null address would name the executable.
    if (address == nullptr || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                      GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                  static_cast<LPCWSTR>(address), &module)) {
        return nullptr;
    }
    return module;
}

// A mapped image lies whole in memory (SizeOfImage bytes from its base): every offset is checked
// against that size before it is followed.
bool ModuleImports(const void* module, std::string_view dll) {
    if (module == nullptr) {
        return false;
    }
    const auto* base = static_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew <= 0) {
        return false;
    }
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    // The magic is tested before the directory is used because a 32-bit optional header places its
    // fields elsewhere. The import entry has index 1, so at least two directories must be present.
    if (nt->Signature != IMAGE_NT_SIGNATURE ||
        nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC ||
        nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT) {
        return false;
    }
    const std::uint64_t imageSize = nt->OptionalHeader.SizeOfImage;
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // Widened before adding: in 32 bits 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass.
    if (imports.VirtualAddress == 0 ||
        std::uint64_t{imports.VirtualAddress} + imports.Size > imageSize) {
        return false;
    }
    const auto* entry =
        reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
    const auto* end = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
        base + imports.VirtualAddress + imports.Size);
    // Stops at the entry with a zero name or where no whole descriptor fits: a 50-byte directory
    // yields at most two 20-byte entries.
    for (; entry + 1 <= end && entry->Name != 0; ++entry) {
        if (entry->Name >= imageSize) {
            return false;
        }
        const char* name = reinterpret_cast<const char*>(base + entry->Name);
        if (SameIgnoringCase(name, static_cast<std::size_t>(imageSize - entry->Name), dll)) {
            return true;
        }
    }
    return false;
}

}  // namespace pantrix

#endif
