// The library's subset of the compiler intrinsics: clang's <intrin.h> declares them all.
#pragma once

#include <intrin.h>
