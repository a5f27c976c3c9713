// The AI manager's cover search: the cover points beside ground vehicles
// first, then the world's cover points around the soldier.
#include "ai/OrlAIMgr.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIVehicleController.h"
#include "world/HvCoverPoint.h"
#include "world/HvSimLevel.h"
#include "world/HvSimScene.h"

bool OrlAIMgr::FindCover(const HvVector3& from, HvSimLevel* level, const HvVector3* threat, HvSimLevel*& outLevel,
                         const HvCoverPoint*& outSpot, float radius, int32_t companyNumber, bool wrecksOnly) const
{
    // Vehicles count a little farther out than their spots: a spot lies
    // beside the vehicle, up to a vehicle's length from its centre.
    const float vehicleReach = (radius + 10.0f) * (radius + 10.0f);
    const float spotReach = radius * radius;
    for (const AICompanyController* company : companies_) {
        if (!company) continue;
        for (AIVehicleController* controller : company->vehicles) {
            if (!controller || !controller->IsGroundVehicle()) continue;
            auto* ground = static_cast<AIGroundVehicleController*>(controller);
            if (ground->coverStale) continue;
            IAIVehicle* vehicle = ground->FindVehicle();
            if (!vehicle || !(from.DistanceSquared(ground->position) < vehicleReach)) continue;
            // Intact vehicles shelter their own company only, wrecks anybody.
            const bool wreck = vehicle->IsDestroyed();
            if (wrecksOnly && !wreck) continue;
            if (!wreck && ground->companyNumber != companyNumber) continue;
            HvSimLevel* vehicleLevel = vehicle->GetLevel();
            for (int32_t i = 0; i < AIGroundVehicleController::kCoverPoints; ++i) {
                const HvCoverPoint* spot = ground->GetCoverPoint(i);
                if (!spot || spot->secondFlag == 1) continue;
                if (threat && !spot->InArc(*threat)) continue;
                if (!(from.DistanceSquared(spot->position) < spotReach)) continue;
                HvVector3 onLevel = spot->position;
                if (!HvSimLevel::PushPointClear(onLevel, vehicleLevel)) continue;
                outLevel = vehicleLevel;
                outSpot = spot;
                return true;
            }
        }
    }
    HvSimScene* scene = HvSimScene::Get();
    HvSimLevel* found = nullptr;
    const HvCoverPoint* spot = nullptr;
    if (!scene || !level || !HvSimScene::FindCoverExpanding(from, level, threat, scene, found, spot, radius))
        return false;
    outLevel = found;
    outSpot = spot;
    return true;
}
