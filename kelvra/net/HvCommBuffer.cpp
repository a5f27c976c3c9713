/*
 * Keeps a message in one heap block with a 16-bit length, where writes append, and a separate
 * 16-bit read position. Writers reserve their whole size through EnsureSpace before Append, so a
 * write happens completely or not at all. Readers go through CheckField, which proves that the
 * field lies inside the contents before mData is touched. If the constructor, assignment or
 * SetData cannot allocate, the object becomes invalid; a later SetData or assignment can make it
 * valid again.
 */
#include "net/HvCommBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

HvCommBuffer::HvCommBuffer()
{
    mData = new (std::nothrow) uint8_t[kMinCapacity];
    if (mData) {
        mValid = 1;
        mCapacity = kMinCapacity;
    }
}

// The member initialisers first give an empty, invalid object, so the assignment has no old block
// to free and allocates its own.
HvCommBuffer::HvCommBuffer(const HvCommBuffer& other) { *this = other; }

HvCommBuffer& HvCommBuffer::operator=(const HvCommBuffer& other)
{
    if (this == &other) return *this;
    if (!other.mValid) {
        delete[] mData;
        mData = nullptr;
        mValid = 0;
        mCapacity = 0;
        mLength = mPosition = 0;
        return *this;
    }
    // A large enough block is reused. A new one is sized by the source's length, not its capacity:
    // a 10-byte message in a 256-byte block is copied into 64 bytes.
    if (!mValid || mCapacity < other.mLength) {
        const uint32_t size = std::max<uint32_t>(other.mLength, kMinCapacity);
        auto* data = new (std::nothrow) uint8_t[size];
        if (!data) {
            // The old contents are given up when allocation fails, so a caller learns of it only
            // through IsValid.
            delete[] mData;
            mData = nullptr;
            mValid = 0;
            mCapacity = 0;
            mLength = mPosition = 0;
            return *this;
        }
        delete[] mData;
        mData = data;
        mCapacity = size;
    }
    if (other.mLength) std::memcpy(mData, other.mData, other.mLength);
    mValid = 1;
    mLength = other.mLength;
    // The read state is copied as well: a copy of a half-read buffer continues at the same byte,
    // and a copy of a failed one still needs Rewind.
    mPosition = other.mPosition;
    mError = other.mError;
    mTyped = other.mTyped;
    return *this;
}

HvCommBuffer::~HvCommBuffer() { delete[] mData; }

bool HvCommBuffer::SetData(uint16_t length, const uint8_t* bytes, uint8_t typed)
{
    if (length && !bytes) return false;
    // The old block is freed before the new one is requested, so a failed allocation leaves the
    // buffer invalid and empty.
    if (!mValid || mCapacity < length) {
        delete[] mData;
        const uint32_t size = std::max<uint32_t>(length, kMinCapacity);
        mData = new (std::nothrow) uint8_t[size];
        if (!mData) {
            mValid = 0;
            mCapacity = 0;
            mLength = mPosition = 0;
            return false;
        }
        mCapacity = size;
    }
    // memmove permits the bytes to come from this same block, where the ranges can overlap.
    if (length) std::memmove(mData, bytes, length);
    mTyped = typed;
    mLength = length;
    mPosition = 0;
    mError = 0;
    mValid = 1;
    return true;
}

// Dropping the type flag makes a buffer that held a typed payload writable again. The block is
// kept for reuse.
void HvCommBuffer::Clear()
{
    if (!mValid) return;
    mLength = mPosition = 0;
    mError = mTyped = 0;
}

// Length and type flag stay, so the same payload can be read again from its start.
void HvCommBuffer::Rewind()
{
    mPosition = 0;
    mError = 0;
}

bool HvCommBuffer::EnsureSpace(uint32_t n)
{
    if (!mValid || mTyped) return false;
    // The length and every position are 16-bit: nothing may go past 65,535.
    if (mLength + n > kMaxLength) return false;
    if (mCapacity - mLength >= n) return true;
    // Capacity doubles unless the request is at least as large as the capacity. From 64 bytes, 10
    // more at length 60 give 128; 100 more at length 10 give 64 + 164 = 228. The upper limit
    // cannot make the block too small, because mLength + n was checked against it above.
    uint32_t g = n >= mCapacity ? mCapacity + n : mCapacity;
    if (g < kMinCapacity) g = kMinCapacity;
    const uint32_t size = std::min<uint32_t>(mCapacity + g, kMaxLength);
    auto* data = new (std::nothrow) uint8_t[size];
    if (!data) return false;
    if (mLength) std::memcpy(data, mData, mLength);
    delete[] mData;
    mData = data;
    mCapacity = size;
    return true;
}

// Checks nothing itself: EnsureSpace must have returned true for at least n bytes. The test on n
// keeps a null source, as from a null string, away from memcpy.
void HvCommBuffer::Append(const uint8_t* bytes, uint32_t n)
{
    if (n) std::memcpy(mData + mLength, bytes, n);
    mLength = static_cast<uint16_t>(mLength + n);
}

bool HvCommBuffer::WriteU8(uint8_t v)
{
    if (!EnsureSpace(1)) return false;
    Append(&v, 1);
    return true;
}

bool HvCommBuffer::WriteU16(uint16_t v)
{
    if (!EnsureSpace(2)) return false;
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Append(b, 2);
    return true;
}

// The lowest byte goes first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
bool HvCommBuffer::WriteU32(uint32_t v)
{
    if (!EnsureSpace(4)) return false;
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    Append(b, 4);
    return true;
}

bool HvCommBuffer::WriteString(const char* text)
{
    const size_t n = text ? std::strlen(text) : 0;
    // Tested before the cast to 16 bits, which would turn 65,536 into 0. A null text is written as
    // an empty string.
    if (n > kMaxLength) return false;
    return WriteBytes(reinterpret_cast<const uint8_t*>(text), static_cast<uint16_t>(n));
}

bool HvCommBuffer::WriteBytes(const uint8_t* bytes, uint16_t length)
{
    if (length && !bytes) return false;
    // Prefix and bytes are reserved together, so a refusal leaves no lone prefix behind. The
    // prefix counts towards the limit: an empty buffer takes at most 65,533 bytes.
    if (!EnsureSpace(2u + length)) return false;
    const uint8_t b[2] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    Append(b, 2);
    Append(bytes, length);
    return true;
}

bool HvCommBuffer::Fail()
{
    mError = 1;
    return false;
}

// Checks the field at the read position without consuming its value. In a typed payload it does
// consume the type byte, so it must run exactly once per field. A wrong type or a truncated field
// latches the error.
bool HvCommBuffer::CheckField(uint8_t type, uint16_t* sizeOut)
{
    if (!mValid || mPosition >= mLength) return false;
    if (mError) return false;
    if (mTyped) {
        const uint8_t found = mData[mPosition++];
        if (found != type) return Fail();
    }
    const uint32_t left = static_cast<uint32_t>(mLength - mPosition);
    auto u16At = [this](uint32_t p) { return static_cast<uint32_t>(mData[p] | (mData[p + 1] << 8)); };
    uint32_t s = 0;
    switch (type) {
    case kBool: case kI8: case kU8: s = 1; break;
    case kValue16: case kU16: case kValue16b: s = 2; break;
    case kValue32: case kU32: s = 4; break;
    case kCounted:
        if (left < 3) return Fail();
        s = u16At(mPosition) + 3;
        break;
    case kString: case kBytes:
        if (left < 2) return Fail();
        s = u16At(mPosition) + 2;
        break;
    case kTwoOrThree:
        if (left < 2) return Fail();
        // This field's length depends on its contents: two zero bytes are the whole field, and
        // anything else there means a third byte follows.
        s = (mData[mPosition] || mData[mPosition + 1]) ? 3 : 2;
        break;
    default: return Fail();
    }
    // The size includes any length prefix, so a string of 3 characters needs 5 bytes. It can reach
    // 65,538 and is therefore compared in 32 bits; once it passes, it fits the 16-bit result.
    if (left < s) return Fail();
    if (sizeOut) *sizeOut = static_cast<uint16_t>(s);
    return true;
}

bool HvCommBuffer::ReadBool(uint8_t* out)
{
    // CheckField stands before the null test so that a bad field latches the error even without a
    // destination. Any nonzero byte reads as 1.
    if (!CheckField(kBool) || !out) return false;
    *out = mData[mPosition++] ? 1 : 0;
    return true;
}

bool HvCommBuffer::ReadBool(bool* out)
{
    uint8_t v = 0;
    if (!out || !ReadBool(&v)) return false;
    *out = v != 0;
    return true;
}

bool HvCommBuffer::ReadI8(int8_t* out)
{
    if (!CheckField(kI8) || !out) return false;
    *out = static_cast<int8_t>(mData[mPosition++]);
    return true;
}

bool HvCommBuffer::ReadU8(uint8_t* out)
{
    if (!CheckField(kU8) || !out) return false;
    *out = mData[mPosition++];
    return true;
}

bool HvCommBuffer::ReadU16(uint16_t* out)
{
    if (!CheckField(kU16) || !out) return false;
    *out = static_cast<uint16_t>(mData[mPosition] | (mData[mPosition + 1] << 8));
    mPosition = static_cast<uint16_t>(mPosition + 2);
    return true;
}

bool HvCommBuffer::ReadU32(uint32_t* out)
{
    if (!CheckField(kU32) || !out) return false;
    const uint8_t* p = mData + mPosition;
    *out = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
    mPosition = static_cast<uint16_t>(mPosition + 4);
    return true;
}

bool HvCommBuffer::ReadString(char** out)
{
    if (!CheckField(kString) || !out) return false;
    const uint16_t n = static_cast<uint16_t>(mData[mPosition] | (mData[mPosition + 1] << 8));
    mPosition = static_cast<uint16_t>(mPosition + 2);
    // The extra byte holds the terminator, which is not on the wire. A failed allocation latches
    // the error, since the prefix has already been consumed.
    auto* text = new (std::nothrow) char[n + 1u];
    if (!text) return Fail();
    if (n) std::memcpy(text, mData + mPosition, n);
    text[n] = 0;
    mPosition = static_cast<uint16_t>(mPosition + n);
    *out = text;
    return true;
}

bool HvCommBuffer::ReadString(HvString* out)
{
    if (!out) {
        // Run only for its effect on the read state, matching what the char overload does with a
        // null destination.
        CheckField(kString);
        return false;
    }
    char* text = nullptr;
    if (!ReadString(&text)) return false;
    out->Assign(text);
    delete[] text;
    return true;
}

bool HvCommBuffer::ReadBytes(uint8_t* out, uint16_t outSize, uint16_t* lengthOut)
{
    if (!CheckField(kBytes) || !out) return false;
    const uint16_t n = static_cast<uint16_t>(mData[mPosition] | (mData[mPosition + 1] << 8));
    mPosition = static_cast<uint16_t>(mPosition + 2);
    // A destination that is too small gets nothing rather than a cut-off value, and lengthOut is
    // left unwritten.
    if (outSize < n) return Fail();
    if (n) std::memcpy(out, mData + mPosition, n);
    mPosition = static_cast<uint16_t>(mPosition + n);
    if (lengthOut) *lengthOut = n;
    return true;
}
