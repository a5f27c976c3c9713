/*
 * Lets standard stream code read a block of memory in place. Nothing is copied, so the block must
 * outlive its use by the stream; Reset points the same stream at another block.
 */
#include "core/MemoryStream.h"

namespace core {

MemoryStreamBuf::MemoryStreamBuf(const char* data, size_t size) { Reset(data, size); }

void MemoryStreamBuf::Reset(const char* data, size_t size)
{
    char* begin = const_cast<char*>(data ? data : ""); // the get area is only read
    setg(begin, begin, begin + (data ? size : 0));
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                   std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
    off_type target = base + off;
    // The end itself is a valid position; anything outside the block fails and leaves the read
    // position alone.
    if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

std::streamsize MemoryStreamBuf::showmanyc()
{
    std::streamsize n = egptr() - gptr();
    // -1 says that no more characters will come, where 0 would mean unknown.
    return n > 0 ? n : -1;
}

MemoryInputStream::MemoryInputStream(const void* data, size_t size)
    : std::istream(nullptr), buf_(static_cast<const char*>(data), size)
{
    // The base class is built before buf_, so the buffer is attached here, which also clears the
    // error state left by the null one.
    rdbuf(&buf_);
}

void MemoryInputStream::Reset(const void* data, size_t size)
{
    buf_.Reset(static_cast<const char*>(data), size);
    exceptions(std::ios::goodbit);
    clear();
    flags(std::ios::skipws | std::ios::dec);
    width(0);
    precision(6);
    fill(widen(' '));
    tie(nullptr);
    if (const std::locale global; getloc() != global) imbue(global);
}

} // namespace core
