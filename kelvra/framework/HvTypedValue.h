// The typed values: small pooled HvObjects that each hold one value.
//
// They are the parameters of game messages and the values of script variables.
// Each class has a type id, a fixed little-endian byte form (Read/Write), one
// accessor that answers its value (every other accessor answers the neutral
// value of HvObject), and a memory pool of its own:
//
//   class      id  value / byte form                          pool, per block x blocks at start
//   HvBool      1  bool, 1 byte                                "HvBool"     16 x 1
//   HvChar      4  int8, 1 byte                                "HvChar"    128 x 2
//   HvUChar     5  uint8, 1 byte                               "HvUChar"    16 x 1
//   HvShort     6  int16, 2 bytes                              "HvShort"    16 x 1
//   HvUShort    7  uint16, 2 bytes                             "HvUShort"   64 x 1
//   HvInt       8  int32, 4 bytes                              "HvInt"      16 x 1
//   HvUInt      9  uint32, 4 bytes                             "HvUInt"     16 x 1
//   HvLong     10  int32, 4 bytes                              "HvLong"     16 x 1
//   HvULong    11  uint32, 4 bytes                             "HvULong"    16 x 1
//   HvFloat    12  float, 4 bytes                              "HvFloat"    16 x 1
//   HvFloat2   13  2 floats, 8 bytes                           "HvFloat2"   16 x 1
//   HvFloat3   14  3 floats (x, y, z), 12 bytes                "HvFloat3"   32 x 1
//   HvFloat4   15  4 floats in component order, 16 bytes       "HvFloat4"   16 x 1
//   HvDouble   16  double, 8 bytes                             "HvDouble"   16 x 1
//   HvStr      17  HvString, its stream form                   "HvStr"      32 x 1
//   HvInt64    18  int64: high 32 bits, then low 32 bits       "HvInt64"    16 x 1
//   HvVoidPtr  19  local pointer, no byte form                 "HvVoidPtr"  16 x 1
//   HvUIStr    55  HvWString, its stream form                  "HvUIStr"    16 x 1
//
// Rules:
// - Create() takes an object from the pool (growing it by one block when empty)
//   with one reference for the caller and the value as it was last left (zero,
//   or the empty string, for a fresh object); Create(v) also sets the value.
// - The last Release hands the object back to its pool (Delete) without touching
//   the value. Objects never leave their pool while the program runs.
// - Read on a short or damaged stream sets the stream's failbit and leaves the
//   value zero (or the empty string).
// - An HvVoidPtr never travels: HvClassUtils::ReadObject and the game-message
//   reader refuse its type id.
// Pools are built on first use, on the main thread.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "foundation/HvMemoryPool.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "foundation/HvWString.h"
#include "framework/HvObject.h"
#include "foundation/HvStreamIO.h"

// Pool, type id and value storage shared by every typed value.
template <class Self, class V, uint16_t Id>
class HvTypedValue : public HvObject {
public:
    static constexpr uint16_t kTypeId = Id;
    using ValueType = V;

    static Self* Create()
    {
        Self* v = Pool().Alloc();
        if (v) v->ResetRefCount();
        return v;
    }
    static Self* Create(const V& value)
    {
        Self* v = Create();
        if (v) v->value = value;
        return v;
    }
    // The creator HvClassUtils registers.
    static HvObject* CreateObject() { return Create(); }

    static HvMemoryPool<Self>& Pool()
    {
        static HvMemoryPool<Self> pool(Self::kPoolName, Self::kPerBlock, 1, Self::kInitialBlocks);
        return pool;
    }

    uint16_t GetTypeId() const override { return Id; }
    void Delete() override { Pool().Release(static_cast<Self*>(this)); }

    const V& Get() const { return value; }
    void Set(const V& v) { value = v; }

    V value{};
};

// A value written as its raw little-endian bytes.
template <class Self, class V, uint16_t Id>
class HvScalarValue : public HvTypedValue<Self, V, Id> {
public:
    void Read(std::istream& in) override { ReadLE(in, this->value); }
    void Write(std::ostream& out) const override { WriteLE(out, this->value); }
};

// N floats in component order.
template <class Self, int N, uint16_t Id>
class HvFloatsValue : public HvTypedValue<Self, float[N], Id> {
public:
    void Read(std::istream& in) override
    {
        float v[N] = {};
        bool ok = true;
        for (int i = 0; i < N && ok; ++i) ok = ReadLE(in, v[i]);
        for (int i = 0; i < N; ++i) this->value[i] = ok ? v[i] : 0.0f;
    }
    void Write(std::ostream& out) const override
    {
        for (int i = 0; i < N; ++i) WriteLE(out, this->value[i]);
    }
    void Set(const float (&v)[N])
    {
        for (int i = 0; i < N; ++i) this->value[i] = v[i];
    }
};

class HvBool : public HvScalarValue<HvBool, bool, 1> {
public:
    static constexpr const char* kPoolName = "HvBool";
    static constexpr int32_t kPerBlock = 16, kInitialBlocks = 1;
    bool AsBool() const override { return value; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
};

class HvChar : public HvScalarValue<HvChar, int8_t, 4> {
public:
    static constexpr const char* kPoolName = "HvChar";
    static constexpr int32_t kPerBlock = 128, kInitialBlocks = 2;
    int8_t AsChar() const override { return value; }
};

class HvUChar : public HvScalarValue<HvUChar, uint8_t, 5> {
public:
    static constexpr const char* kPoolName = "HvUChar";
    static constexpr int32_t kPerBlock = 16, kInitialBlocks = 1;
    uint8_t AsUChar() const override { return value; }
};

class HvShort : public HvScalarValue<HvShort, int16_t, 6> {
public:
    static constexpr const char* kPoolName = "HvShort";
    static constexpr int32_t kPerBlock = 16, kInitialBlocks = 1;
    int16_t AsShort() const override { return value; }
};

class HvUShort : public HvScalarValue<HvUShort, uint16_t, 7> {
public:
    static constexpr const char* kPoolName = "HvUShort";
    static constexpr int32_t kPerBlock = 64, kInitialBlocks = 1;
    uint16_t AsUShort() const override { return value; }
};

class HvInt : public HvScalarValue<HvInt, int32_t, 8> {
public:
    static constexpr const char* kPoolName = "HvInt";
    static constexpr int32_t kPerBlock = 16, kInitialBlocks = 1;
    int32_t AsInt() const override { return value; }
};

class HvUInt : public HvScalarValue<HvUInt, uint32_t, 9> {
public:
    static constexpr const char* kPoolName = "HvUInt";
    static constexpr int32_t kPerBlock = 16, kInitialBlocks = 1;
    uint32_t AsUInt() const override { return value; }
};

class HvLong : public HvScalarValue<HvLong, int32_t, 10> {
public:
    static constexpr const char* kPoolName = "HvLong";
    static constexpr int32_t kPerBlock = 16, kInitialBlocks = 1;
    int32_t AsLong() const override { return value; }
};

class HvULong : public HvScalarValue<HvULong, uint32_t, 11> {
public:
    static constexpr const char* kPoolName = "HvULong";
    static constexpr int32_t kPerBlock = 16, kInitialBlocks = 1;
    uint32_t AsULong() const override { return value; }
};

class HvFloat : public HvScalarValue<HvFloat, float, 12> {
public:
    static constexpr const char* kPoolName = "HvFloat";
    static constexpr int32_t kPerBlock = 16, kInitialBlocks = 1;
    float AsFloat() const override { return value; }
};

class HvFloat2 : public HvFloatsValue<HvFloat2, 2, 13> {
public:
    static constexpr const char* kPoolName = "HvFloat2";
    static constexpr int32_t kPerBlock = 16, kInitialBlocks = 1;
    const float* AsFloat2() const override { return value; }
};

class HvFloat3 : public HvFloatsValue<HvFloat3, 3, 14> {
public:
    static constexpr const char* kPoolName = "HvFloat3";
    static constexpr int32_t kPerBlock = 32, kInitialBlocks = 1;
    using HvFloatsValue::Set;
    static HvFloat3* Create() { return HvFloatsValue::Create(); }
    static HvFloat3* Create(const HvVector3& v);
    const float* AsFloat3() const override { return value; }
    void Set(const HvVector3& v);
    HvVector3 GetVector() const;
};

class HvFloat4 : public HvFloatsValue<HvFloat4, 4, 15> {
public:
    static constexpr const char* kPoolName = "HvFloat4";
    static constexpr int32_t kPerBlock = 16, kInitialBlocks = 1;
    const float* AsFloat4() const override { return value; }
};

class HvDouble : public HvScalarValue<HvDouble, double, 16> {
public:
    static constexpr const char* kPoolName = "HvDouble";
    static constexpr int32_t kPerBlock = 16, kInitialBlocks = 1;
    double AsDouble() const override { return value; }
};

class HvStr : public HvTypedValue<HvStr, HvString, 17> {
public:
    static constexpr const char* kPoolName = "HvStr";
    static constexpr int32_t kPerBlock = 32, kInitialBlocks = 1;
    static HvStr* Create() { return HvTypedValue::Create(); }
    static HvStr* Create(const HvString& text) { return HvTypedValue::Create(text); }
    static HvStr* Create(const char* text);
    // Copies the other's string.
    HvStr& operator=(const HvStr& other);
    const char* AsStr() const override { return value.CStr(); }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
};

class HvInt64 : public HvTypedValue<HvInt64, int64_t, 18> {
public:
    static constexpr const char* kPoolName = "HvInt64";
    static constexpr int32_t kPerBlock = 16, kInitialBlocks = 1;
    int64_t AsInt64() const override { return value; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
};

class HvVoidPtr : public HvTypedValue<HvVoidPtr, void*, 19> {
public:
    static constexpr const char* kPoolName = "HvVoidPtr";
    static constexpr int32_t kPerBlock = 16, kInitialBlocks = 1;
    void* AsVoidPtr() const override { return value; }
    // No byte form: a pointer means something on this machine only.
    void Read(std::istream&) override {}
    void Write(std::ostream&) const override {}
};

class HvUIStr : public HvTypedValue<HvUIStr, HvWString, 55> {
public:
    static constexpr const char* kPoolName = "HvUIStr";
    static constexpr int32_t kPerBlock = 16, kInitialBlocks = 1;
    static HvUIStr* Create() { return HvTypedValue::Create(); }
    static HvUIStr* Create(const HvWString& text) { return HvTypedValue::Create(text); }
    static HvUIStr* Create(const char16_t* text);
    // Copies (shares) the other's string.
    HvUIStr& operator=(const HvUIStr& other);
    const char16_t* AsUIStr() const override;
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
};
