#include "data/HvDataFile.h"

#include <istream>
#include <ostream>
#include <utility>

#include "foundation/HvStreamIO.h"

HvDataFile::~HvDataFile() = default;

void HvDataFile::Read(std::istream& in)
{
    float v = 0.0f;
    HvString text;
    if (!ReadLE(in, v) || !HvString::Read(in, text)) return;
    version = v;
    // Taken whole: the buffer read (slack included) is the one written again.
    static_cast<HvString&>(name) = std::move(text);
}

void HvDataFile::Write(std::ostream& out) const
{
    WriteLE(out, version);
    HvString::Write(out, name);
}
