// Wine's <corecrt.h> plus the runtime's multibyte conversion state, which is an 8-byte record in
// the library MSVC code runs against (Wine's headers make it an int; see wchar.h here).
#pragma once

#include_next <corecrt.h>

#ifndef _MBSTATET_DEFINED
#define _MBSTATET_DEFINED
typedef struct _Mbstatet {
    unsigned long _Wchar;
    unsigned short _Byte;
    unsigned short _State;
} _Mbstatet;
#endif
