#include "data/HvDataFile.h"

#include <istream>
#include <ostream>
#include <utility>

#include "foundation/HvStreamIO.h"
#include "foundation/HvStringRead.h"

HvDataFile::~HvDataFile() = default;

void HvDataFile::Read(std::istream& in)
{
    float v = 0.0f;
    HvString text;
    if (!ReadLE(in, v) || !HvString::Read(in, text)) return;
    version = v;
    // As the engine string reads: a larger buffer the name already has is
    // kept, so the stream size and the bytes written again follow it.
    HvTakeReadString(name, std::move(text));
}

void HvDataFile::Write(std::ostream& out) const
{
    WriteLE(out, version);
    HvString::Write(out, name);
}
