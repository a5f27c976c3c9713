// A read-only std::istream over bytes the caller keeps alive (a mapped view, a
// buffer). Seeking works in both directions within the range; reads past the end
// set eof/fail as on any stream. Data() lets a reader that knows the stream scan
// the bytes in place instead of copying them out.
#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>

namespace core {

class MemoryStreamBuf : public std::streambuf {
public:
    MemoryStreamBuf(const char* data, size_t size);
    void Reset(const char* data, size_t size);
    const char* Data() const { return eback(); }
    size_t Size() const { return size_t(egptr() - eback()); }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    std::streamsize showmanyc() override;
};

class MemoryInputStream : public std::istream {
public:
    MemoryInputStream(const void* data, size_t size);
    const MemoryStreamBuf& Buffer() const { return buf_; }
    // Makes the stream what a new one over these bytes would be: positioned at
    // the start, state, exception mask, format flags, width, precision, fill
    // and locale as constructed. Cheaper than building a stream (its locale
    // set-up) for each file a reader opens.
    void Reset(const void* data, size_t size);
    // Points the stream at nothing (its get area empty), leaving the rest of
    // its state for the Reset that readies it again: for a stream put aside.
    void Detach() { buf_.Reset(nullptr, 0); }

private:
    MemoryStreamBuf buf_;
};

} // namespace core
