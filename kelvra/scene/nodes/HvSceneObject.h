// HvSceneObject: the root of every scene node class: a name, a stream
// version, a reference count, a node type id and a serial id unique per run.
//
// Stream form (little-endian): the string "version" (capacity 8), the 32-bit
// version, the name, the 32-bit type id. An older form starts directly with
// the name and reads as version 0; a name that happens to be "version" in
// that form is taken as the marker, as it always was.
// Read is all-or-nothing: a short stream returns false and leaves the object
// as it was. Subclasses read their fields into temporaries the same way and
// commit only when the whole form was read.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvString.h"

class HvSceneObject {
public:
    HvSceneObject() : serialId(sNextSerialId++) {}
    HvSceneObject(const HvSceneObject& other)
        : name(other.name), version(other.version), typeId(other.typeId), serialId(sNextSerialId++)
    {
    }
    // Copies the name and the type id; version, owners and serial id stay.
    HvSceneObject& operator=(const HvSceneObject& other);
    virtual ~HvSceneObject() = default;

    virtual void SetVersion(int32_t newVersion) { version = newVersion; }
    virtual bool Read(std::istream& in);
    virtual bool Write(std::ostream& out) const;

    HvString name;
    int32_t version = 2;
    int32_t refCount = 0;
    int32_t typeId = 14;
    uint32_t serialId;

    static inline uint32_t sNextSerialId = 1;

protected:
    // The scene-object part alone, for subclasses that read their own fields
    // after it and commit both together.
    struct Header {
        HvString name;
        int32_t version = 0;
        int32_t typeId = 0;
    };
    static bool ReadHeader(std::istream& in, Header& out);
    void Commit(Header& header);
};
