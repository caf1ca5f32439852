// Wine's <stdio.h> plus the v*scanf functions MSVC's <cstdio> names and the buffer access its
// <fstream> uses.
#pragma once

#include_next <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// Adds access to a stream's buffer pointers and the scanf functions that take a va_list. These
// pass the CRT's internal scanf options and a null locale to the common routines, and vscanf reads
// stdin through vfscanf.
_ACRTIMP errno_t __cdecl _get_stream_buffer_pointers(FILE* stream, char*** base, char*** next,
                                                     int** count);

static __inline int __cdecl vfscanf(FILE* file, const char* format, va_list args) {
    return __stdio_common_vfscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, file, format, NULL, args);
}
static __inline int __cdecl vscanf(const char* format, va_list args) {
    return vfscanf(stdin, format, args);
}
static __inline int __cdecl vsscanf(const char* buffer, const char* format, va_list args) {
    // The count of (size_t)-1 sets no length limit, so buffer must end with a null character.
    return __stdio_common_vsscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, buffer, (size_t)-1, format,
                                  NULL, args);
}

#ifdef __cplusplus
}
#endif
