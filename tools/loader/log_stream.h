// The stand-in's string streams: Microsoft's stream classes (msvc_iostreams.h) over a string
// buffer of the stand-in's own, each the size Microsoft's basic_stringstream<char> and
// basic_ostringstream<char> have, with the buffer where theirs sits.
#pragma once

#include <stddef.h>

#include "msvc_iostreams.h"

namespace standin {

// What was written into a stream, as the loader reads it back.
struct Text {
    const char* bytes;
    size_t count;
    const char* data() const { return bytes; }
    size_t size() const { return count; }
};

// Takes every character written to it: it has no put area, so the runtime's stream code hands
// each write to xsputn or overflow. 120 bytes, as Microsoft's basic_stringbuf<char>.
class TextBuffer : public std::streambuf {
  public:
    TextBuffer();
    ~TextBuffer() override;
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    Text text() const { return Text{bytes_, size_}; }

  protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;

  private:
    bool Append(const char* bytes, size_t count);

    char* bytes_ = nullptr;
    unsigned size_ = 0;
    unsigned capacity_ = 0;
};

// In the place of std::stringstream: istream and ostream parts, then the buffer.
class StringStream : public std::iostream {
  public:
    StringStream() : std::iostream(&buffer_) {}
    ~StringStream() override = default;
    StringStream(const StringStream&) = delete;
    StringStream& operator=(const StringStream&) = delete;
    Text str() const { return buffer_.text(); }

  private:
    TextBuffer buffer_;
};

// In the place of std::ostringstream: the ostream part, then the buffer.
class OStringStream : public std::ostream {
  public:
    OStringStream() : std::ostream(&buffer_) {}
    ~OStringStream() override = default;
    OStringStream(const OStringStream&) = delete;
    OStringStream& operator=(const OStringStream&) = delete;
    Text str() const { return buffer_.text(); }

  private:
    TextBuffer buffer_;
};

}  // namespace standin
