/*
 * Cuts a prop's sound string at its colons and converts the pieces, writing to the result only
 * once all four have been found.
 */
#include "sim/props/PropSound.h"

#include <string_view>

#include "core/Text.h"
#include "foundation/HvLog.h"

namespace {

// Gives an empty text for a string without a buffer, because a string_view cannot be built from
// null.
const char* Text(const HvString& s) { return s.GetBuffer() ? s.GetBuffer() : ""; }

} // namespace

bool PropSound::IsAudible() const { return wave != "none"; }

bool ParsePropSound(const HvString& value, PropSound& out)
{
    // The four fields, cut at the colons from left to right.
    HvString fields[4];
    // For "7:a.wav:1:0.5:" the fields start at 0, 2, 8 and 10.
    uint32_t start = 0;
    for (HvString& field : fields) {
        uint32_t colon = 0;
        if (!value.FindChar(start, ':', colon)) {
            HvLog::Line("SimDynamic: Couldn't decode sound string [", Text(value), "]");
            return false;
        }
        field = value.Mid(start, colon - start);
        start = colon + 1;
    }
    (void)core::ParseInt(std::string_view(Text(fields[0]))); // read, not kept
    out.wave = fields[1];
    out.loop = fields[2] == "1";
    out.delay = static_cast<float>(core::ParseDouble(std::string_view(Text(fields[3]))));
    return true;
}
