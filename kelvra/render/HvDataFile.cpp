#include "render/HvDataFile.h"

#include <istream>
#include <ostream>

#include "foundation/HvStreamIO.h"

HvDataFile::~HvDataFile() = default;

void HvDataFile::Read(std::istream& in)
{
    float v = 0.0f;
    HvString text;
    if (!ReadLE(in, v) || !HvString::Read(in, text)) return;
    version = v;
    name.SetPath(text);
}

void HvDataFile::Write(std::ostream& out) const
{
    WriteLE(out, version);
    HvString::Write(out, name);
}
