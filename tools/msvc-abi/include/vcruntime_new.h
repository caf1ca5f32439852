// The allocation functions and their tag types, as the runtime declares them. The replaceable
// operators are defined by the DLL entry code here (dll_entry.cpp) for the builds that link.
#pragma once

#include <vcruntime.h>

#pragma pack(push, _CRT_PACKING)

extern "C++" {

namespace std {
// Declares the global allocation and deallocation operators in plain, nothrow, sized and
// over-aligned forms, with the tag types that select among them. The placement forms are defined
// inline because they only hand back the caller's address. A block must be released by the delete
// form that matches its new, scalar or array, aligned or not.
enum class align_val_t : size_t {};
struct nothrow_t {
    // The explicit constructor stops a bare {} from converting to nothrow_t, so the tag has to be
    // named to pick the nothrow overloads.
    explicit nothrow_t() = default;
};
extern const nothrow_t nothrow;
}  // namespace std

#define __NOTHROW_T_DEFINED

[[nodiscard]] void* __cdecl operator new(size_t size);
[[nodiscard]] void* __cdecl operator new(size_t size, const std::nothrow_t&) noexcept;
[[nodiscard]] void* __cdecl operator new[](size_t size);
[[nodiscard]] void* __cdecl operator new[](size_t size, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block) noexcept;
// A new expression calls this form when a nothrow allocation succeeded but the constructor then
// threw.
void __cdecl operator delete(void* block, const std::nothrow_t&) noexcept;
void __cdecl operator delete[](void* block) noexcept;
void __cdecl operator delete[](void* block, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block, size_t size) noexcept;
void __cdecl operator delete[](void* block, size_t size) noexcept;

// Chosen by the compiler for types whose alignment exceeds the default that plain new guarantees.
[[nodiscard]] void* __cdecl operator new(size_t size, std::align_val_t alignment);
[[nodiscard]] void* __cdecl operator new(size_t size, std::align_val_t alignment,
                                         const std::nothrow_t&) noexcept;
[[nodiscard]] void* __cdecl operator new[](size_t size, std::align_val_t alignment);
[[nodiscard]] void* __cdecl operator new[](size_t size, std::align_val_t alignment,
                                           const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block, std::align_val_t alignment) noexcept;
void __cdecl operator delete(void* block, std::align_val_t alignment,
                             const std::nothrow_t&) noexcept;
void __cdecl operator delete[](void* block, std::align_val_t alignment) noexcept;
void __cdecl operator delete[](void* block, std::align_val_t alignment,
                               const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block, size_t size, std::align_val_t alignment) noexcept;
void __cdecl operator delete[](void* block, size_t size, std::align_val_t alignment) noexcept;

#define __PLACEMENT_NEW_INLINE
[[nodiscard]] inline void* __cdecl operator new(size_t, void* where) noexcept {
    return where;
}
// Runs only when a constructor throws during placement new; it frees nothing because the storage
// belongs to the caller.
inline void __cdecl operator delete(void*, void*) noexcept {}

#define __PLACEMENT_VEC_NEW_INLINE
[[nodiscard]] inline void* __cdecl operator new[](size_t, void* where) noexcept {
    return where;
}
inline void __cdecl operator delete[](void*, void*) noexcept {}

}  // extern "C++"

#pragma pack(pop)
