// The few classes of Microsoft's iostreams the stand-in loader's LOG is made of, declared here so
// that the loader builds without Microsoft's library headers. clang-cl lays them out as Microsoft's
// compiler lays out its own (x64 release, msvcp140.dll): the same bases, the virtual basic_ios,
// the member sizes, the vtordisp. Their members are imported from msvcp140.dll, so a plug-in that
// writes through the runtime's basic_ostream<char>::write meets the runtime's own code.
//
// Data members the loader never touches are opaque bytes; every virtual function is declared, in
// the runtime's order and with its access (both are part of the vftable and the decorated name),
// because a slot the loader does not override points at the runtime's function.
#pragma once

#include <stddef.h>

// The runtime's conversion state type: it names fpos<_Mbstatet> in decorated names.
struct _Mbstatet;

namespace std {

using streamsize = long long;
using streamoff = long long;

template <class Char>
struct char_traits;
template <>
struct char_traits<char> {};

class locale;

template <class State>
class fpos {
  public:
    streamoff offset;
    long long position;
    unsigned char state[8];
};

class __declspec(dllimport) ios_base {
  public:
    using iostate = int;
    using openmode = int;
    using seekdir = int;
    virtual ~ios_base();

  protected:
    ios_base();

  private:
    // _Stdstr, state, exceptions, flags, precision, width, the callback and word arrays, locale.
    void* fields_[8];
};

template <class Char, class Traits>
class basic_streambuf;
template <class Char, class Traits>
class basic_ios;
template <class Char, class Traits>
class basic_istream;
template <class Char, class Traits>
class basic_ostream;
template <class Char, class Traits>
class basic_iostream;

template <>
class __declspec(dllimport) basic_streambuf<char, char_traits<char>> {
  public:
    using int_type = int;
    using pos_type = fpos<_Mbstatet>;
    using off_type = streamoff;
    virtual ~basic_streambuf();
    virtual void _Lock();
    virtual void _Unlock();

  protected:
    basic_streambuf();
    virtual int_type overflow(int_type character);
    virtual int_type pbackfail(int_type character);
    virtual streamsize showmanyc();
    virtual int_type underflow();
    virtual int_type uflow();
    virtual streamsize xsgetn(char* bytes, streamsize count);
    virtual streamsize xsputn(const char* bytes, streamsize count);
    virtual pos_type seekoff(off_type offset, ios_base::seekdir way, ios_base::openmode which);
    virtual pos_type seekpos(pos_type position, ios_base::openmode which);
    virtual basic_streambuf* setbuf(char* bytes, streamsize count);
    virtual int sync();
    virtual void imbue(const locale& where);

  private:
    // The get and put area pointers (direct and indirect), their counts, the locale.
    void* fields_[12];
};

template <>
class __declspec(dllimport) basic_ios<char, char_traits<char>> : public ios_base {
  public:
    ~basic_ios() override;

  protected:
    basic_ios();

  private:
    // The stream buffer, the tied stream, the fill character.
    void* fields_[3];
};

// Microsoft's headers declare the streams under vtordisp mode 2; without it the virtual base
// would sit four bytes (one vtordisp) earlier.
#pragma vtordisp(push, 2)

template <>
class __declspec(dllimport) basic_istream<char, char_traits<char>>
    : virtual public basic_ios<char, char_traits<char>> {
  public:
    explicit basic_istream(basic_streambuf<char, char_traits<char>>* buffer, bool isStd = false);
    ~basic_istream() override;

  private:
    streamsize count_;
};

template <>
class __declspec(dllimport) basic_ostream<char, char_traits<char>>
    : virtual public basic_ios<char, char_traits<char>> {
  public:
    explicit basic_ostream(basic_streambuf<char, char_traits<char>>* buffer, bool isStd = false);
    ~basic_ostream() override;
    basic_ostream& write(const char* bytes, streamsize count);
    basic_ostream& operator<<(int value);
    basic_ostream& operator<<(unsigned long value);
};

#pragma vtordisp(pop)

template <>
class __declspec(dllimport) basic_iostream<char, char_traits<char>>
    : public basic_istream<char, char_traits<char>>, public basic_ostream<char, char_traits<char>> {
  public:
    explicit basic_iostream(basic_streambuf<char, char_traits<char>>* buffer);
    ~basic_iostream() override;
};

using streambuf = basic_streambuf<char, char_traits<char>>;
using ios = basic_ios<char, char_traits<char>>;
using istream = basic_istream<char, char_traits<char>>;
using ostream = basic_ostream<char, char_traits<char>>;
using iostream = basic_iostream<char, char_traits<char>>;

}  // namespace std
