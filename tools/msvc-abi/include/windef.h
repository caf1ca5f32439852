// Wine's <windef.h> without its "#define inline __inline", which MSVC's library refuses in C++.
#pragma once

#include_next <windef.h>

#if defined(__cplusplus) && defined(inline)
#undef inline
#endif
