// Wine's <stdlib.h> plus the quick_exit pair that MSVC's <cstdlib> names.
#pragma once

#include_next <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP int __cdecl at_quick_exit(void(__cdecl*)(void));
_ACRTIMP DECLSPEC_NORETURN void __cdecl quick_exit(int);
#ifdef __cplusplus
}
#endif
