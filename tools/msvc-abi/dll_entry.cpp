// The start-up code a DLL built with clang-cl needs when it links against the /MD runtime DLLs
// alone (no MSVC start-up objects): the entry point that runs the global constructors and, on
// FreeLibrary, the registered destructors; atexit for this module; the replaceable operators new
// and delete; and the few symbols the compiler's output refers to.
//
// Link with /entry:PantrixDllEntry.
//
// Kept free of <stdlib.h> and <windows.h>: they declare atexit as imported from the runtime, and
// defining it here would then export it.

#include <isa_availability.h>
#include <vcruntime_exception.h>
#include <vcruntime_new.h>

extern "C" {

using PantrixInitializer = void(__cdecl*)();
using PantrixCheckedInitializer = int(__cdecl*)();
using PantrixOnExit = int(__cdecl*)();

struct PantrixOnExitTable {
    PantrixInitializer* first;
    PantrixInitializer* last;
    PantrixInitializer* end;
};

__declspec(dllimport) void __cdecl _initterm(PantrixInitializer* first, PantrixInitializer* last);
__declspec(dllimport) int __cdecl _initterm_e(PantrixCheckedInitializer* first,
                                              PantrixCheckedInitializer* last);
__declspec(dllimport) int __cdecl _initialize_onexit_table(PantrixOnExitTable* table);
__declspec(dllimport) int __cdecl _register_onexit_function(PantrixOnExitTable* table,
                                                            PantrixOnExit function);
__declspec(dllimport) int __cdecl _execute_onexit_table(PantrixOnExitTable* table);
__declspec(dllimport) void* __cdecl malloc(size_t size);
__declspec(dllimport) void __cdecl free(void* block);
__declspec(dllimport) void* __cdecl _aligned_malloc(size_t size, size_t alignment);
__declspec(dllimport) void __cdecl _aligned_free(void* block);

// The compiler puts pointers to the dynamic initialisers into .CRT$XCU (C++) and .CRT$XIU (C);
// the linker sorts the .CRT$X* sections by name, so these bracket them.
#pragma section(".CRT$XIA", long, read)
#pragma section(".CRT$XIZ", long, read)
#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)
__declspec(allocate(".CRT$XIA")) PantrixCheckedInitializer pantrix_xi_a[] = {nullptr};
__declspec(allocate(".CRT$XIZ")) PantrixCheckedInitializer pantrix_xi_z[] = {nullptr};
__declspec(allocate(".CRT$XCA")) PantrixInitializer pantrix_xc_a[] = {nullptr};
__declspec(allocate(".CRT$XCZ")) PantrixInitializer pantrix_xc_z[] = {nullptr};

// Referenced by every object file that uses floating point.
int _fltused = 0x9875;

// The library takes faster paths above this level; SSE2 is what every x64 processor has.
int __isa_available = __ISA_AVAILABLE_SSE2;

// Stands in for type_info's vftable, which Wine's runtime does not export: type descriptors
// point at it, and nothing ever calls through it (they are never destroyed).
extern const void* const pantrix_type_info_vftable[1] = {nullptr};
#pragma comment(linker, "/alternatename:??_7type_info@@6B@=pantrix_type_info_vftable")

static PantrixOnExitTable g_onExit;

// The destructors of this module's statics, run when the module is freed.
int __cdecl atexit(void(__cdecl* function)()) {
    return _register_onexit_function(&g_onExit, reinterpret_cast<PantrixOnExit>(function)) == 0
               ? 0
               : -1;
}

int __stdcall PantrixDllEntry(void* module, unsigned long reason, void* reserved) {
    (void)module;
    constexpr unsigned long kProcessDetach = 0;
    constexpr unsigned long kProcessAttach = 1;
    if (reason == kProcessAttach) {
        if (_initialize_onexit_table(&g_onExit) != 0 ||
            _initterm_e(pantrix_xi_a, pantrix_xi_z) != 0) {
            return 0;
        }
        _initterm(pantrix_xc_a, pantrix_xc_z);
    } else if (reason == kProcessDetach && reserved == nullptr) {
        // Only on FreeLibrary: at process exit the other threads are gone mid-way, and the
        // statics they used (a held lock, say) must not be touched again.
        _execute_onexit_table(&g_onExit);
    }
    return 1;
}

}  // extern "C"

namespace std {
const nothrow_t nothrow{};
}

namespace {
void* Allocate(size_t size) {
    void* block = malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}
void* AllocateAligned(size_t size, std::align_val_t alignment) {
    void* block = _aligned_malloc(size == 0 ? 1 : size, static_cast<size_t>(alignment));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}
}  // namespace

void* __cdecl operator new(size_t size) {
    return Allocate(size);
}
void* __cdecl operator new[](size_t size) {
    return Allocate(size);
}
void* __cdecl operator new(size_t size, const std::nothrow_t&) noexcept {
    return malloc(size == 0 ? 1 : size);
}
void* __cdecl operator new[](size_t size, const std::nothrow_t&) noexcept {
    return malloc(size == 0 ? 1 : size);
}
void __cdecl operator delete(void* block) noexcept {
    free(block);
}
void __cdecl operator delete[](void* block) noexcept {
    free(block);
}
void __cdecl operator delete(void* block, const std::nothrow_t&) noexcept {
    free(block);
}
void __cdecl operator delete[](void* block, const std::nothrow_t&) noexcept {
    free(block);
}
void __cdecl operator delete(void* block, size_t) noexcept {
    free(block);
}
void __cdecl operator delete[](void* block, size_t) noexcept {
    free(block);
}

void* __cdecl operator new(size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
void* __cdecl operator new[](size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
void* __cdecl operator new(size_t size, std::align_val_t alignment,
                           const std::nothrow_t&) noexcept {
    return _aligned_malloc(size == 0 ? 1 : size, static_cast<size_t>(alignment));
}
void* __cdecl operator new[](size_t size, std::align_val_t alignment,
                             const std::nothrow_t&) noexcept {
    return _aligned_malloc(size == 0 ? 1 : size, static_cast<size_t>(alignment));
}
void __cdecl operator delete(void* block, std::align_val_t) noexcept {
    _aligned_free(block);
}
void __cdecl operator delete[](void* block, std::align_val_t) noexcept {
    _aligned_free(block);
}
void __cdecl operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    _aligned_free(block);
}
void __cdecl operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    _aligned_free(block);
}
void __cdecl operator delete(void* block, size_t, std::align_val_t) noexcept {
    _aligned_free(block);
}
void __cdecl operator delete[](void* block, size_t, std::align_val_t) noexcept {
    _aligned_free(block);
}
