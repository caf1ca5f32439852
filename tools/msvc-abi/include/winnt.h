// Wine's <winnt.h>, with its inline _InterlockedCompareExchange128 renamed: clang-cl has that
// function built in and refuses a definition of it.
#pragma once

#define _InterlockedCompareExchange128 __wine_InterlockedCompareExchange128
#include_next <winnt.h>
#undef _InterlockedCompareExchange128
