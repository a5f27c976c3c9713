// SimHuman's network smoothing: a remote copy measures how often its states
// arrive and steers toward where the next one will find it, or snaps.
#include <cmath>

#include "scene/HvSimShape.h"
#include "sim/human/HumanMotionShared.h"
#include "sim/human/SimHuman.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;
// The height above a point from which the level under it is looked up.
constexpr float kLookupHeight = 1.75f;
constexpr float kOneFifteenth = 1.0f / 15.0f;

HvSimLevel* LevelUnder(const HvVector3& p)
{
    HvSimScene* scene = HvSimScene::Get();
    return scene ? scene->FindLevelAtPoint(HvVector3(p.x, p.y, p.z + kLookupHeight)) : nullptr;
}

} // namespace

void SimHuman::NoteStateReceived(float t)
{
    // Construction leaves the times unset; the first arrival stands for all
    // sixteen, so the first intervals measure from it rather than from
    // whatever the memory held.
    if (!receiveTimesSet) {
        for (float& r : receiveTimes) r = t;
        receiveTimesSet = 1;
    }
    for (int32_t i = 15; i > 0; --i) receiveTimes[i] = receiveTimes[i - 1];
    receiveTimes[0] = t;
    receiveInterval = (t - receiveTimes[15]) * kOneFifteenth;
    if (receiveInterval < 0.0f) receiveInterval = 0.1f;
    updateLate = 0;
    nextUpdateDue = t + receiveInterval;
}

void SimHuman::ApplyNetworkState(uint8_t snap)
{
    SimHumanState& cur = currentState;
    const SimHumanState& net = networkState;

    // 1. Turning rates that bring the aim to the received one in one interval.
    if (!(receiveInterval > 0.0f)) {
        cur.turnRates = HvVector3();
    } else {
        float d = net.yaw - cur.yaw;
        if (std::fabs(d) > kPi) d += d > 0.0f ? -kTwoPi : kTwoPi;
        cur.turnRates.y = d / receiveInterval;
        cur.turnRates.z = (net.pitch - cur.pitch) / receiveInterval;
    }

    // The received state names no level (its message form carries none): its
    // level is the one under its position, looked up as the snap looks up.
    HvSimLevel* netLevel = LevelUnder(net.position);
    const uint16_t netLevelId = netLevel ? netLevel->id : currentLevelId;

    if (!snap && netLevelId == currentLevelId && receiveInterval > 0.0f) {
        // 2. Steer to where the remote soldier will be when the next state is due.
        const HvVector3 target = net.position + net.velocity * receiveInterval;
        cur.velocity = (target - cur.position) * (1.0f / receiveInterval);
        cur.velocity.z = 0.0f;
    } else {
        // 3. Snap.
        cur.position = net.position;
        cur.velocity = net.velocity;
        if (HvSimLevel* l = LevelUnder(cur.position)) {
            HvTransitionLine* line = nullptr;
            if (l->FindTransitionLineWithin(cur.position, 0.01f, line) && line) {
                const float sign = line->levelA == l ? 0.01f : -0.01f;
                cur.position.x += line->normal.x * sign;
                cur.position.y += line->normal.y * sign;
            }
            level = l;
            currentLevelId = l->id;
            previousCentreOffset = centreOffset;
            HvSimLevel* c = LevelUnder(cur.position + centreOffset);
            centreLevel = c ? c : l;
            HvSimLevel* counts = IsDisabled() ? centreLevel : level;
            if (counts->room) SetRoom(counts->room);
            InvalidateWorldBounds();
            if (bounds) bounds->SetWorldPosition(cur.position);
            else worldCentre = cur.position;
            RelinkToVoxels();
        }
        previousState.position = cur.position;
    }

    // 4. The replicated input fields.
    cur.statusFlags = net.statusFlags;
    cur.targetFieldOfView = net.targetFieldOfView;
    currentLevelId = netLevelId;
    cur.modeA = net.modeA;
    cur.modeB = net.modeB;
    cur.modeC = net.modeC;
    cur.flagD = net.flagD;
    cur.actionFlags = net.actionFlags;
    cur.itemIndex = net.itemIndex;
    if (cur.itemIndex != previousState.itemIndex) SelectItem(cur.itemIndex);
}
