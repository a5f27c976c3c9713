/*
 * Holds the typed-value code that the shared templates cannot supply: byte forms that need
 * conversion, and creation from or conversion to other types.
 */
#include "framework/HvTypedValue.h"

void HvBool::Read(std::istream& in)
{
    uint8_t b = 0;
    ReadLE(in, b);
    // Any non-zero byte counts as true, so a 2 read here is written back as 1.
    value = b != 0;
}

void HvBool::Write(std::ostream& out) const
{
    WriteLE<uint8_t>(out, value ? 1 : 0);
}

HvFloat3* HvFloat3::Create(const HvVector3& v)
{
    HvFloat3* f = Create();
    // A pooled object still carries its last value, so it is set before being handed out.
    if (f) f->Set(v);
    return f;
}

void HvFloat3::Set(const HvVector3& v)
{
    value[0] = v.x;
    value[1] = v.y;
    value[2] = v.z;
}

HvVector3 HvFloat3::GetVector() const
{
    return HvVector3(value[0], value[1], value[2]);
}

HvStr* HvStr::Create(const char* text)
{
    HvStr* s = Create();
    if (s) s->value = text;
    return s;
}

HvStr& HvStr::operator=(const HvStr& other)
{
    // Copies only the text; the reference count belongs to each object and must not follow the
    // value.
    if (this != &other) value = other.value;
    return *this;
}

void HvStr::Read(std::istream& in)
{
    if (!HvString::Read(in, value)) value.Clear();
}

void HvStr::Write(std::ostream& out) const
{
    HvString::Write(out, value);
}

void HvInt64::Read(std::istream& in)
{
    uint32_t high = 0, low = 0;
    if (!ReadLE(in, high) || !ReadLE(in, low)) {
        value = 0;
        return;
    }
    // The high word comes first, unlike a plain little-endian 64-bit value: words 1 then 2 give
    // 0x0000000100000002.
    value = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

void HvInt64::Write(std::ostream& out) const
{
    const auto bits = static_cast<uint64_t>(value);
    WriteLE(out, static_cast<uint32_t>(bits >> 32));
    WriteLE(out, static_cast<uint32_t>(bits));
}

HvUIStr* HvUIStr::Create(const char16_t* text)
{
    HvUIStr* s = Create();
    if (s) s->value = text;
    return s;
}

HvUIStr& HvUIStr::operator=(const HvUIStr& other)
{
    if (this != &other) value = other.value;
    return *this;
}

const char16_t* HvUIStr::AsUIStr() const
{
    const char16_t* text = value.GetBuffer();
    // A string without a buffer answers an empty literal, so callers get no null.
    return text ? text : u"";
}

void HvUIStr::Read(std::istream& in)
{
    if (!HvWString::Read(in, value)) value.Clear();
}

void HvUIStr::Write(std::ostream& out) const
{
    HvWString::Write(out, value);
}
