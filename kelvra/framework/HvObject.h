// HvObject: a reference-counted streamable value with typed accessors.
//
// Rules:
// - The count starts at 1: whoever creates an object holds one reference.
//   AddRef adds a holder, Release drops one and calls Delete at zero. Pooled
//   classes override Delete to go back to their pool; the default deletes.
// - The count lives in memory only and is 32 bits wide so it can never wrap;
//   AddRef asserts on overflow and Release on a count that is already zero.
// - Each typed value (HvTypedValue.h) answers its own accessor. Every other
//   accessor answers a neutral value: 0, false, a null pointer for AsVoidPtr,
//   the empty text for AsStr/AsUIStr and a pointer to zeros for AsFloat2/3/4,
//   so a parameter of the wrong type from a peer never yields garbage.
// - Read and Write do nothing here; GetTypeId stays abstract.
#pragma once

#include <cstdint>

#include "framework/HvStreamable.h"

class HvObject : public HvStreamable {
public:
    HvObject() = default;
    HvObject(const HvObject&) = delete;
    HvObject& operator=(const HvObject&) = delete;
    ~HvObject() override;

    void AddRef();
    // Drops one reference; at zero the object is gone (Delete).
    void Release();
    uint32_t GetRefCount() const { return refCount_; }

    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;

    virtual void* AsVoidPtr() const { return nullptr; }
    virtual bool AsBool() const { return false; }
    virtual int8_t AsChar() const { return 0; }
    virtual uint8_t AsUChar() const { return 0; }
    virtual int16_t AsShort() const { return 0; }
    virtual uint16_t AsUShort() const { return 0; }
    virtual int32_t AsInt() const { return 0; }
    virtual uint32_t AsUInt() const { return 0; }
    virtual int32_t AsLong() const { return 0; }
    virtual uint32_t AsULong() const { return 0; }
    virtual int64_t AsInt64() const { return 0; }
    virtual float AsFloat() const { return 0.0f; }
    virtual double AsDouble() const { return 0.0; }
    // Never null.
    virtual const char* AsStr() const { return ""; }
    // Never null.
    virtual const char16_t* AsUIStr() const { return u""; }
    // Never null: two, three or four floats.
    virtual const float* AsFloat2() const { return kZeros; }
    virtual const float* AsFloat3() const { return kZeros; }
    virtual const float* AsFloat4() const { return kZeros; }

    // Destroys the object or hands it back to its pool.
    virtual void Delete();

protected:
    // For pooled creators handing out a recycled object.
    void ResetRefCount() { refCount_ = 1; }

private:
    static constexpr float kZeros[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t refCount_ = 1;
};
