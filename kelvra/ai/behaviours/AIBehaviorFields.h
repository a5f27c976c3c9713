// The streamed fields of the behaviour classes, described once per class by a
// Fields(visitor) member that names them in stream order; one reader and one
// writer walk every class alike. A class's constructor values are the default
// member initialisers of its data struct, so the pooled classes' Reset gives
// a record back exactly as a new one.
//
// Field forms (little-endian): int32/uint32/float 4 bytes, bool and uint8 one
// byte, HvVector3 three floats, HvVector2 two floats, HvString its own stream
// form; AILevelAt a presence byte whose level is found again at the point
// raised by a height; AIReserved n floats written as 0 and skipped on reading;
// AIList a signed 32-bit count checked against the bytes left, then the items.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "ai/behaviours/AIBehavior.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvString.h"
#include "foundation/HvVector2.h"
#include "foundation/HvVector3.h"

class HvSimLevel;

// A level written as a presence byte and found again at a point on reading.
struct AILevelAt {
    HvSimLevel*& level;
    const HvVector3& point;
    float raise;
};

struct AIReserved {
    int32_t floats;
};

template <class E>
struct AIList {
    std::vector<E>& items;
    uint32_t itemBytes;
    int32_t maxItems;
};

// The scene's level at the point raised by `raise`, or null with the warning
// line in the debug log.
HvSimLevel* AIFindLevelForLocation(const HvVector3& point, float raise);

class AIFieldReader {
public:
    explicit AIFieldReader(std::istream& in) : in_(in) {}
    bool Ok() const { return ok_ && !in_.fail(); }

    void operator()(int32_t& v) { ok_ = ok_ && ReadLE(in_, v); }
    void operator()(uint32_t& v) { ok_ = ok_ && ReadLE(in_, v); }
    void operator()(float& v) { ok_ = ok_ && ReadLE(in_, v); }
    void operator()(uint8_t& v) { ok_ = ok_ && ReadLE(in_, v); }
    void operator()(bool& v)
    {
        uint8_t b = 0;
        ok_ = ok_ && ReadLE(in_, b);
        v = b != 0;
    }
    void operator()(HvVector3& v)
    {
        (*this)(v.x);
        (*this)(v.y);
        (*this)(v.z);
    }
    void operator()(HvVector2& v)
    {
        (*this)(v.x);
        (*this)(v.y);
    }
    void operator()(HvString& s) { ok_ = ok_ && HvString::Read(in_, s); }
    void operator()(AILevelAt l)
    {
        uint8_t present = 0;
        (*this)(present);
        l.level = ok_ && present ? AIFindLevelForLocation(l.point, l.raise) : nullptr;
    }
    void operator()(AIReserved r)
    {
        float ignored = 0.0f;
        for (int32_t i = 0; i < r.floats; ++i) (*this)(ignored);
    }
    template <class E>
    void operator()(AIList<E> list)
    {
        int32_t n = 0;
        (*this)(n);
        if (!ok_) return;
        if (n < 0 || n > list.maxItems || !HvStreamHolds(in_, uint64_t(n), list.itemBytes)) {
            ok_ = false;
            in_.setstate(std::ios::failbit);
            return;
        }
        list.items.clear();
        list.items.resize(size_t(n));
        for (E& e : list.items) {
            e.Fields(*this);
            if (!ok_) return;
        }
    }

private:
    std::istream& in_;
    bool ok_ = true;
};

class AIFieldWriter {
public:
    explicit AIFieldWriter(std::ostream& out) : out_(out) {}

    void operator()(int32_t v) { WriteLE(out_, v); }
    void operator()(uint32_t v) { WriteLE(out_, v); }
    void operator()(float v) { WriteLE(out_, v); }
    void operator()(uint8_t v) { WriteLE(out_, v); }
    void operator()(bool v) { WriteLE<uint8_t>(out_, v ? 1 : 0); }
    void operator()(const HvVector3& v)
    {
        WriteLE(out_, v.x);
        WriteLE(out_, v.y);
        WriteLE(out_, v.z);
    }
    void operator()(const HvVector2& v)
    {
        WriteLE(out_, v.x);
        WriteLE(out_, v.y);
    }
    void operator()(const HvString& s) { HvString::Write(out_, s); }
    void operator()(AILevelAt l) { WriteLE<uint8_t>(out_, l.level ? 1 : 0); }
    void operator()(AIReserved r)
    {
        for (int32_t i = 0; i < r.floats; ++i) WriteLE(out_, 0.0f);
    }
    template <class E>
    void operator()(AIList<E> list)
    {
        WriteLE<int32_t>(out_, int32_t(list.items.size()));
        for (E& e : list.items) e.Fields(*this);
    }

private:
    std::ostream& out_;
};

// The common frame of a behaviour class: class id, type index, activity, the
// field stream and, for pooled classes, Reset and Release through the pool.
template <class Derived, class Data, uint16_t Id, int32_t Type, int32_t Activity = 0>
class AIBehaviorOf : public AIBehavior, public Data {
public:
    static constexpr uint16_t kClassId = Id;
    static constexpr int32_t kTypeIndex = Type;
    static constexpr int32_t kActivity = Activity;

    AIBehaviorOf()
    {
        typeIndex = Type;
        activity = Activity;
    }

    uint16_t GetTypeId() const override { return Id; }
    bool ReadFields(std::istream& in) override
    {
        AIFieldReader r(in);
        static_cast<Data*>(this)->Fields(r);
        return r.Ok();
    }
    void WriteFields(std::ostream& out) const override
    {
        AIFieldWriter w(out);
        const_cast<Data*>(static_cast<const Data*>(this))->Fields(w);
    }
    void Reset() override
    {
        AIBehavior::Reset();
        static_cast<Data&>(*this) = Data{};
        typeIndex = Type;
        activity = Activity;
    }
};
