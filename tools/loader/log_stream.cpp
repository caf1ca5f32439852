#include "log_stream.h"

#include <stdlib.h>
#include <string.h>

namespace standin {

TextBuffer::TextBuffer() = default;

TextBuffer::~TextBuffer() {
    free(bytes_);
}

TextBuffer::int_type TextBuffer::overflow(int_type character) {
    constexpr int_type kEof = -1;
    if (character == kEof) {
        return 0;  // nothing to put: not a failure
    }
    const char byte = static_cast<char>(character);
    return Append(&byte, 1) ? character : kEof;
}

std::streamsize TextBuffer::xsputn(const char* bytes, std::streamsize count) {
    if (count <= 0) {
        return 0;
    }
    return Append(bytes, static_cast<size_t>(count)) ? count : 0;
}

// A line longer than the 32-bit count, or memory running out, fails the write: the stream then
// sets badbit, and the line keeps what it had.
bool TextBuffer::Append(const char* bytes, size_t count) {
    constexpr size_t kLimit = 0x7fffffff;
    if (count > kLimit - size_) {
        return false;
    }
    const size_t needed = size_ + count;
    if (needed > capacity_) {
        size_t grown = capacity_ < 64 ? 64 : static_cast<size_t>(capacity_) * 2;
        if (grown < needed || grown > kLimit) {
            grown = needed;
        }
        char* moved = static_cast<char*>(realloc(bytes_, grown));
        if (moved == nullptr) {
            return false;
        }
        bytes_ = moved;
        capacity_ = static_cast<unsigned>(grown);
    }
    memcpy(bytes_ + size_, bytes, count);
    size_ = static_cast<unsigned>(needed);
    return true;
}

}  // namespace standin
