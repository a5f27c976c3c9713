#include "world/VaskObstacleMap.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/HvBoundingBox.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

void VaskObstacleMap::UpdateViewRect()
{
    const float hw = float(clientWidth) * zoom * 0.5f, hh = float(clientHeight) * zoom * 0.5f;
    viewMin = HvVector2(centre.x - hw, centre.y - hh);
    viewMax = HvVector2(centre.x + hw, centre.y + hh);
}

void VaskObstacleMap::SetClientSize(int32_t width, int32_t height)
{
    clientWidth = width <= 0 ? 1 : width;
    clientHeight = height <= 0 ? 1 : height;
    SetZoom(zoom);
}

void VaskObstacleMap::SetZoom(float z)
{
    const float largest = std::fmin(extentWidth / float(clientWidth), extentHeight / float(clientHeight));
    zoom = z > largest ? largest : z;
    if (!(zoom >= 0.01f)) zoom = 0.01f;
    inverseZoom = 1.0f / zoom;
    SetCentre(centre);
}

void VaskObstacleMap::FitAll()
{
    zoom = std::fmax(extentWidth / float(clientWidth), extentHeight / float(clientHeight)) * 1.01f;
    inverseZoom = 1.0f / zoom;
    centre = home;
    UpdateViewRect();
}

void VaskObstacleMap::ResetView()
{
    centre = home;
    SetZoom(0.2f);
}

void VaskObstacleMap::GetViewRect(HvVector2& min, HvVector2& max) const
{
    min = viewMin;
    max = viewMax;
}

void VaskObstacleMap::SetCentre(const HvVector3& p)
{
    centre = p;
    const float hvx = float(clientWidth) * zoom * 0.5f, hex = extentWidth * 0.5f;
    if (centre.x < hvx - hex + home.x)
        centre.x = hvx - hex + home.x;
    else if (centre.x > hex - hvx + home.x)
        centre.x = hex - hvx + home.x;
    const float hvy = float(clientHeight) * zoom * 0.5f, hey = extentHeight * 0.5f;
    if (centre.y < hvy - hey + home.y)
        centre.y = hvy - hey + home.y;
    else if (centre.y > hey - hvy + home.y)
        centre.y = hey - hvy + home.y;
    UpdateViewRect();
}

bool VaskObstacleMap::ScreenToWorld(const HvVector2& p, HvVector3& w) const
{
    if (!(p.x >= 0.0f && p.x < float(clientWidth) && p.y >= 0.0f && p.y < float(clientHeight))) return false;
    w.x = (p.x + 0.5f) * zoom + viewMin.x;
    w.y = (float(clientHeight) - p.y - 0.5f) * zoom + viewMin.y;
    return true;
}

void VaskObstacleMap::WorldToScreen(const HvVector3& w, HvVector2& p) const
{
    p.x = (w.x - viewMin.x) * inverseZoom;
    p.y = float(clientHeight) - (w.y - viewMin.y) * inverseZoom;
}

int32_t VaskObstacleMap::GetFloorCount() const { return scene_ ? scene_->levelMapValues.Count() : 0; }
int32_t VaskObstacleMap::GetRoomCount() const { return scene_ ? scene_->rooms.Count() : 0; }

int32_t VaskObstacleMap::GetRoomNumber(int32_t i) const
{
    if (!scene_ || i < 0 || i >= scene_->rooms.Count()) return -1;
    return int32_t(std::strtol(scene_->rooms[i]->GetName().CStr(), nullptr, 10));
}

bool VaskObstacleMap::GetRoomCentre(int32_t number, HvVector3& out, int32_t& floor) const
{
    if (!scene_) return false;
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(number));
    const HvSimRoom* room = scene_->FindRoomByName(HvString(text));
    if (!room) return false;
    out = HvVector3((room->box.min.x + room->box.max.x) * 0.5f, (room->box.min.y + room->box.max.y) * 0.5f,
                    (room->box.min.z + room->box.max.z) * 0.5f);
    const HvArray<float>& values = scene_->levelMapValues;
    if (values.Count() == 0) {
        floor = 0;
        return true;
    }
    auto roomHas = [&](float v) {
        for (const HvLevelMapEntry& e : room->entries)
            if (e.value == v) return true;
        return false;
    };
    if (floor >= 0 && floor < values.Count() && roomHas(values[floor])) return true;
    for (int32_t k = 0; k < values.Count(); ++k)
        if (roomHas(values[k])) {
            floor = k;
            return true;
        }
    floor = 0;
    return true;
}

void VaskObstacleMap::FitScene()
{
    if (!scene_) return;
    HvBoundingBox all;
    for (const HvSimRoom* r : scene_->rooms)
        for (const HvSimLevel* l : r->levels) {
            const HvBoundingBox& b = l->floorBox;
            // An unset box holds the huge sentinels; those corners are skipped.
            for (const HvVector3& c : {b.min, b.max})
                if (c.LengthSquared() < 1e12f) all.AddPoint(c);
        }
    if (!(all.min.x <= all.max.x)) return;
    home = HvVector3((all.min.x + all.max.x) * 0.5f, (all.min.y + all.max.y) * 0.5f, (all.min.z + all.max.z) * 0.5f);
    const float size = std::fmax(all.max.x - all.min.x, all.max.y - all.min.y) + 40.0f;
    extentWidth = extentHeight = std::fmax(400.0f, size);
}
