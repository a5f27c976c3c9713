/*
 * Streams the saved game header field by field and builds its description text; Write and Read
 * must keep the same field order, as nothing in the stream marks where one field ends and the next
 * begins.
 */
#include "multiplayer/OrlSaveGameHeader.h"

#include <istream>
#include <ostream>
#include <string>

#include "foundation/FormatTimeHMS.h"
#include "foundation/HvStreamIO.h"

void OrlSaveGameHeader::Write(std::ostream& out) const
{
    HvWString::Write(out, title);
    HvWString::Write(out, description);
    HvString::Write(out, missionFile);
    HvString::Write(out, gameTypeFile);
    HvString::Write(out, campaignFile);
    WriteLE(out, difficulty);
}

bool OrlSaveGameHeader::Read(std::istream& in)
{
    HvWString t, d;
    HvString mission, gameType, campaign;
    int32_t level = 0;
    // The reads run left to right and stop at the first failure, so the members below are assigned
    // only when all six values have arrived.
    if (!HvWString::Read(in, t) || !HvWString::Read(in, d) || !HvString::Read(in, mission) ||
        !HvString::Read(in, gameType) || !HvString::Read(in, campaign) || !ReadLE(in, level))
        return false;
    title = t;
    description = d;
    missionFile = HvFileName(mission.CStr());
    gameTypeFile = HvFileName(gameType.CStr());
    campaignFile = HvFileName(campaign.CStr());
    difficulty = level;
    return true;
}

HvWString OrlSaveGameHeader::Describe(const char* missionName, float elapsedSeconds)
{
    std::string name = missionName ? missionName : "";
    const size_t blank = name.find(' ');
    // "Harbor Dawn" has its blank at 6 and becomes "Harbor"; "Stormbreaker" has none and becomes
    // "Stormbreak". A null name gives an empty text before the dash.
    name = name.substr(0, blank != std::string::npos && blank <= 10 ? blank : 10);
    HvWString out(name.c_str());
    out += u" - ";
    const float whole = elapsedSeconds > 0.0f ? elapsedSeconds : 0.0f;
    // 4294967040 is the largest float below 2^32. Converting a float beyond the range of uint32_t
    // is undefined, so larger times are capped instead.
    out += FormatTimeHMS(whole < 4294967040.0f ? static_cast<uint32_t>(whole) : 0xFFFFFFFFu);
    return out;
}
