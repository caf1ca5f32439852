/*
 * Reads, writes and exchanges memory that may not be accessible, and turns a fault into a false
 * result instead of a crash. With MSVC each access sits in its own __try block. Otherwise small
 * assembly functions make the access, and a vectored exception handler sends a faulting thread on
 * to code that returns false, so there Install must run before the first access. Callers see the
 * same functions either way, and must pass result pointers that are valid.
 */
#if defined(_WIN32)

#include "platform/guarded_access_windows.h"

#include <windows.h>

#include <emmintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif

#include <cstdint>

#if defined(_MSC_VER)

namespace pantrix::guarded {
namespace {

// Takes on an address that is unmapped or protected, a guard page, and a page that could not be
// read in from its file. Other exceptions, such as a division by zero, keep searching for a
// handler. Windows clears the guard flag as it raises that fault, so a second try at the same page
// may succeed.
int Filter(DWORD code) {
    return code == EXCEPTION_ACCESS_VIOLATION || code == STATUS_GUARD_PAGE_VIOLATION ||
                   code == EXCEPTION_IN_PAGE_ERROR
               ? EXCEPTION_EXECUTE_HANDLER
               : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

// Structured exception handling guards each access: nothing to install. (_exception_code is what
// GetExceptionCode stands for; some headers define that name only on request.)
void Install() {}

// The read comes before the assignment, so after a fault on it *out keeps its old value. The other
// loads work the same way, and callers must look at the result before using *out.
bool Load8(const volatile void* at, std::uint8_t* out) {
    __try {
        *out = *static_cast<const volatile std::uint8_t*>(at);
        return true;
    } __except (Filter(_exception_code())) {
        return false;
    }
}

bool Load32(const volatile void* at, std::uint32_t* out) {
    __try {
        *out = *static_cast<const volatile std::uint32_t*>(at);
        return true;
    } __except (Filter(_exception_code())) {
        return false;
    }
}

// On x64 an aligned 8-byte read is a single access, so it cannot mix halves of two values; an
// address that crosses a cache line has no such guarantee.
bool Load64(const volatile void* at, std::uint64_t* out) {
    __try {
        *out = *static_cast<const volatile std::uint64_t*>(at);
        return true;
    } __except (Filter(_exception_code())) {
        return false;
    }
}

// True says only that the store did not fault. Another thread may have replaced the value by the
// time the caller goes on.
bool Store8(volatile void* at, std::uint8_t value) {
    __try {
        *static_cast<volatile std::uint8_t*>(at) = value;
        return true;
    } __except (Filter(_exception_code())) {
        return false;
    }
}

bool Store32(volatile void* at, std::uint32_t value) {
    __try {
        *static_cast<volatile std::uint32_t*>(at) = value;
        return true;
    } __except (Filter(_exception_code())) {
        return false;
    }
}

bool Store64(volatile void* at, std::uint64_t value) {
    __try {
        *static_cast<volatile std::uint64_t*>(at) = value;
        return true;
    } __except (Filter(_exception_code())) {
        return false;
    }
}

// Either side may fault, and both give false without telling which.
bool Copy16(const volatile void* from, volatile void* to) {
    __try {
        // The unaligned forms accept any address; the aligned ones would fault off a 16-byte
        // boundary. All 16 bytes are in the register before the store, so overlapping ranges copy
        // correctly.
        const __m128i bytes =
            _mm_loadu_si128(const_cast<const __m128i*>(static_cast<const volatile __m128i*>(from)));
        _mm_storeu_si128(const_cast<__m128i*>(static_cast<volatile __m128i*>(to)), bytes);
        return true;
    } __except (Filter(_exception_code())) {
        return false;
    }
}

// True means the exchange ran, not that it swapped: the caller must compare *seen with expected.
// With 5 expected and 9 desired, memory holding 5 becomes 9 and *seen is 5; memory holding 7 stays
// 7, *seen is 7, and the result is still true.
bool CompareExchange32(volatile void* at, std::uint32_t expected, std::uint32_t desired,
                       std::uint32_t* seen) {
    __try {
        *seen = static_cast<std::uint32_t>(
            _InterlockedCompareExchange(static_cast<volatile long*>(at), static_cast<long>(desired),
                                        static_cast<long>(expected)));
        return true;
    } __except (Filter(_exception_code())) {
        return false;
    }
}

// The processor needs write access even when the comparison fails, so a read-only page gives false
// whatever it holds. *seen is then left untouched.
bool CompareExchange64(volatile void* at, std::uint64_t expected, std::uint64_t desired,
                       std::uint64_t* seen) {
    __try {
        *seen = static_cast<std::uint64_t>(_InterlockedCompareExchange64(
            static_cast<volatile long long*>(at), static_cast<long long>(desired),
            static_cast<long long>(expected)));
        return true;
    } __except (Filter(_exception_code())) {
        return false;
    }
}

}  // namespace pantrix::guarded

#else

// Leaf functions that touch memory only in the instructions at the pantrix_fault_* labels. Nothing
// is pushed before those, so resuming a faulted one at pantrix_access_failed returns false to its
// caller. Windows x64 calling convention: arguments in rcx and rdx, the result in eax.
asm(R"(
    .text
    .p2align 4
pantrix_load8:
pantrix_fault_load8:
    movzbl (%rcx), %eax
    movb %al, (%rdx)
    movl $1, %eax
    ret
pantrix_load32:
pantrix_fault_load32:
    movl (%rcx), %eax
    movl %eax, (%rdx)
    movl $1, %eax
    ret
pantrix_load64:
pantrix_fault_load64:
    movq (%rcx), %rax
    movq %rax, (%rdx)
    movl $1, %eax
    ret
pantrix_store8:
pantrix_fault_store8:
    movb %dl, (%rcx)
    movl $1, %eax
    ret
pantrix_store32:
pantrix_fault_store32:
    movl %edx, (%rcx)
    movl $1, %eax
    ret
pantrix_store64:
pantrix_fault_store64:
    movq %rdx, (%rcx)
    movl $1, %eax
    ret
pantrix_copy16:
pantrix_fault_copy16_load:
    movdqu (%rcx), %xmm0
pantrix_fault_copy16_store:
    movdqu %xmm0, (%rdx)
    movl $1, %eax
    ret
pantrix_cas32:
    movl %edx, %eax
pantrix_fault_cas32:
    lock cmpxchgl %r8d, (%rcx)
    movl %eax, (%r9)
    movl $1, %eax
    ret
pantrix_cas64:
    movq %rdx, %rax
pantrix_fault_cas64:
    lock cmpxchgq %r8, (%rcx)
    movq %rax, (%r9)
    movl $1, %eax
    ret
pantrix_access_failed:
    xorl %eax, %eax
    ret
    .globl pantrix_load8, pantrix_load32, pantrix_load64, pantrix_store8, pantrix_store32
    .globl pantrix_store64, pantrix_copy16, pantrix_cas32, pantrix_cas64, pantrix_access_failed
    .globl pantrix_fault_cas32, pantrix_fault_cas64
    .globl pantrix_fault_load8, pantrix_fault_load32, pantrix_fault_load64, pantrix_fault_store8
    .globl pantrix_fault_store32, pantrix_fault_store64, pantrix_fault_copy16_load
    .globl pantrix_fault_copy16_store
)");

extern "C" {
// C linkage keeps the names unmangled, so that they match the assembly labels.
bool pantrix_load8(const volatile void* at, std::uint8_t* out);
bool pantrix_load32(const volatile void* at, std::uint32_t* out);
bool pantrix_load64(const volatile void* at, std::uint64_t* out);
bool pantrix_store8(volatile void* at, std::uint8_t value);
bool pantrix_store32(volatile void* at, std::uint32_t value);
bool pantrix_store64(volatile void* at, std::uint64_t value);
bool pantrix_copy16(const volatile void* from, volatile void* to);
// The third and fourth arguments arrive in r8 and r9. cmpxchg compares with eax, so expected is
// moved there first, and eax afterwards holds the value found, which goes to *seen.
bool pantrix_cas32(volatile void* at, std::uint32_t expected, std::uint32_t desired,
                   std::uint32_t* seen);
bool pantrix_cas64(volatile void* at, std::uint64_t expected, std::uint64_t desired,
                   std::uint64_t* seen);
// Declared as arrays so that the bare name is the address of the code.
extern const unsigned char pantrix_access_failed[];
// The copy has two labels because its load and its store can each fault. Writes through out and
// seen have none, so a bad result pointer is not caught here.
extern const unsigned char pantrix_fault_load8[], pantrix_fault_load32[], pantrix_fault_load64[],
    pantrix_fault_store8[], pantrix_fault_store32[], pantrix_fault_store64[],
    pantrix_fault_copy16_load[], pantrix_fault_copy16_store[], pantrix_fault_cas32[],
    pantrix_fault_cas64[];
}

namespace pantrix::guarded {
namespace {

// Only a fault at one of the sites is ours; every other exception goes on to the host's handlers.
LONG CALLBACK ResumeFailedAccess(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (code != EXCEPTION_ACCESS_VIOLATION && code != STATUS_GUARD_PAGE_VIOLATION &&
        code != EXCEPTION_IN_PAGE_ERROR) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    static const unsigned char* const kSites[] = {
        pantrix_fault_load8,       pantrix_fault_load32,       pantrix_fault_load64,
        pantrix_fault_store8,      pantrix_fault_store32,      pantrix_fault_store64,
        pantrix_fault_copy16_load, pantrix_fault_copy16_store, pantrix_fault_cas32,
        pantrix_fault_cas64};
    CONTEXT* context = exception->ContextRecord;
    for (const unsigned char* site : kSites) {
        // For these faults Rip is the address of the faulting instruction itself, so each label
        // must stand directly before its access.
        if (context->Rip == reinterpret_cast<std::uintptr_t>(site)) {
            // The return address is still on top of the stack, so a fault in pantrix_load64 makes
            // Load64 return false.
            context->Rip = reinterpret_cast<std::uintptr_t>(pantrix_access_failed);
            return EXCEPTION_CONTINUE_EXECUTION;
        }
    }
    // The same kind of fault anywhere else in the process ends up here.
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void Install() {
    // The static registers the handler once, however often Install is called; a second
    // registration would only repeat the work. The 1 puts it ahead of the handlers registered so
    // far.
    static const bool installed = AddVectoredExceptionHandler(1, ResumeFailedAccess) != nullptr;
    (void)installed;
}

bool Load8(const volatile void* at, std::uint8_t* out) {
    return pantrix_load8(at, out);
}
bool Load32(const volatile void* at, std::uint32_t* out) {
    return pantrix_load32(at, out);
}
bool Load64(const volatile void* at, std::uint64_t* out) {
    return pantrix_load64(at, out);
}
bool Store8(volatile void* at, std::uint8_t value) {
    return pantrix_store8(at, value);
}
bool Store32(volatile void* at, std::uint32_t value) {
    return pantrix_store32(at, value);
}
bool Store64(volatile void* at, std::uint64_t value) {
    return pantrix_store64(at, value);
}
bool Copy16(const volatile void* from, volatile void* to) {
    return pantrix_copy16(from, to);
}
// As in the other branch, true covers a failed comparison too, and *seen tells the two apart.
bool CompareExchange32(volatile void* at, std::uint32_t expected, std::uint32_t desired,
                       std::uint32_t* seen) {
    return pantrix_cas32(at, expected, desired, seen);
}
bool CompareExchange64(volatile void* at, std::uint64_t expected, std::uint64_t desired,
                       std::uint64_t* seen) {
    return pantrix_cas64(at, expected, desired, seen);
}

}  // namespace pantrix::guarded

#endif
#endif
