// HvSceneSettings: the one process-wide record of world constants (axes, the
// lengths of a standing body, step and vault heights, path-generation lengths)
// and the four overhead-map display switches that console commands flip.
//
// Created by the simulation manager's constructor (Create) and deleted by its
// destructor (Destroy); reached through Get(), null before Create. Nothing but
// the console commands "PathPointLinks", "PathPoints", "CoverPoints" and
// "LevelMaps" changes the fields. A toggle with no record does nothing.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

class HvSceneSettings {
public:
    HvSceneSettings() = default;
    virtual ~HvSceneSettings() = default;

    // Makes the record when there is none; a second call keeps the existing one.
    static void Create();
    static void Destroy();
    static HvSceneSettings* Get();

    // 0 becomes 1, anything else 0; the commands call these.
    static void TogglePathPointLinks();
    static void TogglePathPoints();
    static void ToggleCoverPoints();
    static void ToggleLevelMaps();

    HvVector3 forwardAxis{1.0f, 0.0f, 0.0f};
    HvVector3 upAxis{0.0f, 0.0f, 1.0f};
    HvVector3 rightAxis{0.0f, -1.0f, 0.0f};
    uint8_t pathGeneration = 1;
    float soldierLength = 1.75f;
    float sidePointStep = 0.6076f;
    float pathClearanceRadius = 0.4f;
    float bodyHeight = 1.8f;
    float pathLength1 = 0.6f;
    float pathLength2 = 0.6f;
    float pathLength3 = 0.4f;
    float bodyRadius = 0.35f;
    float pathLength4 = 0.6f;
    float stepHeight = 0.61f;
    float vaultHeight = 1.0f;
    float pathLength5 = 3.0f;
    float pathLength6 = 0.7f;
    float coverCylinderMinHeight = 1.15f;
    float coverCylinderMinRadius = 0.1f;
    float pathLength7 = 1.0f;
    float pathLength8 = 1.0f;
    float pathLength9 = 3.5f;
    float pathLength10 = 1.75f;
    uint8_t showPathPointLinks = 0;
    uint8_t showPathPoints = 0;
    uint8_t showCoverPoints = 0;
    uint8_t showLevelMaps = 0;
    float gravity = 9.8f;
    float portalPieceLength = 4.0f;
};
