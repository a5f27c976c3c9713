#include "world/HvSimPortal.h"

#include <cstring>

void HvSimPortal::SetName(const HvString& text)
{
    name = text;
    const char* s = name.CStr();
    flagD = std::strchr(s, 'd') ? 1 : 0;
    flagW = !flagD && std::strchr(s, 'w') ? 1 : 0;
}

void HvSimPortal::AddCornersToBox(HvBoundingBox& box) const
{
    for (const HvVector3& c : corners) box.AddPoint(c);
}

void HvSimPortal::AddSideCell(const HvSimRoom* room, int32_t i, int32_t j, int32_t k)
{
    (room == roomA ? cellsA : cellsB).Append({i, j, k});
}

void HvSimPortal::AddController(HvSimController* object) { controllers.Append(object); }

void HvSimPortal::RemoveController(HvSimController* object)
{
    const int32_t n = controllers.Count();
    for (int32_t k = 0; k < n; ++k)
        if (controllers[k] == object) {
            for (int32_t m = k + 1; m < n; ++m) controllers[m - 1] = controllers[m];
            controllers.SetSize(n - 1);
            return;
        }
}
