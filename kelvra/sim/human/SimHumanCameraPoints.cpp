// The soldier's eye point and the rooms of its aim and held-item points,
// found from the room it stands in along the line from the body.
#include <cmath>

#include "foundation/HvRay.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/IHumanSounds.h"
#include "sim/human/SimHuman.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"

HvSimRoom* SimHuman::FindRoomOfPoint(const HvVector3& point, float eyeHeight)
{
    HvVector3 base = currentState.position;
    if (IsDisabled()) base = base + centreOffset;
    base.z += eyeHeight;
    const HvVector3 d = point - base;
    if (std::fabs(d.x) <= 1e-6f && std::fabs(d.y) <= 1e-6f && std::fabs(d.z) <= 1e-6f) return room;
    if (!room) return nullptr;
    const float length = d.Length();
    if (!(length > 0.0f) || !std::isfinite(length)) return room;
    HvSimPortal* portal = nullptr;
    if (room->FindCrossedPortal(HvRay(base, d * (1.0f / length)), length, portal) && portal)
        return portal->OtherRoom(room);
    return room;
}

HvSimRoom* SimHuman::GetEyeRoom()
{
    const HvVector3 eye = motion ? motion->eyeOffset : HvVector3(0.0f, 0.0f, 0.0f);
    if (eye.x == 0.0f && eye.y == 0.0f) return room;
    return FindRoomOfPoint(WorldEyePoint(), eye.z);
}

HvVector3 SimHuman::WorldEyePoint()
{
    const HvVector3 eye = motion ? motion->eyeOffset : HvVector3(0.0f, 0.0f, 0.0f);
    if (BoundsDirty()) UpdateWorldBounds();
    HvVector3 turned;
    bodyRotation.RotateVector(turned, eye);
    return currentState.position + turned;
}

void SimHuman::UpdateCameraPoints()
{
    const HvVector3 eye = motion ? motion->eyeOffset : HvVector3(0.0f, 0.0f, 0.0f);
    headPoint = WorldEyePoint();
    viewRoom = FindRoomOfPoint(*GetAimPoint(), eye.z);
    HvVector3 itemPoint;
    GetItemPointA(&itemPoint, currentState.itemIndex);
    cameraRoom = FindRoomOfPoint(itemPoint, eye.z);
    IHumanSounds* sounds = IHumanSounds::Installed();
    if (soundHandles[0] && sounds && sounds->IsPlaying(soundHandles[0])) MoveFiringSound(itemPoint);
}

void SimHuman::MoveFiringSound(const HvVector3& itemPoint)
{
    // A playing sound object placed again moves there and goes on playing;
    // the sound manager finds the point's room (0xFFFF).
    if (IHumanSounds* sounds = IHumanSounds::Installed()) sounds->StartAt(soundHandles[0], itemPoint, 0xFFFF);
}
