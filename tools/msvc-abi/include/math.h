// Wine's <math.h> plus what MSVC's <cmath> expects of the runtime's: the C99 functions Wine does
// not declare, the long double forms (long double is double here, so they forward), and the
// classification functions as C++ overloads instead of Wine's macros.
#pragma once

#include_next <math.h>

#undef fpclassify
#undef signbit
#undef isinf
#undef isnan
#undef isnormal
#undef isfinite

#ifdef __cplusplus
extern "C" {
#endif

// Completes a C math header for targets where long double is no wider than double. Macros generate
// the long double functions that take one or two floating arguments, and those with other
// signatures are written out; each casts to double and calls the double function. Classification
// starts from imported routines that return a class code, which C++ overloads and templates, or
// macros in C, compare with the FP_ constants. The C++ predicates return bool, while the C macros
// yield int.
typedef float float_t;
typedef double double_t;

_ACRTIMP double __cdecl erfc(double);
_ACRTIMP float __cdecl erfcf(float);
_ACRTIMP double __cdecl fma(double, double, double);
_ACRTIMP float __cdecl fmaf(float, float, float);
_ACRTIMP double __cdecl nan(const char*);
_ACRTIMP float __cdecl nanf(const char*);
_ACRTIMP double __cdecl nexttoward(double, long double);
_ACRTIMP float __cdecl nexttowardf(float, long double);
_ACRTIMP short __cdecl _ldclass(long double);
_ACRTIMP int __cdecl _ldsign(long double);
_ACRTIMP int __cdecl _dpcomp(double, double);
_ACRTIMP int __cdecl _fdpcomp(float, float);
_ACRTIMP int __cdecl _ldpcomp(long double, long double);

// Pastes an l onto the name, so acos defines acosl, which returns acos((double)x). The cast loses
// nothing because both types have the same format, and it makes the call resolve to the double
// function.
#define _PANTRIX_LD_FORWARD1(name)                       \
    static __inline long double name##l(long double x) { \
        return name((double)x);                          \
    }
#define _PANTRIX_LD_FORWARD2(name)                                      \
    static __inline long double name##l(long double x, long double y) { \
        return name((double)x, (double)y);                              \
    }
_PANTRIX_LD_FORWARD1(acos)
_PANTRIX_LD_FORWARD1(acosh)
_PANTRIX_LD_FORWARD1(asin)
_PANTRIX_LD_FORWARD1(asinh)
_PANTRIX_LD_FORWARD1(atan)
_PANTRIX_LD_FORWARD1(atanh)
_PANTRIX_LD_FORWARD2(atan2)
_PANTRIX_LD_FORWARD1(cbrt)
_PANTRIX_LD_FORWARD1(ceil)
_PANTRIX_LD_FORWARD2(copysign)
_PANTRIX_LD_FORWARD1(cos)
_PANTRIX_LD_FORWARD1(cosh)
_PANTRIX_LD_FORWARD1(erf)
_PANTRIX_LD_FORWARD1(erfc)
_PANTRIX_LD_FORWARD1(exp)
_PANTRIX_LD_FORWARD1(exp2)
_PANTRIX_LD_FORWARD1(expm1)
_PANTRIX_LD_FORWARD1(fabs)
_PANTRIX_LD_FORWARD2(fdim)
_PANTRIX_LD_FORWARD1(floor)
_PANTRIX_LD_FORWARD2(fmax)
_PANTRIX_LD_FORWARD2(fmin)
_PANTRIX_LD_FORWARD2(fmod)
_PANTRIX_LD_FORWARD2(hypot)
_PANTRIX_LD_FORWARD1(lgamma)
_PANTRIX_LD_FORWARD1(log)
_PANTRIX_LD_FORWARD1(log10)
_PANTRIX_LD_FORWARD1(log1p)
_PANTRIX_LD_FORWARD1(log2)
_PANTRIX_LD_FORWARD1(logb)
_PANTRIX_LD_FORWARD1(nearbyint)
_PANTRIX_LD_FORWARD2(nextafter)
_PANTRIX_LD_FORWARD2(nexttoward)
_PANTRIX_LD_FORWARD2(pow)
_PANTRIX_LD_FORWARD2(remainder)
_PANTRIX_LD_FORWARD1(rint)
_PANTRIX_LD_FORWARD1(round)
_PANTRIX_LD_FORWARD1(sin)
_PANTRIX_LD_FORWARD1(sinh)
_PANTRIX_LD_FORWARD1(sqrt)
_PANTRIX_LD_FORWARD1(tan)
_PANTRIX_LD_FORWARD1(tanh)
_PANTRIX_LD_FORWARD1(tgamma)
_PANTRIX_LD_FORWARD1(trunc)
#undef _PANTRIX_LD_FORWARD1
#undef _PANTRIX_LD_FORWARD2

static __inline long double fmal(long double x, long double y, long double z) {
    return fma((double)x, (double)y, (double)z);
}
static __inline long double frexpl(long double x, int* e) {
    return frexp((double)x, e);
}
static __inline long double ldexpl(long double x, int e) {
    return ldexp((double)x, e);
}
// The whole part goes through a local because modf needs a double pointer, and long double remains
// a distinct type even at the same size. For -3.25 the caller gets -3.0 through i and -0.25 as the
// result, both carrying the sign of x.
static __inline long double modfl(long double x, long double* i) {
    double whole;
    const double fraction = modf((double)x, &whole);
    *i = whole;
    return fraction;
}
static __inline long double nanl(const char* tag) {
    return nan(tag);
}
static __inline long double remquol(long double x, long double y, int* q) {
    return remquo((double)x, (double)y, q);
}
static __inline long double scalbnl(long double x, int e) {
    return scalbn((double)x, e);
}
static __inline long double scalblnl(long double x, long e) {
    return scalbln((double)x, e);
}
static __inline int ilogbl(long double x) {
    return ilogb((double)x);
}
// Rounds by the current rounding mode, unlike lroundl, which takes halves away from zero: with the
// default mode 2.5 gives 2 here and 3 there. long has 32 bits on Windows, so larger results need
// the llrintl and llroundl forms.
static __inline long lrintl(long double x) {
    return lrint((double)x);
}
static __inline long long llrintl(long double x) {
    return llrint((double)x);
}
static __inline long lroundl(long double x) {
    return lround((double)x);
}
static __inline long long llroundl(long double x) {
    return llround((double)x);
}

#ifdef __cplusplus
}  // extern "C"

extern "C++" {
// One overload per floating type replaces the macro, so the argument's type picks the routine.
// They must stay above the templates below: built-in types bring no argument-dependent lookup, so
// a template finds only the overloads declared before it.
inline int fpclassify(float x) {
    return _fdclass(x);
}
inline int fpclassify(double x) {
    return _dclass(x);
}
inline int fpclassify(long double x) {
    return _ldclass(x);
}
inline bool signbit(float x) {
    return _fdsign(x) != 0;
}
// Reads the sign itself instead of comparing with zero, so -0.0 gives true. The routine may return
// any nonzero value, which the comparison turns into a bool.
inline bool signbit(double x) {
    return _dsign(x) != 0;
}
inline bool signbit(long double x) {
    return _ldsign(x) != 0;
}

template <class T>
inline bool isfinite(T x) {
    // Relies on the numbering of the class codes: zero, subnormal and normal are zero or negative,
    // while infinity and NaN are positive.
    return fpclassify(x) <= 0;
}
template <class T>
inline bool isinf(T x) {
    return fpclassify(x) == FP_INFINITE;
}
template <class T>
inline bool isnan(T x) {
    return fpclassify(x) == FP_NAN;
}
template <class T>
inline bool isnormal(T x) {
    return fpclassify(x) == FP_NORMAL;
}

// The builtins compare without raising the invalid exception for a quiet NaN, and they accept two
// different floating types. With a NaN operand isunordered is true and the other five are false,
// so islessgreater(1.0, NaN) is false although 1.0 != NaN is true.
template <class T, class U>
inline bool isgreater(T x, U y) {
    return __builtin_isgreater(x, y);
}
template <class T, class U>
inline bool isgreaterequal(T x, U y) {
    return __builtin_isgreaterequal(x, y);
}
template <class T, class U>
inline bool isless(T x, U y) {
    return __builtin_isless(x, y);
}
template <class T, class U>
inline bool islessequal(T x, U y) {
    return __builtin_islessequal(x, y);
}
template <class T, class U>
inline bool islessgreater(T x, U y) {
    return __builtin_islessgreater(x, y);
}
template <class T, class U>
inline bool isunordered(T x, U y) {
    return __builtin_isunordered(x, y);
}
}  // extern "C++"

#else

// C has no overloads, so the size picks the routine; a long double has the size of a double and
// takes that branch. The argument is evaluated once, since sizeof does not evaluate it and only
// one branch runs.
#define fpclassify(x) (sizeof(x) == sizeof(float) ? _fdclass(x) : _dclass(x))
#define signbit(x) (sizeof(x) == sizeof(float) ? _fdsign(x) : _dsign(x))
#define isinf(x) (fpclassify(x) == FP_INFINITE)
#define isnan(x) (fpclassify(x) == FP_NAN)
#define isnormal(x) (fpclassify(x) == FP_NORMAL)
#define isfinite(x) (fpclassify(x) <= 0)
#define isgreater(x, y) __builtin_isgreater(x, y)
#define isgreaterequal(x, y) __builtin_isgreaterequal(x, y)
#define isless(x, y) __builtin_isless(x, y)
#define islessequal(x, y) __builtin_islessequal(x, y)
#define islessgreater(x, y) __builtin_islessgreater(x, y)
#define isunordered(x, y) __builtin_isunordered(x, y)

#endif
