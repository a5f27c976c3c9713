#include "multiplayer/OrlNetMessages.h"

#include <algorithm>
#include <cmath>

#include "foundation/HvFileException.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "net/HvPackedValues.h"
#include "sim/IOrlObjectMgr.h"

namespace {

// The wire form of one parameter.
enum class Wire : uint8_t {
    Packed,      // packed 32-bit object id -> HvLong
    Long4,       // 4 bytes -> HvLong
    ULong4,      // 4 bytes -> HvULong
    Int4,        // 4 bytes -> HvInt
    Char1,       // 1 byte -> HvChar
    UChar1,      // 1 byte -> HvUChar
    UShort2,     // 2 bytes -> HvUShort
    Short2,      // 2 bytes -> HvShort
    Float4,      // 4 bytes -> HvFloat
    Vec64,       // position at 1/64 -> HvFloat3
    Vec512,      // vector at 1/512 -> HvFloat3
    UnitDir,     // two floats -> HvFloat3
    AngleFull,   // one byte, 0 to 2 pi -> HvFloat
    AngleHalf,   // one byte, 0 to pi -> HvFloat
    AngleSigned, // one byte, -pi/2 to pi/2 -> HvFloat
    NotSent,     // the alternate-send flag: nothing on the wire -> HvBool false
};

struct Layout {
    uint16_t netId;
    uint16_t gameMessageId;
    bool timeStamp;
    std::initializer_list<Wire> fields;
};

using W = Wire;
// 408 and 362 have parts that depend on the values; their fixed parts are here
// and the rest is written out below.
const Layout kLayouts[] = {
    {3012, 327, true,
     {W::Packed, W::NotSent, W::Vec64, W::Vec512, W::AngleFull, W::AngleSigned, W::UShort2, W::UChar1, W::Char1,
      W::AngleHalf, W::UShort2, W::UChar1}},
    {3013, 332, true,
     {W::Packed, W::NotSent, W::Short2, W::Short2, W::Short2, W::Short2, W::Short2, W::Short2, W::UChar1, W::UChar1,
      W::UChar1, W::UChar1, W::Short2, W::Short2, W::Short2, W::Char1}},
    {3014, 386, false, {W::Packed, W::Char1, W::UnitDir}},
    {3015, 414, false, {W::Long4}},
    {3016, 415, false, {W::Long4}},
    {3017, 416, false, {W::Packed, W::Char1, W::Vec64, W::UnitDir, W::Float4}},
    {3018, 408, false, {W::Long4, W::Char1, W::UnitDir, W::Long4, W::ULong4}},
    {3019, 407, false, {W::Long4, W::Char1, W::Vec64, W::UnitDir, W::Vec64, W::UnitDir, W::UShort2}},
    {3020, 409, false, {W::Long4, W::Char1, W::UnitDir}},
    {3021, 411, false, {W::Long4, W::UChar1, W::UChar1, W::Vec64, W::UnitDir, W::Int4}},
    {3022, 410, false, {W::Vec64, W::UnitDir, W::UShort2}},
    {3023, 362, true, {}},
};

const Layout* FindLayout(uint16_t netId)
{
    for (const Layout& l : kLayouts)
        if (l.netId == netId) return &l;
    return nullptr;
}

// The type id of SimHuman: an event on a human carries no place.
constexpr uint16_t kSimHumanType = 57;
// A bulk message may carry values of any type code the class utilities can
// make, as many as its payload holds (the rebuilt message's parameters start
// at index 0). Refused: a code with no creator, the pointer value (it has no
// stream form; the generic form refuses it too), a count above the payload's
// bytes left (a few value kinds have empty forms, and such a count would make
// values until memory ran out), and bulk values nested inside bulk values
// past a few levels, which only a forged payload builds and which would
// otherwise recurse once per dozen bytes.
constexpr int32_t kMaxBulkNesting = 4;
thread_local int32_t g_bulkDepth = 0;

struct BulkDepth {
    BulkDepth() { ++g_bulkDepth; }
    ~BulkDepth() { --g_bulkDepth; }
    BulkDepth(const BulkDepth&) = delete;
    BulkDepth& operator=(const BulkDepth&) = delete;
};

const HvObject* Param(const HvGameMessage& m, int32_t n)
{
    return m.GetParam(n);
}

HvVector3 Vector(const HvGameMessage& m, int32_t n)
{
    const HvObject* p = Param(m, n);
    const float* v = p ? p->AsFloat3() : nullptr;
    return v ? HvVector3(v[0], v[1], v[2]) : HvVector3();
}

// Truncates toward zero through a 64-bit integer and keeps the low 16 bits:
// an out-of-range product wraps instead of an undefined conversion.
int16_t Quantise(float value, float scale)
{
    const double product = static_cast<double>(value * scale);
    if (!(product > -9.0e18 && product < 9.0e18)) return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(product) & 0xFFFF));
}

void WriteField(std::ostream& out, const HvGameMessage& m, int32_t n, Wire w)
{
    const HvObject* p = Param(m, n);
    switch (w) {
    case W::Packed: WritePackedUInt32(out, m.GetParamU32(n)); break;
    case W::Long4:
    case W::ULong4:
    case W::Int4: WriteLE(out, m.GetParamU32(n)); break;
    case W::Char1: WriteLE(out, p ? p->AsChar() : int8_t{0}); break;
    case W::UChar1: WriteLE(out, p ? p->AsUChar() : uint8_t{0}); break;
    case W::UShort2: WriteLE(out, p ? p->AsUShort() : uint16_t{0}); break;
    case W::Short2: WriteLE(out, p ? p->AsShort() : int16_t{0}); break;
    case W::Float4: WriteLE(out, p ? p->AsFloat() : 0.0f); break;
    case W::Vec64: OrlNetMessages::WriteVectorParam(out, m, n, 64.0f); break;
    case W::Vec512: OrlNetMessages::WriteVectorParam(out, m, n, 512.0f); break;
    case W::UnitDir: {
        const HvCompressedUnitVector c = CompressUnitVector(Vector(m, n));
        WriteLE(out, c.a);
        WriteLE(out, c.b);
        break;
    }
    case W::AngleFull: HvAngleFull::WriteAngleParam(out, m, n); break;
    case W::AngleHalf: HvAngleHalf::WriteAngleParam(out, m, n); break;
    case W::AngleSigned: HvAngleSigned::WriteAngleParam(out, m, n); break;
    case W::NotSent: break;
    }
}

template <class Value, class Raw>
bool ReadRaw(std::istream& in, HvGameMessage& m)
{
    Raw v{};
    if (!ReadLE(in, v)) return false;
    m.AddParam(Value::Create(v));
    return true;
}

bool ReadField(std::istream& in, HvGameMessage& m, Wire w)
{
    switch (w) {
    case W::Packed: {
        const uint32_t v = ReadPackedUInt32(in);
        if (!in) return false;
        m.AddParam(HvLong::Create(static_cast<int32_t>(v)));
        return true;
    }
    case W::Long4: return ReadRaw<HvLong, int32_t>(in, m);
    case W::ULong4: return ReadRaw<HvULong, uint32_t>(in, m);
    case W::Int4: return ReadRaw<HvInt, int32_t>(in, m);
    case W::Char1: return ReadRaw<HvChar, int8_t>(in, m);
    case W::UChar1: return ReadRaw<HvUChar, uint8_t>(in, m);
    case W::UShort2: return ReadRaw<HvUShort, uint16_t>(in, m);
    case W::Short2: return ReadRaw<HvShort, int16_t>(in, m);
    case W::Float4: return ReadRaw<HvFloat, float>(in, m);
    case W::Vec64: return OrlNetMessages::ReadVectorParam(in, m, 64.0f);
    case W::Vec512: return OrlNetMessages::ReadVectorParam(in, m, 512.0f);
    case W::UnitDir: {
        HvCompressedUnitVector c;
        if (!ReadLE(in, c.a) || !ReadLE(in, c.b)) return false;
        m.AddParam(HvFloat3::Create(ExpandUnitVector(c)));
        return true;
    }
    case W::AngleFull: return HvAngleFull::ReadAngleParam(in, m);
    case W::AngleHalf: return HvAngleHalf::ReadAngleParam(in, m);
    case W::AngleSigned: return HvAngleSigned::ReadAngleParam(in, m);
    case W::NotSent: m.AddParam(HvBool::Create(false)); return true;
    }
    return false;
}

// 408's place flag: 0 exactly when the object of P3 is a simulated human.
uint8_t PlaceFlag(const HvGameMessage& m)
{
    const IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
    const uint16_t type = objects ? objects->GetObjectType(static_cast<int32_t>(m.GetParamU32(3))) : 0;
    return type == kSimHumanType ? 0 : 1;
}

void WriteBulk(std::ostream& out, const HvGameMessage& m)
{
    const HvObject* id = Param(m, 0);
    const HvObject* type = Param(m, 1);
    WriteLE(out, id ? id->AsUShort() : uint16_t{0});
    WriteLE(out, type ? type->AsUShort() : uint16_t{0});
    m.WriteTimeStamp(out);
    const int32_t n = m.GetParamCount() - 2;
    WriteLE(out, n > 0 ? n : 0);
    for (int32_t i = 2; i < m.GetParamCount(); ++i) m.WriteParam(i, out);
}

HvGameMessage* ReadBulk(std::istream& in)
{
    const BulkDepth depth;
    if (g_bulkDepth > kMaxBulkNesting) return nullptr;
    uint16_t id = 0, type = 0;
    int32_t n = 0;
    if (!ReadLE(in, id) || !ReadLE(in, type)) return nullptr;
    HvGameMessage* m = HvGameMessage::Create(id);
    if (!m) return nullptr;
    // A count of 0 or less gives no values.
    if (!m->ReadTimeStamp(in) || !ReadLE(in, n) || n > std::max<std::streamsize>(in.rdbuf()->in_avail(), 0) ||
        (n > 0 && type == HvVoidPtr::kTypeId)) {
        m->Release();
        return nullptr;
    }
    HvClassUtils* classes = HvClassUtils::Existing();
    for (int32_t i = 0; i < n; ++i) {
        HvObject* value = classes ? classes->Create(type) : nullptr;
        bool ok = value != nullptr;
        if (ok) {
            try {
                value->Read(in);
            } catch (const HvFileException&) {
                ok = false;
            }
        }
        ok = ok && static_cast<bool>(in);
        if (!ok) {
            if (value) value->Release();
            m->Release();
            return nullptr;
        }
        m->AddParam(value);
    }
    return m;
}

} // namespace

namespace OrlNetMessages {

int16_t QuantiseCoordinate(float value, float scale) { return Quantise(value, scale); }

void WriteVectorParam(std::ostream& out, const HvGameMessage& m, int32_t n, float scale)
{
    const HvVector3 v = Vector(m, n);
    WriteLE(out, Quantise(v.x, scale));
    WriteLE(out, Quantise(v.y, scale));
    WriteLE(out, Quantise(v.z, scale));
}

bool ReadVectorParam(std::istream& in, HvGameMessage& m, float scale)
{
    int16_t x = 0, y = 0, z = 0;
    if (!ReadLE(in, x) || !ReadLE(in, y) || !ReadLE(in, z)) return false;
    m.AddParam(HvFloat3::Create(HvVector3(x / scale, y / scale, z / scale)));
    return true;
}

const Identity* Table(int32_t& count)
{
    static const Identity kTable[] = {
        {327, 63, 3012, &OrlNetMessage327::CreateObject, &OrlNetMessage327::Create},
        {332, 69, 3013, &OrlNetMessage332::CreateObject, &OrlNetMessage332::Create},
        {386, 96, 3014, &OrlNetMessage386::CreateObject, &OrlNetMessage386::Create},
        {362, 140, 3023, &OrlNetMessage362::CreateObject, &OrlNetMessage362::Create},
        {414, 97, 3015, &OrlNetMessage414::CreateObject, &OrlNetMessage414::Create},
        {415, 98, 3016, &OrlNetMessage415::CreateObject, &OrlNetMessage415::Create},
        {416, 99, 3017, &OrlNetMessage416::CreateObject, &OrlNetMessage416::Create},
        {408, 100, 3018, &OrlNetMessage408::CreateObject, &OrlNetMessage408::Create},
        {407, 101, 3019, &OrlNetMessage407::CreateObject, &OrlNetMessage407::Create},
        {409, 102, 3020, &OrlNetMessage409::CreateObject, &OrlNetMessage409::Create},
        {411, 103, 3021, &OrlNetMessage411::CreateObject, &OrlNetMessage411::Create},
        {410, 104, 3022, &OrlNetMessage410::CreateObject, &OrlNetMessage410::Create},
    };
    count = static_cast<int32_t>(sizeof kTable / sizeof kTable[0]);
    return kTable;
}

} // namespace OrlNetMessages

uint16_t OrlNetMessage::GameMessageIdOf(uint16_t netId)
{
    const Layout* l = FindLayout(netId);
    return l ? l->gameMessageId : 0;
}

void OrlNetMessage::SetGameMessage(HvGameMessage* message)
{
    HvNetGameMessage::SetGameMessage(message);
    mAlternate = 0;
    if (message && (mId == 3012 || mId == 3013)) {
        const HvObject* flag = message->GetParam(1);
        mAlternate = flag && flag->AsBool() ? 1 : 0;
    }
}

void OrlNetMessage::WritePayload(std::ostream& out) const
{
    const Layout* l = FindLayout(mId);
    if (!l || !mGameMessage) return;
    const HvGameMessage& m = *mGameMessage;
    if (l->gameMessageId == 362) {
        WriteBulk(out, m);
        return;
    }
    if (l->timeStamp) m.WriteTimeStamp(out);
    int32_t n = 0;
    for (Wire w : l->fields) WriteField(out, m, n++, w);
    if (l->gameMessageId == 408) {
        const uint8_t place = PlaceFlag(m);
        WriteLE(out, place);
        if (place) {
            WriteField(out, m, 5, W::Vec64);
            WriteField(out, m, 6, W::UnitDir);
        }
    }
}

bool OrlNetMessage::ReadPayload(std::istream& in)
{
    const Layout* l = FindLayout(mId);
    if (!l) return false;
    HvGameMessage* m = nullptr;
    if (l->gameMessageId == 362) {
        m = ReadBulk(in);
        if (!m) return false;
    } else {
        m = HvGameMessage::Create(l->gameMessageId);
        if (!m) return false;
        bool ok = !l->timeStamp || m->ReadTimeStamp(in);
        for (Wire w : l->fields) ok = ok && ReadField(in, *m, w);
        if (ok && l->gameMessageId == 408) {
            uint8_t place = 0;
            ok = ReadLE(in, place);
            if (ok && place) ok = ReadField(in, *m, W::Vec64) && ReadField(in, *m, W::UnitDir);
        }
        if (!ok) {
            m->Release();
            return false;
        }
    }
    SetGameMessage(m);
    m->Release();
    return true;
}

void OrlNetMessage::Read(std::istream& in)
{
    if (!ReadPayload(in)) in.setstate(std::ios::failbit);
}
