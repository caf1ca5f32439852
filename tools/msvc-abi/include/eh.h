// Termination handlers, as the runtime declares them for C++.
#pragma once

#include <corecrt.h>

// Declares the runtime calls that install and query the handlers run when C++ exception handling
// gives up, plus a translator that receives a structured exception as its code and pointers. The
// handlers take no arguments, and terminate and unexpected do not return.
typedef void(__cdecl* terminate_handler)(void);
typedef void(__cdecl* terminate_function)(void);
typedef void(__cdecl* unexpected_handler)(void);
typedef void(__cdecl* unexpected_function)(void);
struct _EXCEPTION_POINTERS;
typedef void(__cdecl* _se_translator_function)(unsigned int, struct _EXCEPTION_POINTERS*);

extern "C" {
_ACRTIMP terminate_handler __cdecl set_terminate(terminate_handler);
_ACRTIMP terminate_handler __cdecl _get_terminate(void);
_ACRTIMP unexpected_handler __cdecl set_unexpected(unexpected_handler);
_ACRTIMP _se_translator_function __cdecl _set_se_translator(_se_translator_function);
_ACRTIMP __declspec(noreturn) void __cdecl terminate(void) noexcept;
_ACRTIMP __declspec(noreturn) void __cdecl unexpected(void);
}
