// HvSceneObject: the root of every scene node class: a name, a stream
// version, a reference count, a node type id and a serial id unique per run.
// Holds only what the character code needs so far.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"

class HvSceneObject {
public:
    HvSceneObject() : serialId(sNextSerialId++) {}
    HvSceneObject(const HvSceneObject& other)
        : name(other.name), version(other.version), typeId(other.typeId), serialId(sNextSerialId++)
    {
    }
    HvSceneObject& operator=(const HvSceneObject&) = delete;
    virtual ~HvSceneObject() = default;

    HvString name;
    int32_t version = 2;
    int32_t refCount = 0;
    int32_t typeId = 14;
    uint32_t serialId;

    static inline uint32_t sNextSerialId = 1;
};
