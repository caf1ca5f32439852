// Wine's <stdlib.h> plus the quick_exit pair that MSVC's <cstdlib> names, and the errno
// constants, which the runtime's <stdlib.h> brings in and MSVC's <string> uses.
#pragma once

#include <errno.h>
#include_next <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP int __cdecl at_quick_exit(void(__cdecl*)(void));
_ACRTIMP DECLSPEC_NORETURN void __cdecl quick_exit(int);
#ifdef __cplusplus
}
#endif
