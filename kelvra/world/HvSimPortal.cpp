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

void HvSimPortal::Link(const HvVector3 newCorners[4], const HvVector3& centre)
{
    referencePoint = centre;
    for (int i = 0; i < 4; ++i) corners[i] = newCorners[i];
    const HvVector3 u = corners[1] - corners[0], v = corners[2] - corners[0];
    HvVector3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    const float len = n.Length();
    if (len > 0.0f) n = n * (1.0f / len);
    plane = HvPlane(n.x, n.y, n.z, -(n.x * corners[0].x + n.y * corners[0].y + n.z * corners[0].z));
    SetName(name);
}
