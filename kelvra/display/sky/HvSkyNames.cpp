/*
 * Splits a name into its bracketed fields and turns them into sky settings. Each reader calls
 * HvSkyNameFields first and picks fields by position, so one field too many or too few shifts or
 * rejects the rest. The sun and first cloud readers apply colours before they check the count,
 * while the lightning reader checks first and leaves a rejected name's colours unread. The
 * caller's colour is changed in place, so components without a field keep their earlier value.
 */
#include "display/sky/HvSkyNames.h"

#include "core/Text.h"
#include "display/sky/HvSky.h"

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

float Number(const std::string& field) { return float(core::ParseDouble(field)); }
float Component(const std::string& field) { return float(core::ParseInt(field)) / 255.0f; }

// Components 0 (red) to 2 (blue) of colour from fields first to first + 2,
// as far as they go.
void ReadColour(const std::vector<std::string>& fields, size_t first, HvColor& colour)
{
    float* targets[3] = {&colour.red, &colour.green, &colour.blue};
    for (size_t i = 0; i < 3 && first + i < fields.size(); ++i) *targets[i] = Component(fields[first + i]);
}

} // namespace

std::vector<std::string> HvSkyNameFields(std::string_view name)
{
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        const size_t open = name.find('[', at);
        if (open == std::string_view::npos) break;
        const size_t close = name.find(']', open + 1);
        if (close == std::string_view::npos) break;
        fields.emplace_back(name.substr(open + 1, close - open - 1));
        // The next search starts on the "]" itself, which cannot match "[". For "a[1]b[2" the
        // result is just "1", and "[[x]" gives the single field "[x".
        at = close;
    }
    return fields;
}

bool HvSkyReadSunName(std::string_view name, HvSkySunName& out, HvColor& colour)
{
    const std::vector<std::string> f = HvSkyNameFields(name);
    // The count is checked afterwards: "[2][a][b][255]" sets red to 1, then falls back to the
    // default size and textures and returns false.
    ReadColour(f, 3, colour);
    if (f.size() != 6) {
        out = HvSkySunName{};
        return false;
    }
    out.size = Number(f[0]);
    out.glowTexture = HvString(f[1].c_str());
    out.sunTexture = HvString(f[2].c_str());
    return true;
}

bool HvSkyReadCloudType1Name(std::string_view name, float& speedDegrees, HvColor& colour)
{
    const std::vector<std::string> f = HvSkyNameFields(name);
    ReadColour(f, 1, colour);
    if (f.size() != 1) {
        speedDegrees = HvSky::kDefaultCloudTurnDegrees;
        return false;
    }
    speedDegrees = Number(f[0]);
    return true;
}

void HvSkyReadCloudType2Name(std::string_view name, HvColor& colour)
{
    ReadColour(HvSkyNameFields(name), 0, colour);
}

bool HvSkyReadLightningName(std::string_view name, HvLightningDescriptor& out, const HvLightningDescriptor& fallback)
{
    const std::vector<std::string> f = HvSkyNameFields(name);
    if (f.size() != 7) {
        out = fallback;
        return false;
    }
    // Any number other than 1 becomes 0, so "[2]" reads as 0.
    out.spareFlag = core::ParseInt(f[0]) == 1 ? 1 : 0;
    out.spread = Number(f[1]) * kDegrees;
    out.flashScale = Number(f[2]);
    out.spareNumber = Number(f[3]);
    ReadColour(f, 4, out.colour);
    return true;
}
