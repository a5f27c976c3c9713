#include "data/SetupFilePlanAction.h"

#include "data/DataFileFields.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kElementNames[SetupFilePlanAction::kKindCount] = {
    "Animation", "Alertness", "CombatROE", "Cover", "MoveROE", "Path", "Voice", "AddZone", "Ambush",
    "ClearRoom", "DestroyTarget", "Disengage", "EnterVehicle", "ExitVehicle", "Follow", "Formation",
    "Grenades", "Pace", "Patrol", "Restart", "Speed", "Stance", "ToggleAI", "Wait", "WeaponSelect",
    "Orientation", "DefendZone"};

template <class A>
SetupFilePlanAction* Make()
{
    return new A();
}

using Maker = SetupFilePlanAction* (*)();
constexpr Maker kMakers[SetupFilePlanAction::kKindCount] = {
    Make<PlanActionAnimation>, Make<PlanActionAlertness>, Make<PlanActionCombatROE>, Make<PlanActionCover>,
    Make<PlanActionMoveROE>, Make<PlanActionPath>, Make<PlanActionVoice>, Make<PlanActionAddZone>,
    Make<PlanActionAmbush>, Make<PlanActionClearRoom>, Make<PlanActionDestroyTarget>, Make<PlanActionDisengage>,
    Make<PlanActionEnterVehicle>, Make<PlanActionExitVehicle>, Make<PlanActionFollow>, Make<PlanActionFormation>,
    Make<PlanActionGrenades>, Make<PlanActionPace>, Make<PlanActionPatrol>, Make<PlanActionRestart>,
    Make<PlanActionSpeed>, Make<PlanActionStance>, Make<PlanActionToggleAI>, Make<PlanActionWait>,
    Make<PlanActionWeaponSelect>, Make<PlanActionOrientation>, Make<PlanActionDefendZone>};

} // namespace

const char* SetupFilePlanAction::ElementName(int32_t type)
{
    return type >= 0 && type < kKindCount ? kElementNames[type] : "";
}

SetupFilePlanAction* SetupFilePlanAction::Create(const HvString& element)
{
    for (int32_t i = 0; i < kKindCount; ++i)
        if (element == kElementNames[i]) return kMakers[i]();
    return nullptr;
}

void SetupFilePlanAction::ReadXML(const HvXMLTag& element)
{
    ForEachAttribute(element, [&](const HvString& n, const HvString& v) {
        if (n == "VaskId") id = TextToInt(v);
        else ReadAttribute(n, v);
    });
    ReadChildren(element);
}

void SetupFilePlanAction::WriteXML(HvXMLTag& plan) const
{
    HvXMLTag* e = AddElement(plan, ElementName(GetType()));
    WriteAttributes(*e);
    AttrInt(*e, "VaskId", id);
}

void PlanActionAlertness::ReadAttribute(const HvString& n, const HvString& v)
{
    if (n == "Change") change = TextToInt(v);
    else if (n == "State") state = TextToInt(v);
}

void PlanActionAlertness::WriteAttributes(HvXMLTag& e) const
{
    if (change != 0) AttrInt(e, "Change", change);
    if (state != 0) AttrInt(e, "State", state);
}

void PlanActionCover::ReadAttribute(const HvString& n, const HvString& v)
{
    if (n == "Pos0") SetupVector(v, corner0);
    else if (n == "Pos1") SetupVector(v, corner1);
    else if (n == "Lvl") level = TextToInt(v);
    else if (n == "Time") time = TextToFloat(v);
}

void PlanActionCover::WriteAttributes(HvXMLTag& e) const
{
    AttrVector(e, "Pos0", corner0);
    AttrVector(e, "Pos1", corner1);
    if (level != 0) AttrInt(e, "Lvl", level);
    if (IsSignificant(time)) AttrF2(e, "Time", time);
}

void PlanActionPath::ReadAttribute(const HvString& n, const HvString& v)
{
    if (n == "Action") action = TextToInt(v);
}

void PlanActionPath::ReadChildren(const HvXMLTag& element)
{
    // Every child is a point, whatever its name.
    for (const HvXMLTag* c = element.firstChild; c; c = c->nextSibling) {
        SetupPoint p;
        ForEachAttribute(*c, [&](const HvString& n, const HvString& v) {
            if (n == "Pos") SetupVector(v, p.position);
            else if (n == "Lvl") p.level = TextToInt(v);
        });
        points.PushBack(p);
    }
}

void PlanActionPath::WriteAttributes(HvXMLTag& e) const
{
    if (action != 0) AttrInt(e, "Action", action);
    for (const SetupPoint& p : const_cast<HvList<SetupPoint>&>(points)) {
        HvXMLTag* t = AddElement(e, "Point");
        AttrVector(*t, "Pos", p.position);
        if (p.level != 0) AttrInt(*t, "Lvl", p.level);
    }
}

void PlanActionAddZone::ReadAttribute(const HvString& n, const HvString& v)
{
    if (n == "Type") type = TextToInt(v);
    else AreaAction::ReadAttribute(n, v);
}

void PlanActionAddZone::WriteAttributes(HvXMLTag& e) const
{
    if (type != 0) AttrInt(e, "Type", type);
    AreaAction::WriteAttributes(e);
}

void PlanActionClearRoom::ReadAttribute(const HvString& n, const HvString& v)
{
    if (n == "Room") room = TextToInt(v);
}

void PlanActionDisengage::ReadAttribute(const HvString& n, const HvString& v)
{
    if (n == "Change") change = TextToInt(v);
    else if (n == "Flee") flee = SetupBool(v);
}

void PlanActionDisengage::WriteAttributes(HvXMLTag& e) const
{
    // A fleeing disengage keeps its change in memory but writes only the flag.
    if (flee) AttrOne(e, "Flee");
    else if (change != 0) AttrInt(e, "Change", change);
}

void PlanActionFollow::ReadAttribute(const HvString& n, const HvString& v)
{
    if (n == "Target") target = v;
    else if (n == "Range") range = TextToFloat(v);
}

void PlanActionFollow::WriteAttributes(HvXMLTag& e) const
{
    AttrText(e, "Target", target);
    if (IsSignificant(range)) AttrF2(e, "Range", range);
}

void PlanActionOrientation::ReadAttribute(const HvString& n, const HvString& v)
{
    if (n == "Pos") SetupVector(v, position);
    else if (n == "Lvl") level = TextToInt(v);
    else if (n == "Facing") facing = TextToFloat(v);
}

void PlanActionOrientation::WriteAttributes(HvXMLTag& e) const
{
    AttrVector(e, "Pos", position);
    if (level != 0) AttrInt(e, "Lvl", level);
    if (IsSignificant(facing)) AttrF2(e, "Facing", facing);
}
