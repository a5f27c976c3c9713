// SetupFilePlanAction: one action of an AI plan (move along a path, take cover,
// wait, ...). A plan entry owns its actions, walks them in order and tells them
// apart by GetType; copies are made with Clone, never shared.
//
// Rules:
// - One concrete class per kind, 27 kinds, type codes 0 to 26 in the order of
//   kElementNames; the element name of a kind is its XML name.
// - Reading takes the element's attributes in file order ("VaskId" sets the id,
//   the kind's own names set its fields, the last of a name wins; booleans are
//   true exactly for "1"). A "Path" also reads one point per child element.
// - Writing gives the kind's own attributes, then "VaskId" last.
// - An action read without "VaskId" keeps id 0.
#pragma once

#include <cstdint>
#include <new>

#include "data/SetupAttributes.h"
#include "foundation/HvFileName.h"
#include "foundation/HvList.h"
#include "foundation/HvString.h"

class HvXMLTag;

// A position with its map level (path points, sound points).
struct SetupPoint {
    float position[3] = {0.0f, 0.0f, 0.0f};
    int32_t level = 0;
};

class SetupFilePlanAction {
public:
    static constexpr int32_t kKindCount = 27;
    // Element names by type code.
    static const char* ElementName(int32_t type);
    // A new action of the kind the element names, or null for another name.
    static SetupFilePlanAction* Create(const HvString& element);

    virtual ~SetupFilePlanAction() = default;
    virtual int32_t GetType() const = 0;
    // A new action of the same kind with every field copied, or null when memory runs out.
    virtual SetupFilePlanAction* Clone() const = 0;

    // Reads the element's attributes (and a path's points).
    void ReadXML(const HvXMLTag& element);
    // Appends the action's element to the plan element.
    void WriteXML(HvXMLTag& plan) const;

    int32_t id = 0;

protected:
    SetupFilePlanAction() = default;
    SetupFilePlanAction(const SetupFilePlanAction&) = default;
    SetupFilePlanAction& operator=(const SetupFilePlanAction&) = default;
    virtual void ReadAttribute(const HvString& name, const HvString& value) = 0;
    virtual void WriteAttributes(HvXMLTag& element) const = 0;
    virtual void ReadChildren(const HvXMLTag&) {}
};

template <class D, int32_t Code>
class PlanActionOf : public SetupFilePlanAction {
public:
    static constexpr int32_t kType = Code;
    int32_t GetType() const override { return Code; }
    SetupFilePlanAction* Clone() const override
    {
        try {
            return new D(static_cast<const D&>(*this));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

protected:
    void ReadAttribute(const HvString&, const HvString&) override {}
    void WriteAttributes(HvXMLTag&) const override {}
};

// Kinds with a file ("Animation", "Voice").
template <class D, int32_t Code>
class FileAction : public PlanActionOf<D, Code> {
public:
    HvFileName file;

protected:
    void ReadAttribute(const HvString& n, const HvString& v) override
    {
        if (n == "File") file.SetPath(v);
    }
    void WriteAttributes(HvXMLTag& e) const override { AttrText(e, "File", file); }
};

// Kinds with a state ("CombatROE", "MoveROE").
template <class D, int32_t Code>
class StateAction : public PlanActionOf<D, Code> {
public:
    int32_t state = 0;

protected:
    void ReadAttribute(const HvString& n, const HvString& v) override;
    void WriteAttributes(HvXMLTag& e) const override
    {
        if (state != 0) AttrInt(e, "State", state);
    }
};

// Kinds with a change and a type ("Formation", "Pace", "Stance", "WeaponSelect").
template <class D, int32_t Code>
class ChangeTypeAction : public PlanActionOf<D, Code> {
public:
    int32_t change = 0;
    int32_t type = 0;

protected:
    void ReadAttribute(const HvString& n, const HvString& v) override;
    void WriteAttributes(HvXMLTag& e) const override
    {
        if (change != 0) AttrInt(e, "Change", change);
        if (type != 0) AttrInt(e, "Type", type);
    }
};

// Kinds with a target name and one flag ("DestroyTarget" "Vehicle", "EnterVehicle" "Driver").
template <class D, int32_t Code>
class TargetAction : public PlanActionOf<D, Code> {
public:
    HvString target;
    uint8_t flag = 0;

protected:
    void ReadAttribute(const HvString& n, const HvString& v) override
    {
        if (n == "Target") target = v;
        else if (n == D::kFlagName) flag = SetupBool(v);
    }
    void WriteAttributes(HvXMLTag& e) const override
    {
        AttrText(e, "Target", target);
        if (flag) AttrOne(e, D::kFlagName);
    }
};

// Kinds with one float written when significant ("Speed" "Rate", "Wait" "Time").
template <class D, int32_t Code>
class FloatAction : public PlanActionOf<D, Code> {
public:
    float value = 0.0f;

protected:
    void ReadAttribute(const HvString& n, const HvString& v) override;
    void WriteAttributes(HvXMLTag& e) const override
    {
        if (IsSignificant(value)) AttrF2(e, D::kValueName, value);
    }
};

// Kinds with one flag ("Grenades" "Available", "ToggleAI" "Enabled").
template <class D, int32_t Code>
class FlagAction : public PlanActionOf<D, Code> {
public:
    uint8_t flag = 0;

protected:
    void ReadAttribute(const HvString& n, const HvString& v) override
    {
        if (n == D::kFlagName) flag = SetupBool(v);
    }
    void WriteAttributes(HvXMLTag& e) const override
    {
        if (flag) AttrOne(e, D::kFlagName);
    }
};

// Kinds with an area ("Ambush"; "AddZone" adds a type).
template <class D, int32_t Code>
class AreaAction : public PlanActionOf<D, Code> {
public:
    float corner0[3] = {0.0f, 0.0f, 0.0f};
    float corner1[3] = {0.0f, 0.0f, 0.0f};
    int32_t level = 0;

protected:
    void ReadAttribute(const HvString& n, const HvString& v) override;
    void WriteAttributes(HvXMLTag& e) const override
    {
        AttrVector(e, "Pos0", corner0);
        AttrVector(e, "Pos1", corner1);
        if (level != 0) AttrInt(e, "Lvl", level);
    }
};

class PlanActionAnimation final : public FileAction<PlanActionAnimation, 0> {};
class PlanActionAlertness final : public PlanActionOf<PlanActionAlertness, 1> {
public:
    int32_t change = 0;
    int32_t state = 0;

protected:
    void ReadAttribute(const HvString& n, const HvString& v) override;
    void WriteAttributes(HvXMLTag& e) const override;
};
class PlanActionCombatROE final : public StateAction<PlanActionCombatROE, 2> {};
class PlanActionCover final : public PlanActionOf<PlanActionCover, 3> {
public:
    float corner0[3] = {0.0f, 0.0f, 0.0f};
    float corner1[3] = {0.0f, 0.0f, 0.0f};
    int32_t level = 0;
    float time = 0.0f;

protected:
    void ReadAttribute(const HvString& n, const HvString& v) override;
    void WriteAttributes(HvXMLTag& e) const override;
};
class PlanActionMoveROE final : public StateAction<PlanActionMoveROE, 4> {};
class PlanActionPath final : public PlanActionOf<PlanActionPath, 5> {
public:
    HvList<SetupPoint> points;
    int32_t action = 0;

protected:
    void ReadAttribute(const HvString& n, const HvString& v) override;
    void WriteAttributes(HvXMLTag& e) const override;
    void ReadChildren(const HvXMLTag& element) override;
};
class PlanActionVoice final : public FileAction<PlanActionVoice, 6> {};
class PlanActionAddZone final : public AreaAction<PlanActionAddZone, 7> {
public:
    int32_t type = 0;

protected:
    void ReadAttribute(const HvString& n, const HvString& v) override;
    void WriteAttributes(HvXMLTag& e) const override;
};
class PlanActionAmbush final : public AreaAction<PlanActionAmbush, 8> {};
class PlanActionClearRoom final : public PlanActionOf<PlanActionClearRoom, 9> {
public:
    int32_t room = 0;

protected:
    void ReadAttribute(const HvString& n, const HvString& v) override;
    void WriteAttributes(HvXMLTag& e) const override { AttrInt(e, "Room", room); }
};
class PlanActionDestroyTarget final : public TargetAction<PlanActionDestroyTarget, 10> {
public:
    static constexpr const char* kFlagName = "Vehicle";
};
class PlanActionDisengage final : public PlanActionOf<PlanActionDisengage, 11> {
public:
    int32_t change = 0;
    uint8_t flee = 0;

protected:
    void ReadAttribute(const HvString& n, const HvString& v) override;
    void WriteAttributes(HvXMLTag& e) const override;
};
class PlanActionEnterVehicle final : public TargetAction<PlanActionEnterVehicle, 12> {
public:
    static constexpr const char* kFlagName = "Driver";
};
class PlanActionExitVehicle final : public PlanActionOf<PlanActionExitVehicle, 13> {};
class PlanActionFollow final : public PlanActionOf<PlanActionFollow, 14> {
public:
    HvString target;
    float range = 0.0f;

protected:
    void ReadAttribute(const HvString& n, const HvString& v) override;
    void WriteAttributes(HvXMLTag& e) const override;
};
class PlanActionFormation final : public ChangeTypeAction<PlanActionFormation, 15> {};
class PlanActionGrenades final : public FlagAction<PlanActionGrenades, 16> {
public:
    static constexpr const char* kFlagName = "Available";
};
class PlanActionPace final : public ChangeTypeAction<PlanActionPace, 17> {};
class PlanActionPatrol final : public PlanActionOf<PlanActionPatrol, 18> {};
class PlanActionRestart final : public PlanActionOf<PlanActionRestart, 19> {};
class PlanActionSpeed final : public FloatAction<PlanActionSpeed, 20> {
public:
    static constexpr const char* kValueName = "Rate";
};
class PlanActionStance final : public ChangeTypeAction<PlanActionStance, 21> {};
class PlanActionToggleAI final : public FlagAction<PlanActionToggleAI, 22> {
public:
    static constexpr const char* kFlagName = "Enabled";
};
class PlanActionWait final : public FloatAction<PlanActionWait, 23> {
public:
    static constexpr const char* kValueName = "Time";
};
class PlanActionWeaponSelect final : public ChangeTypeAction<PlanActionWeaponSelect, 24> {};
class PlanActionOrientation final : public PlanActionOf<PlanActionOrientation, 25> {
public:
    float position[3] = {0.0f, 0.0f, 0.0f};
    int32_t level = 0;
    float facing = 0.0f;

protected:
    void ReadAttribute(const HvString& n, const HvString& v) override;
    void WriteAttributes(HvXMLTag& e) const override;
};
class PlanActionDefendZone final : public PlanActionOf<PlanActionDefendZone, 26> {};

int32_t SetupTextToInt(const HvString& text);
float SetupTextToFloat(const HvString& text);

template <class D, int32_t Code>
void StateAction<D, Code>::ReadAttribute(const HvString& n, const HvString& v)
{
    if (n == "State") state = SetupTextToInt(v);
}

template <class D, int32_t Code>
void ChangeTypeAction<D, Code>::ReadAttribute(const HvString& n, const HvString& v)
{
    if (n == "Change") change = SetupTextToInt(v);
    else if (n == "Type") type = SetupTextToInt(v);
}

template <class D, int32_t Code>
void FloatAction<D, Code>::ReadAttribute(const HvString& n, const HvString& v)
{
    if (n == D::kValueName) value = SetupTextToFloat(v);
}

template <class D, int32_t Code>
void AreaAction<D, Code>::ReadAttribute(const HvString& n, const HvString& v)
{
    if (n == "Pos0") SetupVector(v, corner0);
    else if (n == "Pos1") SetupVector(v, corner1);
    else if (n == "Lvl") level = SetupTextToInt(v);
}
