// IOrlScriptController: an AI controller (fire team, platoon, soldier or
// vehicle) as the mission script gives it orders, and OrlScriptBehaviour, the
// description of one behaviour the script hands it.
//
// The AI's behaviour classes live with the AI; the script only says which
// behaviour type to build and with which fields. The controller builds the
// behaviour from the description when it is appended or pushed, so the script
// keeps nothing. Operations a kind of controller does not have do nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/HvString.h"

struct OrlScriptBehaviour {
    // Indices of the AI's behaviour type table.
    enum Type : int32_t {
        kEscortVehicle = 2,
        kDestroyTarget = 11,
        kVehicleDestroyTarget = 13,
        kVehicleStateChange = 16,
        kVehicleRestartPlan = 17,
        kDelay = 18,
        kFlee = 25,
        kHostage = 26,
        kCaptive = 27,
        kTeamPatrolZone = 33,
        kTeamCover = 34,
        kTeamPath = 45,
        kTeamAnimation = 46,
        kTeamVoice = 47,
        kTeamStateChange = 48,
        kTeamRestartPlan = 49,
        kTeamDefendZone = 53,
    };
    // One shape of a patrol or defend zone.
    struct Shape {
        bool sphere = false;
        float first[3] = {0, 0, 0};  // box corner, or the sphere's centre
        float second[3] = {0, 0, 0}; // the other box corner
        float radius = 0.0f;
    };

    int32_t type = 0;
    // State changes: the setting number, its value and flag.
    int32_t setting = 0;
    int32_t value = 0;
    uint8_t flag = 0;
    // Names: animation, voice, target, vehicle; a state change's text.
    HvString text;
    // Seconds (Delay), the escort float, a cover's time. (Flee carries its
    // parameter, 6, in value.)
    float number = 0.0f;
    // The plan a restart behaviour runs again.
    int32_t planId = 0;
    // TeamPath: its two path flags and points.
    bool pathFlags[2] = {false, false};
    std::vector<float> points; // three floats a point
    // Zones.
    std::vector<Shape> shapes;
    // TeamCover: position (with its flag), facing and cover arc in radians.
    bool hasPosition = false;
    float position[3] = {0, 0, 0};
    float facing[3] = {0, 0, 0};
    float arc = 0.0f;
};

class IOrlScriptController {
public:
    // The behaviour stack.
    virtual void ClearBehaviours() = 0;
    virtual void AppendBehaviour(const OrlScriptBehaviour& behaviour) = 0;
    virtual void PushFrontBehaviour(const OrlScriptBehaviour& behaviour) = 0;
    virtual void EndCurrentBehaviour() = 0;
    // The type of the current behaviour; -1 when the stack is empty.
    virtual int32_t GetCurrentBehaviourType() const = 0;

    // Soldiers.
    virtual bool IsActive() const { return true; }
    virtual void ResetMotionRequests() {}
    virtual void ClearHeldState() {}
    virtual void SetState(int32_t) {}
    // Fire teams: members in member order, and one run of a behaviour's team
    // update without pushing it.
    virtual int32_t GetMemberCount() const { return 0; }
    virtual IOrlScriptController* GetMember(int32_t) { return nullptr; }
    virtual void RunTeamUpdateOnce(const OrlScriptBehaviour&) {}
    // A fire team's soldier position (its first member); false when none.
    virtual bool GetSoldierPosition(float[3]) const { return false; }
    // Platoons: the controller flag of commands 115 and 116.
    virtual void SetPlatoonFlag(bool) {}
    // Vehicles: a route in its first (1) or second (2) form.
    virtual void StartRoute(int32_t) {}
    virtual void AddRoutePoint(const float[3]) {}
    virtual void FinishRoute() {}

protected:
    ~IOrlScriptController() = default;
};
