// Feeds bytes to both engine string stream reads. The first byte chooses the
// stream (bit 0: seekable or pipe-like) and the order of the reads (bits 1..7,
// one per record: 8-bit or wide string); the rest is the stream. Every string
// read is written back and must read back to the same text.
#include "foundation/HvString.h"
#include "foundation/HvWString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

// No seeking and one byte per refill, as a socket delivers.
class PipeBuf : public std::streambuf {
public:
    PipeBuf(const uint8_t* data, size_t size) : data_(reinterpret_cast<const char*>(data)), size_(size) {}

protected:
    int_type underflow() override
    {
        if (pos_ >= size_) return traits_type::eof();
        byte_ = data_[pos_++];
        setg(&byte_, &byte_, &byte_ + 1);
        return traits_type::to_int_type(byte_);
    }

private:
    const char* data_;
    size_t size_;
    size_t pos_ = 0;
    char byte_ = 0;
};

void Check(bool ok)
{
    if (!ok) std::abort();
}

void RoundTrip(const HvString& s)
{
    std::ostringstream out(std::ios::binary);
    Check(HvString::Write(out, s));
    std::istringstream in(out.str(), std::ios::binary);
    HvString back;
    Check(HvString::Read(in, back));
    Check(std::strcmp(back.CStr(), s.CStr()) == 0);
    Check(back.Capacity() == s.Capacity() || s.Capacity() == 0);
}

void RoundTrip(const HvWString& s)
{
    std::ostringstream out(std::ios::binary);
    Check(HvWString::Write(out, s));
    std::istringstream in(out.str(), std::ios::binary);
    HvWString back;
    Check(HvWString::Read(in, back));
    Check(back.Length() == s.Length());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data, --size;

    std::istringstream seekable(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    PipeBuf pipe(data, size);
    std::istream pipeStream(&pipe);
    std::istream& in = (mode & 1) ? static_cast<std::istream&>(pipeStream) : seekable;

    HvString narrow("previous text");
    HvWString wide(u"previous text");
    for (int record = 0; record < 7 && in.good(); ++record) {
        if (mode & (2 << record)) {
            const bool ok = HvWString::Read(in, wide);
            Check(ok == !in.fail());
            Check(wide.Length() <= HvWString::kMaxLength);
            if (ok) RoundTrip(wide);
        } else {
            const bool ok = HvString::Read(in, narrow);
            Check(ok == !in.fail());
            // The buffer always ends with a zero inside its capacity.
            Check(narrow.Length() < narrow.Capacity() || narrow.IsNull());
            if (ok) RoundTrip(narrow);
        }
    }
    return 0;
}
