// Wine's <time.h> plus struct timespec, timespec_get and the bounds-checked conversions, which
// the runtime's header offers and MSVC's <ctime> and code written for it use.
#pragma once

#include_next <time.h>

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP errno_t __cdecl _gmtime64_s(struct tm*, const __time64_t*);
static __inline errno_t __cdecl localtime_s(struct tm* result, const time_t* time) {
    return _localtime64_s(result, time);
}
static __inline errno_t __cdecl gmtime_s(struct tm* result, const time_t* time) {
    return _gmtime64_s(result, time);
}
#ifdef __cplusplus
}
#endif

#ifndef _CRT_TIMESPEC_DEFINED
#define _CRT_TIMESPEC_DEFINED
#ifdef __cplusplus
extern "C" {
#endif

struct _timespec64 {
    __time64_t tv_sec;
    long tv_nsec;
};
struct timespec {
    time_t tv_sec;
    long tv_nsec;
};
#define TIME_UTC 1

_ACRTIMP int __cdecl _timespec64_get(struct _timespec64* ts, int base);
static __inline int __cdecl timespec_get(struct timespec* ts, int base) {
    return _timespec64_get((struct _timespec64*)ts, base);
}

#ifdef __cplusplus
}
#endif
#endif
