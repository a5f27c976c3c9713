// HvDataFile: base of the engine's data-file objects: a streamable value with a
// version and a name that loads from and saves to a data-file finder index.
//
// Rules:
// - Version 1.0 and an empty name after construction; the flag byte is 0 and is
//   kept for the derived classes.
// - The binary form is the version (4-byte float, little-endian) and the name in
//   HvString stream form; GetStreamSize is its size (name capacity + 8). Read
//   sets the stream's failbit on a short stream and keeps what it had.
// - LoadFromFile, SaveToFile and Reset belong to each derived class.
#pragma once

#include <cstdint>

#include "foundation/HvFileName.h"
#include "framework/HvObject.h"

class HvDataFile : public HvObject {
public:
    HvDataFile() = default;
    ~HvDataFile() override;

    uint16_t GetTypeId() const override { return 0; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;

    virtual bool LoadFromFile(int32_t fileIndex) = 0;
    virtual bool SaveToFile(int32_t fileIndex) = 0;
    virtual void Reset() = 0;
    virtual uint32_t GetStreamSize() const { return name.Capacity() + 8; }

    uint8_t flag = 0;
    float version = 1.0f;
    HvFileName name;
};
