// The AI manager's cover search: the world's cover points around a soldier.
#include "ai/OrlAIMgr.h"
#include "world/HvCoverPoint.h"
#include "world/HvSimLevel.h"
#include "world/HvSimScene.h"

bool OrlAIMgr::FindCoverPoint(const HvVector3& from, HvSimLevel* level, const HvVector3& threat,
                              HvSimLevel*& outLevel, const HvCoverPoint*& outSpot, float radius,
                              int32_t /*companyNumber*/, bool /*wrecksOnly*/)
{
    HvSimScene* scene = HvSimScene::Get();
    HvSimLevel* found = nullptr;
    const HvCoverPoint* spot = nullptr;
    if (!scene || !level || !HvSimScene::FindCoverExpanding(from, level, &threat, scene, found, spot, radius))
        return false;
    outLevel = found;
    outSpot = spot;
    return true;
}
