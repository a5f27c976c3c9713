#include "scene/nodes/HvSceneObject.h"

#include <istream>
#include <ostream>
#include <utility>

#include "foundation/HvStreamIO.h"
#include "foundation/HvStringRead.h"

HvSceneObject& HvSceneObject::operator=(const HvSceneObject& other)
{
    if (this != &other) {
        name = other.name;
        typeId = other.typeId;
    }
    return *this;
}

bool HvSceneObject::ReadHeader(std::istream& in, Header& out)
{
    if (!HvString::Read(in, out.name)) return false;
    out.version = 0;
    if (out.name == "version") {
        // A fresh string, so that the marker's buffer does not become the
        // name's: the name takes its own stored capacity in Commit.
        HvString stored;
        if (!ReadLE(in, out.version) || !HvString::Read(in, stored)) return false;
        out.name = std::move(stored);
    }
    return ReadLE(in, out.typeId);
}

void HvSceneObject::Commit(Header& header)
{
    // The engine string's read rule: a larger buffer the name has is kept.
    HvTakeReadString(name, std::move(header.name));
    version = header.version;
    typeId = header.typeId;
}

bool HvSceneObject::Read(std::istream& in)
{
    Header header;
    if (!ReadHeader(in, header)) return false;
    Commit(header);
    return true;
}

bool HvSceneObject::Write(std::ostream& out) const
{
    HvString::Write(out, HvString("version"));
    WriteLE(out, version);
    HvString::Write(out, name);
    WriteLE(out, typeId);
    return static_cast<bool>(out);
}
