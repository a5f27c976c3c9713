// HvDataFile: base of the engine's data-file objects: a streamable value with a
// loaded flag, a format version and a name, that loads from and saves to a
// data-file finder index.
//
// Rules:
// - Not loaded, version 1.0 and an empty name after construction; each kind's
//   constructor sets its own current version.
// - The name is the file name under which the owner found and filed the record;
//   the owner sets it, the file's content never does.
// - The binary form is the version (4-byte float, little-endian) and the name in
//   HvString stream form (u32 capacity, then the whole buffer, slack included);
//   GetStreamSize is its size (name capacity + 8). Read sets the stream's failbit
//   on a short stream and keeps what it had. Kinds append their own fields.
// - LoadFromFile, SaveToFile and Reset belong to each derived class; a record
//   never opens a path itself, it works on a finder index.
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
    // The record's name (the file name it was filed under).
    virtual const HvFileName& GetFileName() const { return name; }

    uint8_t loaded = 0;
    float version = 1.0f;
    HvFileName name;
};
