// Wine's <wchar.h> with mbstate_t as the 8-byte _Mbstatet (Wine's own declarations that take its
// int-sized state are renamed out of the way and declared again), plus the functions MSVC's
// <cwchar> names that Wine does not declare.
#pragma once

#include <corecrt.h>

#define mbstate_t __wine_int_mbstate_t
#define mbrlen __wine_int_mbrlen
#define mbrtowc __wine_int_mbrtowc
#define mbsrtowcs __wine_int_mbsrtowcs
#define wcrtomb __wine_int_wcrtomb
#define wcsrtombs __wine_int_wcsrtombs
#include_next <wchar.h>
#undef mbstate_t
#undef mbrlen
#undef mbrtowc
#undef mbsrtowcs
#undef wcrtomb
#undef wcsrtombs

#ifdef __cplusplus
extern "C" {
#endif

typedef _Mbstatet mbstate_t;

_ACRTIMP size_t __cdecl mbrlen(const char*, size_t, mbstate_t*);
_ACRTIMP size_t __cdecl mbrtowc(wchar_t*, const char*, size_t, mbstate_t*);
_ACRTIMP size_t __cdecl mbsrtowcs(wchar_t*, const char**, size_t, mbstate_t*);
_ACRTIMP size_t __cdecl wcrtomb(char*, wchar_t, mbstate_t*);
_ACRTIMP size_t __cdecl wcsrtombs(char*, const wchar_t**, size_t, mbstate_t*);
_ACRTIMP long double __cdecl wcstold(const wchar_t*, wchar_t**);

static __inline int __cdecl fwide(FILE* stream, int mode) {
    (void)stream;
    return mode;
}
static __inline int __cdecl mbsinit(const mbstate_t* state) {
    return state == NULL || state->_Wchar == 0;
}

static __inline int __cdecl vfwscanf(FILE* file, const wchar_t* format, va_list args) {
    return __stdio_common_vfwscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, file, format, NULL, args);
}
static __inline int __cdecl vwscanf(const wchar_t* format, va_list args) {
    return vfwscanf(stdin, format, args);
}
static __inline int __cdecl vswscanf(const wchar_t* buffer, const wchar_t* format, va_list args) {
    return __stdio_common_vswscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, buffer, (size_t)-1, format,
                                   NULL, args);
}

#ifdef __cplusplus
}
#endif
