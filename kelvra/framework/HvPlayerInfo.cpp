/*
 * Streams a player's index and name in one field order for both directions, and resets or copies
 * the pair.
 */
#include "framework/HvPlayerInfo.h"

#include <ostream>

#include "foundation/HvStreamIO.h"
#include "foundation/HvStringRead.h"

void HvPlayerInfo::Read(std::istream& in)
{
    int8_t id = -1;
    HvString name;
    // Both parts go into locals first, so a stream that ends inside the name leaves the old index
    // and name in place.
    if (!ReadLE(in, id) || !HvString::Read(in, name)) return;
    systemID = id;
    // A length of 0 keeps the buffer with an empty text, as reading into it would.
    HvTakeReadString(username, std::move(name));
}

void HvPlayerInfo::Write(std::ostream& out) const
{
    WriteLE(out, systemID);
    HvString::Write(out, username);
}

void HvPlayerInfo::Dump(std::ostream& out) const
{
    out << "[ HvPlayerInfo: " << " username: " << username.CStr() << " systemID: " << int(systemID) << " ]";
}

void HvPlayerInfo::Reset()
{
    systemID = -1;
    username = kUnnamedPlayer;
}

void HvPlayerInfo::Assign(const HvPlayerInfo& other)
{
    systemID = other.systemID;
    username = other.username;
}
