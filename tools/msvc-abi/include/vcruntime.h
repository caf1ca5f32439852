// The compiler-runtime base header that MSVC's standard library includes first: the macros and
// types it expects, on top of Wine's CRT headers.
#pragma once

#include <corecrt.h>
#include <vadefs.h>

// Supplies the macros a C++ standard library expects from its compiler runtime: import and
// calling-convention decorations, token helpers, language-level switches and the declarations for
// invalid parameters and stack cookies. Annotations not needed here expand to nothing, so the
// library's declarations still parse.
#define _CRT_PACKING 8
#define _VCRTIMP __declspec(dllimport)
// msvcp140.dll and its satellites (the /MD runtime).
#define _CRTIMP2 __declspec(dllimport)
#define _CRT_SATELLITE_1 __declspec(dllimport)
#define _CRT_SATELLITE_2 __declspec(dllimport)
#define _CRT_SATELLITE_CODECVT_IDS __declspec(dllimport)
#define _CRT_SATELLITE_CODECVT_IDS_NOIMPORT
#define _MRTIMP2 __declspec(dllimport)
#define _PGLOBAL
#define _HAS_EXCEPTIONS 1

// The second level lets the argument expand first: _CRT_STRINGIZE(_CRT_PACKING) gives "8", while
// calling this one directly gives "_CRT_PACKING". The wide and concatenate pairs work the same
// way.
#define _CRT_STRINGIZE_(x) #x
#define _CRT_STRINGIZE(x) _CRT_STRINGIZE_(x)
#define _CRT_WIDE_(s) L##s
#define _CRT_WIDE(s) _CRT_WIDE_(s)
#define _CRT_CONCATENATE_(a, b) a##b
#define _CRT_CONCATENATE(a, b) _CRT_CONCATENATE_(a, b)
#define _CRT_APPEND(a, b) _CRT_CONCATENATE(a, b)
#define _CRT_UNPARENTHESIZE_(...) __VA_ARGS__
// Strips one pair of parentheses: for (a, b) the argument lands beside the inner macro's name as
// its argument list, leaving a, b.
#define _CRT_UNPARENTHESIZE(...) _CRT_UNPARENTHESIZE_ __VA_ARGS__

#ifdef __cplusplus
#define _CRT_BEGIN_C_HEADER extern "C" {
#define _CRT_END_C_HEADER }
#else
#define _CRT_BEGIN_C_HEADER
#define _CRT_END_C_HEADER
#endif

#define _VCRT_ALIGN(x) __declspec(align(x))
#define _VCRT_NOALIAS __declspec(noalias)
#define _VCRT_RESTRICT __declspec(restrict)
#define _VCRT_ALLOCATOR __declspec(allocator)
#define _CRT_DEPRECATE_TEXT(text) __declspec(deprecated(text))
#define _CRT_INSECURE_DEPRECATE(replacement)
#define _CRT_INSECURE_DEPRECATE_GLOBALS(replacement)
#define _CRT_GUARDOVERFLOW
#define _CRT_HYBRIDPATCHABLE
#define _CRT_JIT_INTRINSIC
#define _CONST_RETURN const
#define _MSVC_CONSTEXPR
#define __CLRCALL_PURE_OR_CDECL __cdecl
#define __CLRCALL_OR_CDECL __cdecl
#define __CLR_OR_THIS_CALL
#define __CRTDECL __CLRCALL_PURE_OR_CDECL
// Valid for true arrays only; a pointer compiles too, but gives the pointer's size divided by the
// element's.
#define __crt_countof(a) (sizeof(a) / sizeof((a)[0]))

#ifndef _MSVC_LANG
#define _MSVC_LANG __cplusplus
#endif
#if defined(__cplusplus) && _MSVC_LANG > 201402L
// Each switch tests for a value above the previous standard's, so 201703 turns on C++17 and leaves
// C++20 and C++23 off.
#define _HAS_CXX17 1
#else
#define _HAS_CXX17 0
#endif
#if defined(__cplusplus) && _MSVC_LANG > 201703L
#define _HAS_CXX20 1
#else
#define _HAS_CXX20 0
#endif
#if defined(__cplusplus) && _MSVC_LANG > 202002L
#define _HAS_CXX23 1
#else
#define _HAS_CXX23 0
#endif

#ifdef __cplusplus
extern "C" _ACRTIMP __declspec(noreturn) void __cdecl _invalid_parameter_noinfo_noreturn(void);
#else
_ACRTIMP __declspec(noreturn) void __cdecl _invalid_parameter_noinfo_noreturn(void);
#endif
// Drops expr without evaluating it and calls a function that does not return, so code after it is
// not reached.
#define _CRT_SECURE_INVALID_PARAMETER(expr) _invalid_parameter_noinfo_noreturn()

#define _HAS_NODISCARD 1
#if defined(__cplusplus) && _HAS_CXX17
#define _NODISCARD [[nodiscard]]
#else
#define _NODISCARD
#endif

#ifdef __cplusplus
extern "C" {
#endif
extern uintptr_t __security_cookie;
void __cdecl __security_init_cookie(void);
void __cdecl __security_check_cookie(uintptr_t cookie);
#ifdef __cplusplus
}
#endif
