// HvCommBuffer: the byte buffer every network message is written into before it
// is sent and read from when it arrives. Untyped writers put raw little-endian
// values one after another; readers also accept a typed payload (one type byte
// before each field), told by the packet header.
//
// Rules:
// - Never throws. A failed read latches mError, and every later read fails
//   until Rewind, Clear or SetData, so a reader checks the outcome once.
//   Reading an exhausted buffer fails without latching.
// - At most 65,535 bytes: a write that would go past that fails and leaves the
//   contents as they were (the capacity grows by doubling, at least 64 bytes,
//   but never past 65,535).
// - A typed buffer (filled by SetData with typed = 1) cannot be written.
// - A null reader destination fails after the field check without moving.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"

class HvCommBuffer {
public:
    static constexpr uint32_t kMinCapacity = 64;
    static constexpr uint32_t kMaxLength = 65535;

    // Field type codes of a typed payload.
    enum TypeCode : uint8_t {
        kBool = 0, kI8 = 1, kU8 = 2, kValue16 = 3, kU16 = 4, kValue32 = 5, kU32 = 6,
        kCounted = 7, kString = 8, kBytes = 9, kTwoOrThree = 10, kValue16b = 11,
    };

    HvCommBuffer();
    HvCommBuffer(const HvCommBuffer& other);
    HvCommBuffer& operator=(const HvCommBuffer& other);
    virtual ~HvCommBuffer();

    // Replaces the contents with a copy of the bytes; position and error reset.
    bool SetData(uint16_t length, const uint8_t* bytes, uint8_t typed);
    void Clear();
    void Rewind();

    bool IsValid() const { return mValid != 0; }
    uint16_t GetLength() const { return mLength; }
    const uint8_t* GetData() const { return mData; }
    uint8_t IsTyped() const { return mTyped; }
    uint8_t HasError() const { return mError; }
    uint16_t GetPosition() const { return mPosition; }
    uint32_t GetCapacity() const { return mCapacity; }

    bool WriteU8(uint8_t v);
    bool WriteU16(uint16_t v);
    bool WriteU32(uint32_t v);
    bool WriteString(const char* text);
    bool WriteString(const HvString& text) { return WriteString(text.GetBuffer()); }
    bool WriteBytes(const uint8_t* bytes, uint16_t length);

    bool CheckField(uint8_t type, uint16_t* sizeOut = nullptr);
    bool ReadBool(uint8_t* out);
    bool ReadBool(bool* out);
    bool ReadI8(int8_t* out);
    bool ReadU8(uint8_t* out);
    bool ReadU16(uint16_t* out);
    bool ReadU32(uint32_t* out);
    // Hands a new zero-terminated array (new[]) to the caller.
    bool ReadString(char** out);
    bool ReadString(HvString* out);
    bool ReadBytes(uint8_t* out, uint16_t outSize, uint16_t* lengthOut);

private:
    bool EnsureSpace(uint32_t n);
    bool Fail();
    void Append(const uint8_t* bytes, uint32_t n);

    uint8_t mValid = 0;
    uint8_t* mData = nullptr;
    uint16_t mLength = 0;
    uint32_t mCapacity = 0; // never above kMaxLength
    uint16_t mPosition = 0;
    uint8_t mError = 0;
    uint8_t mTyped = 0;
};
