// The behaviours for one named object or one plan step: destroying a named
// target, escorting and riding a vehicle, state changes and plan restarts,
// and the fights for a guarded zone or vehicle. A test world answers names
// and ids; vehicles are hand-made.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "../../sim/tests/SimTestEnv.h"
#include "../../sim/tests/StandingSoldier.h"
#include "AITestSupport.h"
#include "AISampleMap.h"
#include "MapFileTestSupport.h"
#include "AIVehicleTestSupport.h"
#include "AIListedObjects.h"
#include "ai/behaviours/AINamedWorld.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/tests/AIFireTeamTestSupport.h"
#include "ai/controllers/AIVehicleController.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "ai/manager/AIConsoleCommands.h"
#include "ai/behaviours/TeamBehaviorOrders.h"
#include "foundation/HvLog.h"
#include "framework/HvGameStateMgr.h"
#include "sim/IOrlObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/state/SimVehicleState.h"
#include "sim/vehicles/SimGroundVehicle.h"
#include "sim/tests/FakeSessionRules.h"
#include "world/HvCoverPoint.h"
#include "world/HvSimLevel.h"

namespace {

using aiteam::Fixture;
using aitest::FakeVehicleLinks;

// Objects by name; the ids are looked up among them.
class Names : public AINamedWorld {
public:
    // The behaviours under test reach their objects through one installed world, so this one puts
    // itself there for its whole lifetime and the destructor takes it out again. A test that keeps
    // a Names therefore needs no further set-up, and two of them must not overlap.
    Names() { Install(this); }
    ~Names() override { Install(nullptr); }
    // An existing name keeps its entry: only id and vehicle are overwritten, and flags such as
    // destroyed stay as they were. The map never moves its nodes, so the returned reference holds
    // while other names are added, and ends with an erase of this name or a clear of the map.
    AINamedObject& Add(const std::string& name, int32_t id, bool vehicle)
    {
        AINamedObject& o = byName[name];
        o.id = id;
        o.vehicle = vehicle;
        return o;
    }
    bool FindByName(const HvString& name, AINamedObject& out) override
    {
        // Noted before the search, so failed lookups count too. An empty list proves that a
        // behaviour gave up without asking for a name at all.
        asked.push_back(name.CStr());
        auto it = byName.find(name.CStr());
        if (it == byName.end()) return false;
        out = it->second;
        return true;
    }
    bool FindById(int32_t id, AINamedObject& out) override
    {
        // A plain walk in name order: if two names shared an id, the alphabetically first would
        // answer. When nothing matches, out is left untouched.
        for (auto& [n, o] : byName)
            if (o.id == id) {
                out = o;
                return true;
            }
        return false;
    }
    AIVehicleController* FindVehicleController(int32_t id) override
    {
        auto it = controllers.find(id);
        return it == controllers.end() ? nullptr : it->second;
    }
    std::map<std::string, AINamedObject> byName;
    // Borrowed pointers: the controllers are locals or fixture members of the tests, and nothing
    // here deletes them.
    std::map<int32_t, AIVehicleController*> controllers;
    std::vector<std::string> asked;
};

// The debug log's lines of a scope.
struct LogLines {
    // Creates the global log only when there is none and remembers that in created, so the
    // destructor destroys just the log it made. The lines live in a static list, because the
    // callback is a plain function without an object, and must be cleared here or an earlier
    // scope's lines would be counted.
    LogLines()
    {
        if (!HvLog::Get()) {
            HvLog::CreateGlobal();
            created = true;
        }
        HvLog::Get()->SetEcho(false);
        HvLog::Get()->SetCallback(&Keep);
        Lines().clear();
    }
    ~LogLines()
    {
        // The callback goes first, so that nothing logged after this scope still lands in the
        // list.
        HvLog::Get()->SetCallback(nullptr);
        if (created) HvLog::DestroyGlobal();
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> l;
        return l;
    }
    static void Keep(const char* text) { Lines().push_back(text); }
    bool created = false;
};

// A message as the role-gated post received it: id, group and parameters.
struct Sent {
    // The parameters are split by type, which loses their order across the two lists but keeps it
    // within each. A boarding message with vehicle 980, the rider's id and a driver flag becomes
    // longs {980, id} and bools {true}.
    uint16_t id;
    uint8_t group;
    std::vector<int32_t> longs;
    std::vector<bool> bools;
};
// Static, because the post link is a plain function pointer. It outlives each test, so the fixture
// empties it.
std::vector<Sent>& SentMessages()
{
    static std::vector<Sent> s;
    return s;
}
// Takes the place of the real gated post and so takes over the message: the values are copied out
// first, and the release comes last, after which m must not be touched.
void RecordGated(HvGameMessage* m, uint8_t group)
{
    Sent s{m->GetId(), group, {}, {}};
    for (int32_t i = 0; i < m->GetParamCount(); ++i) {
        HvObject* p = m->GetParam(i);
        // Only bools are told apart by type; every other parameter is read as a long.
        if (p->GetTypeId() == HvBool::kTypeId) s.bools.push_back(p->AsBool());
        else s.longs.push_back(p->AsLong());
    }
    SentMessages().push_back(s);
    m->Release();
}

// A human with a loaded weapon of type 5 in slot 0 (or without one).
class ArmedHuman : public aiteam::FakeHuman {
public:
    using FakeHuman::FakeHuman;
    int32_t GetSlotCount() override { return 2; }
    AISoldierItem GetItem(int32_t slot) override
    {
        // Slot 1, and slot 0 of an unarmed human, give the default item, which is what the
        // behaviours meet when a soldier carries no usable weapon.
        AISoldierItem i;
        if (slot == 0 && armed) {
            i.kind = AISoldierItem::kFirearm;
            i.ammo = 5;
            i.rounds = 1;
            i.weaponType = 5;
        }
        return i;
    }
    int32_t GetWeaponSkill() override { return skill; }
    float GetAimSpreadRatio() override { return spread; }
    bool IsStanceChangeBlocked() override { return changing; }
    int32_t GetHeldCaptiveId() override { return captive; }
    bool armed = true;
    // The skill scales the aim delay by 1 - skill / 16, so 16 means no delay at all and 8 halves
    // it. Tests that need a predictable first shot rely on the 16.
    int32_t skill = 16;
    float spread = 0.0f;
    bool changing = false;
    // The object id of the captive this human holds; -1 stands for none.
    int32_t captive = -1;
};

// The common fixture: a team world from the base, a level, a name world and a recorder for gated
// messages. The base class is built first and destroyed last, so the world outlives the level and
// the names that the tests hang on it.
class Mission : public ::testing::Test, public Fixture {
protected:
    Mission()
    {
        world.field = &field;
        SentMessages().clear();
        // The links are read, changed in one place and set again, so whatever the base fixture put
        // into the other links stays. The destructor undoes just this one in the same way.
        AISoldierController::Links l = AISoldierController::GetLinks();
        l.postGated = RecordGated;
        AISoldierController::SetLinks(l);
    }
    ~Mission() override
    {
        AISoldierController::Links l = AISoldierController::GetLinks();
        l.postGated = nullptr;
        AISoldierController::SetLinks(l);
    }
    // Replaces a member's human by an armed one.
    ArmedHuman* Arm(AISoldierController* s)
    {
        // The new human is built on the same world object, so position, alert and destroyed state
        // carry on. The old one is deleted, which is why both the map of humans and the soldier's
        // own pointer must be changed: whichever was left out would point at freed memory.
        auto* h = new ArmedHuman(&world.objects[s->humanId]);
        delete aiteam::Humans()[int32_t(s->humanId)];
        aiteam::Humans()[int32_t(s->humanId)] = h;
        s->human = h;
        return h;
    }
    // Calls the behaviour directly and not through a stack, so one that reports done is not
    // removed and can be updated again. That also allows behaviours that are plain locals. done is
    // reset before each call, so it tells about this update only.
    static void Update(AIBehavior* b, AIFireTeamController* t, bool& done)
    {
        AIBehavior* pushed = nullptr;
        done = false;
        b->UpdateTeam(t, done, pushed);
    }
    static void Update(AIBehavior* b, AISoldierController* s, bool& done)
    {
        AIBehavior* pushed = nullptr;
        done = false;
        b->UpdateSoldier(s, done, pushed);
    }
    static int32_t Count(AISoldierController* m, int32_t type)
    {
        int32_t n = 0;
        // GetAt answers null past the end, which is what stops the walk; the whole stack is
        // counted, not only the current behaviour.
        for (int32_t i = 0; AIBehavior* b = m->behaviours->GetAt(i); ++i) n += b->typeIndex == type;
        return n;
    }
    HvSimLevel field;
    Names names;
};

// ---- the simulation's answers

using Listed = aitest::ListedObjects;

// First the lookup without any simulation, then names and ids among registered objects, and last
// the vehicle controllers, which come from the AI manager and are found even after the simulation
// has been released.
TEST(AINamedWorldSimulation, FindsObjectsByNameAndIdAndVehicleControllersByObject)
{
    AINamedWorld& w = AINamedWorld::Simulation();
    AINamedObject o;
    EXPECT_FALSE(w.FindByName(HvString("Depot"), o)); // no simulation at all
    SimTestEnv env;
    // The objects below are locals of the inner block, so the environment is told that it does not
    // own them.
    env.ownsObjects = false;
    HvGameStateMgr* states = new HvGameStateMgr;
    HvGameStateMgr::Publish(states);
    OrlSimulationMgr* sim = OrlSimulationMgr::GetInstance();
    sim->InitMission(false);
    {
        OrlSimController depot(HvString("Depot"));
        SimHuman red(HvString("Red 1"));
        depot.SetObjectId(5);
        red.SetObjectId(6);
        sim->RegisterController(&depot);
        sim->RegisterController(&red);
        Listed listed;
        listed.objects[5] = &depot;
        listed.objects[6] = static_cast<OrlSimController*>(&red);
        // A detached object is still found by name, but comes back marked inactive; behaviours
        // that need a live target must look at that flag and not only at the return value.
        depot.detached = 1;
        ASSERT_TRUE(w.FindByName(HvString("Depot"), o));
        EXPECT_EQ(o.id, 5);
        EXPECT_FALSE(o.human || o.vehicle || o.destroyed);
        EXPECT_TRUE(o.inactive);
        ASSERT_TRUE(w.FindById(6, o));
        EXPECT_TRUE(o.human);
        // A soldier is aimed at its eyes, where its own step puts them.
        StandSoldier(red, HvVector3(12, -7, 0), HvVector3(0, 1, 0));
        ASSERT_TRUE(w.FindByName(HvString("Red 1"), o));
        EXPECT_TRUE(NearPoint(o.aimTarget, HvVector3(12, -7, 1.5f)));
        // The last argument is the eye's offset in the soldier's own frame, forward first and
        // height last. Facing +y, the forward part 0.53337 is added to y, giving -6.46663, and the
        // height becomes 0.307.
        StandSoldier(red, HvVector3(12, -7, 0), HvVector3(0, 1, 0), HvVector3(0.53337f, 0, 0.307f)); // prone
        ASSERT_TRUE(w.FindById(6, o));
        EXPECT_TRUE(NearPoint(o.aimTarget, HvVector3(12, -7 + 0.53337f, 0.307f)));
        // The name must match exactly: an underscore does not stand for the blank in "Red 1".
        EXPECT_FALSE(w.FindByName(HvString("Red_1"), o));
        EXPECT_FALSE(w.FindById(7, o));
        // Both must be unregistered before the block ends, or the simulation would keep pointers
        // to destroyed locals.
        sim->UnregisterController(&depot);
        sim->UnregisterController(&red);
    }
    sim->Release();
    states->Release();

    OrlAIMgr* mgr = OrlAIMgr::GetInstance();
    mgr->ClearCompanies();
    AICompanyController* company = mgr->CreateCompany(0, "C0");
    AIVehicleController* v = company->CreateGroundVehicleController(0, 0, "V0", 44);
    EXPECT_EQ(w.FindVehicleController(44), v);
    EXPECT_EQ(w.FindVehicleController(45), nullptr);
    // The id -1 means no object and must not match a controller.
    EXPECT_EQ(w.FindVehicleController(-1), nullptr);
    mgr->ClearCompanies();
}

// The fire teams' eye point of a soldier is the one its own step keeps.
TEST(AITeamWorldSimulation, EyePointsOfSoldiersFollowTheirStance)
{
    SimTestEnv env;
    // The class must be registered first, because the object is created through its class id on
    // the next line.
    env.classes->Register(SimHuman::kClassId, &SimHuman::Create);
    SimTestEnv::Create(SimHuman::kClassId, 40);
    auto* h = dynamic_cast<SimHuman*>(env.objects->GetGameObject(40));
    ASSERT_NE(h, nullptr);
    // The eye height comes from the stance offset and not from a fixed value: a foot position at z
    // 3 plus 1.0 gives 4.0 here, and the default offset of 1.5 gives 4.5 below.
    StandSoldier(*h, HvVector3(-20, 15, 3), HvVector3(1, 0, 0), HvVector3(0, 0, 1.0f)); // crouched
    EXPECT_TRUE(NearPoint(AITeamWorld::Simulation().GetEyePoint(40), HvVector3(-20, 15, 4.0f)));
    StandSoldier(*h, HvVector3(-20, 15, 3), HvVector3(1, 0, 0));
    EXPECT_TRUE(NearPoint(AITeamWorld::Simulation().GetEyePoint(40), HvVector3(-20, 15, 4.5f)));
}

// The vehicle controllers' link reads the vehicle's own awareness lists (every
// contact, then the heard and reported ones), writes the AI's "noticed" marks
// back to the records at the end of the tick, and asks the simulation for
// friends along a line of fire.
TEST(AIVehicleSimLink, ReadsTheVehiclesAwarenessListsAndTheFriendsInTheLine)
{
    SimTestEnv env;
    env.ownsObjects = false;
    HvGameStateMgr* states = new HvGameStateMgr;
    HvGameStateMgr::Publish(states);
    OrlSimulationMgr* sim = OrlSimulationMgr::GetInstance();
    // Initialize runs before InitMission here because this test needs the awareness manager, which
    // is checked right after.
    ASSERT_EQ(sim->Initialize(), 0);
    sim->InitMission(false);
    ASSERT_NE(sim->GetAwareness(), nullptr);
    // The map is loaded only for the floor checks at the end; the awareness part uses bare objects
    // without a level.
    mapfiletest::LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = aitest::LoadTrainingMap(loader);
    ASSERT_NE(scene, nullptr);
    {
        SimGroundVehicle truck(HvString("Truck"));
        SimHuman red(HvString("Red 1")), mate(HvString("Blue 2"));
        truck.SetObjectId(40);
        red.SetObjectId(41);
        mate.SetObjectId(42);
        // The index tells the sides apart: the truck and Blue 2 share 0, Red 1 has 1. The friend
        // check further down turns on just this value.
        truck.index = mate.index = 0;
        red.index = 1;
        red.companyIndex = 1;
        red.sensible = 1;
        // Out of the world while the lists are built: nothing is sensed.
        truck.detached = red.detached = mate.detached = 1;
        for (OrlSimController* o : {static_cast<OrlSimController*>(&truck), static_cast<OrlSimController*>(&red),
                                    static_cast<OrlSimController*>(&mate)})
            sim->RegisterController(o);
        Listed listed;
        listed.objects[40] = static_cast<OrlSimController*>(&truck);
        listed.objects[41] = static_cast<OrlSimController*>(&red);
        listed.objects[42] = static_cast<OrlSimController*>(&mate);
        AwarenessMgr* awareness = sim->GetAwareness();
        env.clock->gameTime = 5.0f;
        // The lists must exist before contacts can be put into them, so one update runs first,
        // with the clock at 5 so that the time stamp can be recognised later.
        awareness->Update();
        AwarenessContact seen;
        seen.position = HvVector3(30, 0, 1);
        seen.contactId = seen.sourceId = 41;
        seen.SetCategory(1);
        awareness->UpdateContact(&truck, seen);
        // Added after the seen contact and therefore listed before it: in the full list the event
        // stands at index 0 and the seen human at index 1.
        awareness->AddMarkedEventContact(&truck, &red, HvVector3(31, 0, 1));

        IAIVehicle* link = AIVehicleDefaultLinks().findVehicle(40);
        ASSERT_NE(link, nullptr);
        int32_t n = 0;
        AIVehicleContact* all = link->GetContacts(0, n);
        ASSERT_EQ(n, 2); // every contact, the newest first
        EXPECT_EQ(all[1].objectId, 41);
        EXPECT_EQ(all[1].position, HvVector3(30, 0, 1));
        EXPECT_EQ(all[1].State(), 1); // a human
        EXPECT_EQ(all[1].firstStamp, 5.0f);
        int32_t heardCount = 0;
        AIVehicleContact* heard = link->GetContacts(1, heardCount);
        // The second list holds just the event. Its state is 7 and not the human's 1, and the
        // source is carried in secondId.
        ASSERT_EQ(heardCount, 1);
        EXPECT_EQ(heard[0].State(), 7);
        EXPECT_EQ(heard[0].value, 100.0f);
        EXPECT_EQ(heard[0].secondId, 41);
        // The AI marks the copy; the tick's last call writes the mark through.
        heard[0].MarkNoticed();
        EXPECT_EQ(awareness->GetList(&truck)->transient->flags & AwarenessContact::kHandled, 0u);
        SimVehicleState controls;
        link->ReadControls(controls);
        link->WriteControls(controls);
        // The mark reaches the very record that was copied, the event's, while the seen contact of
        // the same object 41 stays unmarked. Marks go by record, not by object id.
        EXPECT_NE(awareness->GetList(&truck)->transient->flags & AwarenessContact::kHandled, 0u);
        EXPECT_EQ(awareness->FindContact(&truck, 41)->flags & AwarenessContact::kHandled, 0u);
        all[1].MarkNoticed(); // after the tick: the record stays as it is
        link->WriteControls(controls);
        EXPECT_EQ(awareness->FindContact(&truck, 41)->flags & AwarenessContact::kHandled, 0u);

        AIVehicleObject o;
        ASSERT_TRUE(link->FindObject(41, o));
        EXPECT_TRUE(o.human);
        EXPECT_EQ(o.company, 1);
        EXPECT_FALSE(o.destroyed);
        // A death time above zero is enough for the link to report the human as destroyed; the
        // object itself stays registered and is still found.
        red.currentState.deathTime = 1.0f;
        ASSERT_TRUE(link->FindObject(41, o));
        EXPECT_TRUE(o.destroyed);

        // A team-mate standing on the line from the vehicle's aim point.
        truck.aimPoint = HvVector3(0, 0, 2);
        mate.eyePoint = HvVector3(10, 0, 2);
        // Only objects in the world can block a line, so the mate is attached now. It stands 10
        // along x at the line's height: the line to (40, 0, 2) passes right through it, while the
        // line to (0, 40, 2) keeps 10 away, far more than the radius of 1.5.
        mate.detached = 0;
        EXPECT_FALSE(link->IsLineClearOfFriends(HvVector3(40, 0, 2), 1.5f));
        EXPECT_TRUE(link->IsLineClearOfFriends(HvVector3(0, 40, 2), 1.5f));
        mate.index = 1; // the other side's soldiers are no friends
        EXPECT_TRUE(link->IsLineClearOfFriends(HvVector3(40, 0, 2), 1.5f));

        // The floor below a cover point raised by 5, as the ground controller
        // asks for it: room "0"'s floor, and none outside every room.
        HvSimRoom* room = scene->FindRoomByName(HvString("0"));
        ASSERT_NE(room, nullptr);
        // The floor height is first read straight from the level at the middle of the room, so the
        // link's answer is compared with the map's own value and not with a number written here.
        HvVector3 inside = (room->box.min + room->box.max) * 0.5f;
        float height = 0.0f;
        const HvFloorTriangle* triangle = nullptr;
        ASSERT_TRUE(aitest::FirstLevel(scene, "0")->GetFloorHeightAt(inside, height, triangle));
        inside.z = height + 5.0f;
        HvVector3 floor;
        ASSERT_TRUE(link->DropToFloor(inside, floor));
        EXPECT_FLOAT_EQ(floor.z, height);
        EXPECT_FALSE(link->DropToFloor(HvVector3(1.0e5f, 1.0e5f, 0.0f), floor));
        // As the objects are locals, they leave the simulation before the block ends and destroys
        // them.
        for (OrlSimController* o : {static_cast<OrlSimController*>(&truck), static_cast<OrlSimController*>(&red),
                                    static_cast<OrlSimController*>(&mate)})
            sim->UnregisterController(o);
    }
    sim->Release();
    states->Release();
}

// ---- the fire team's destroy target

TEST_F(Mission, DestroyTargetOrdersArmedMembersOnceAndEndsWithTheTarget)
{
    AIFireTeamController* t = AddTeam(3);
    // The three members cover the three cases: an armed human, a plain one that was never armed,
    // and an armed type whose weapon has been taken away. Only the first may get an order.
    Arm(t->members[0]);
    Arm(t->members[2])->armed = false;
    t->members[0]->behaviours->Append(new DelayBehavior());
    // The name holds percent signs on purpose: it must travel through the behaviour as data and
    // never be used as a format string.
    names.Add("Depot %s%n", 900, false);
    DestroyTargetBehavior b;
    b.targetName = HvString("Depot %s%n");
    bool done = false;
    Update(&b, t, done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(b.ordersGiven);
    // Appended behind what the member does now, with the name as it came.
    ASSERT_EQ(Count(t->members[0], HumanDestroyTargetBehavior::kTypeIndex), 1);
    // Index 1, because the delay appended above still stands at 0; the order waits until the
    // member has finished it.
    auto* h = static_cast<HumanDestroyTargetBehavior*>(t->members[0]->behaviours->GetAt(1));
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->targetName.CStr(), "Depot %s%n");
    EXPECT_EQ(Count(t->members[1], HumanDestroyTargetBehavior::kTypeIndex), 0);
    EXPECT_EQ(Count(t->members[2], HumanDestroyTargetBehavior::kTypeIndex), 0);
    // ordersGiven is set by now, so a further update only watches the target and the count stays
    // at 1.
    Update(&b, t, done);
    EXPECT_EQ(Count(t->members[0], HumanDestroyTargetBehavior::kTypeIndex), 1);

    // Disabled and destroyed are tried one at a time, with the other flag cleared, to show that
    // either alone ends the behaviour.
    names.byName["Depot %s%n"].disabled = true;
    Update(&b, t, done);
    EXPECT_TRUE(done);
    names.byName["Depot %s%n"].disabled = false;
    names.byName["Depot %s%n"].destroyed = true;
    Update(&b, t, done);
    EXPECT_TRUE(done);
}

// The orders count as given only when somebody received one. With an unknown target, or with no
// armed member, each update tries again, so a member who gets a weapon later, as at the end here,
// is still sent.
TEST_F(Mission, DestroyTargetWithoutArmedMembersOrTargetKeepsWaiting)
{
    AIFireTeamController* t = AddTeam(2);
    DestroyTargetBehavior b;
    b.targetName = HvString("Bridge");
    bool done = false;
    Update(&b, t, done); // no such object: never ends
    EXPECT_FALSE(done);
    names.Add("Bridge", 901, false);
    for (int i = 0; i < 3; ++i) {
        Update(&b, t, done);
        EXPECT_FALSE(done);
        EXPECT_FALSE(b.ordersGiven);
    }
    Arm(t->members[1]);
    Update(&b, t, done);
    EXPECT_TRUE(b.ordersGiven);
    EXPECT_EQ(Count(t->members[1], HumanDestroyTargetBehavior::kTypeIndex), 1);
}

// The orders-given flag does not survive writing and reading. The restored behaviour orders
// afresh, and the member, who still has the first order, ends up with two.
TEST_F(Mission, DestroyTargetReadBackOrdersAgain)
{
    AIFireTeamController* t = AddTeam(1);
    Arm(t->members[0]);
    names.Add("Bridge", 901, false);
    DestroyTargetBehavior b;
    b.targetName = HvString("Bridge");
    bool done = false;
    Update(&b, t, done);
    std::ostringstream out;
    b.WriteFields(out);
    DestroyTargetBehavior back;
    std::istringstream in(out.str());
    ASSERT_TRUE(back.ReadFields(in));
    EXPECT_FALSE(back.ordersGiven);
    Update(&back, t, done);
    EXPECT_EQ(Count(t->members[0], HumanDestroyTargetBehavior::kTypeIndex), 2);
}

TEST_F(Mission, DestroyTargetsWithoutANameEndWithALogLine)
{
    LogLines log;
    AIFireTeamController* t = AddTeam(1);
    Arm(t->members[0]);
    names.Add("", 5, false); // a nameless object is never taken
    DestroyTargetBehavior team;
    bool done = false;
    Update(&team, t, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(Count(t->members[0], HumanDestroyTargetBehavior::kTypeIndex), 0);

    FakeVehicleLinks links;
    aitest::FakeVehicle v(7);
    aitest::FakeVehicles()[7] = &v;
    // The controller finds its vehicle through the id, so the fake vehicle must be listed under 7
    // before the first update.
    AIGroundVehicleController g;
    g.vehicleId = 7;
    auto* vb = new VehicleDestroyTargetBehavior();
    g.behaviours->Append(vb);
    g.Update();
    EXPECT_TRUE(g.behaviours->IsEmpty());
    EXPECT_EQ(v.turretAims, 0);
    EXPECT_FALSE(v.weaponBits & AIVehicleController::kFire);
    // The check for an empty name comes before any lookup. Otherwise the nameless object added
    // above would be found and taken as the target.
    EXPECT_TRUE(names.asked.empty());
    // The searched text includes the word before the behaviour's name, because "DestroyTarget has
    // no target name" alone is also the tail of the vehicle's line and would count it for the
    // team.
    int32_t teamLines = 0, vehicleLines = 0;
    for (const std::string& l : LogLines::Lines()) {
        teamLines += l.find("warning:  DestroyTarget has no target name") != std::string::npos;
        vehicleLines += l.find("warning:  VehicleDestroyTarget has no target name") != std::string::npos;
    }
    EXPECT_EQ(teamLines, 1);
    EXPECT_EQ(vehicleLines, 1);
}

// ---- the soldier's destroy target

class HumanDestroy : public Mission {
protected:
    // One armed soldier and a target 20 units along +x from its eyes. The behaviour is a plain
    // member updated by hand and not part of the soldier's stack, so each test steps through its
    // phases one update at a time.
    HumanDestroy()
    {
        team = AddTeam(1);
        s = team->members[0];
        h = Arm(s);
        target = &names.Add("Tank", 950, true);
        target->aimTarget = s->eyePosition + HvVector3(20.0f, 0.0f, 0.0f);
        b.SetTargetName(HvString("Tank"));
    }
    AIFireTeamController* team = nullptr;
    AISoldierController* s = nullptr;
    ArmedHuman* h = nullptr;
    // Points into the name world's map, so a test changes the target by writing through it. It is
    // valid as long as the entry is not erased.
    AINamedObject* target = nullptr;
    HumanDestroyTargetBehavior b;
};

// Phase 0 only ends when the soldier is out of the sitting stance and no stance change is running:
// stance 2 asks for 1, stance 1 with a change still going on waits, and only the third update
// moves on to phase 1 and asks for the weapon.
TEST_F(HumanDestroy, StandsUpFromSittingAndWaitsForTheStanceChange)
{
    h->stance = 2;
    bool done = false;
    Update(&b, s, done);
    EXPECT_EQ(s->wantedStance, 1);
    EXPECT_EQ(b.phase, 0);
    h->stance = 1;
    h->changing = true;
    Update(&b, s, done);
    EXPECT_EQ(b.phase, 0);
    h->changing = false;
    Update(&b, s, done);
    EXPECT_EQ(b.phase, 1);
    EXPECT_EQ(s->weaponSelector->wantedKind, HumanDestroyTargetBehavior::kKindWeaponType5);
}

// The phases run 0 to 1 when weapon and stance are ready, 1 to 2 when the aim has been taken, and
// back to 1 once the firing interval is over. Firing happens in phase 2, and only while the wanted
// facing agrees with the real one.
TEST_F(HumanDestroy, FiresOnlyWhileFacingAndAimsAgainAfterTheInterval)
{
    h->skill = 16; // no aim delay
    bool done = false;
    Update(&b, s, done); // phase 0 -> 1
    EXPECT_EQ(b.aimDelay, 0.0f);
    h->state.facing = HvVector3(1, 0, 0);
    Update(&b, s, done); // aims, ready at once
    EXPECT_EQ(b.phase, 2);
    // The body faces +x while the wish is now +y, a right angle apart, so this update must neither
    // fire nor leave phase 2.
    s->wantedFacing = HvVector3(0, 1, 0); // turned away
    // Cleared by hand, so that a use bit found afterwards can only come from the next update.
    s->controls->statusFlags = 0;
    Update(&b, s, done);
    EXPECT_FALSE(s->controls->statusFlags & AISoldierController::kUseItem);
    EXPECT_EQ(b.phase, 2);
    s->wantedFacing = HvVector3(1, 0, 0);
    Update(&b, s, done);
    EXPECT_TRUE(s->controls->statusFlags & AISoldierController::kUseItem);
    EXPECT_EQ(b.phase, 2); // the firing interval has not passed
    Advance(0.25f);
    Update(&b, s, done);
    EXPECT_EQ(b.phase, 1);
}

TEST_F(HumanDestroy, AimDelayGrowsWithDistanceAndShrinksWithSkill)
{
    h->skill = 8;
    b.targetPoint = h->GetAimPoint() + HvVector3(0, 50, 0);
    // The delay has a random part, hence twenty draws against both ends of the range. At 50 units
    // the sum lies between 1.25 and 1.5, and half of it between 0.625 and 0.75; the small margin
    // covers rounding.
    for (int i = 0; i < 20; ++i) {
        b.ComputeAimDelay(s);
        // (r + 50 x 0.02 + 0.25) x (1 - 8/16), r in [0, 0.25]
        EXPECT_GE(b.aimDelay, 0.625f - 1e-5f);
        EXPECT_LE(b.aimDelay, 0.75f + 1e-5f);
    }
}

TEST_F(HumanDestroy, ADestroyedOrInactiveTargetEndsAndRestoresTheWeaponChoice)
{
    for (int which = 0; which < 2; ++which) {
        // A new behaviour for each round, since the one before has ended and would start from its
        // last phase.
        HumanDestroyTargetBehavior one;
        one.SetTargetName(HvString("Tank"));
        *target = AINamedObject{};
        // The reset above wipes the id along with the flags, so it is put back; the behaviour
        // needs a valid target for its first update, which must get as far as choosing the weapon.
        target->id = 950;
        bool done = false;
        Update(&one, s, done);
        EXPECT_EQ(s->weaponSelector->wantedKind, HumanDestroyTargetBehavior::kKindWeaponType5);
        (which == 0 ? target->destroyed : target->inactive) = true;
        Update(&one, s, done);
        EXPECT_TRUE(done);
        // The weapon wish belongs to the soldier and outlives the behaviour. Without this reset
        // the soldier would go on preferring type 5 for whatever it does next.
        EXPECT_EQ(s->weaponSelector->wantedKind, HumanDestroyTargetBehavior::kKindDefault);
    }
}

// Neither case is an end: without a weapon, or with a name nobody bears, the behaviour stays in
// phase 0 and looks again at the next update.
TEST_F(HumanDestroy, WaitsWithoutAWeaponOrATarget)
{
    h->armed = false;
    bool done = false;
    Update(&b, s, done);
    EXPECT_EQ(b.phase, 0);
    h->armed = true;
    b.SetTargetName(HvString("Nothing"));
    Update(&b, s, done);
    EXPECT_FALSE(done);
    EXPECT_EQ(b.phase, 0);
}

// ---- the vehicle's destroy target

class VehicleDestroy : public Mission {
protected:
    // The bunker stands 300 along +x. The behaviour is handed to the controller's stack, and b is
    // kept only for looking inside: it may be used as long as the behaviour has not ended.
    VehicleDestroy()
    {
        aitest::FakeVehicles()[7] = &v;
        g.vehicleId = 7;
        target = &names.Add("Bunker", 960, false);
        target->aimTarget = HvVector3(300.0f, 0.0f, 0.0f);
        b = new VehicleDestroyTargetBehavior();
        b->targetName = HvString("Bunker");
        g.behaviours->Append(b);
    }
    // One step of a tenth of a second: the clock moves first, then the controller runs once. The
    // result tells whether this update left the fire bit set.
    bool Tick()
    {
        Advance(0.1f);
        g.Update();
        return (v.weaponBits & AIVehicleController::kFire) != 0;
    }
    FakeVehicleLinks links;
    aitest::FakeVehicle v{7};
    AIGroundVehicleController g;
    AINamedObject* target = nullptr;
    VehicleDestroyTargetBehavior* b = nullptr;
};

// From a cold start the first shot needs the 7.5 of the cycle, and each later one also an extra
// reload of at least 2, so the shots lie at least 9.5 apart.
TEST_F(VehicleDestroy, FiresAfterAFullCycleThenWaitsLonger)
{
    const float start = HvClock::GetInstance()->gameTime;
    std::vector<float> shots;
    // At most 400 ticks, which is 40 on the clock: enough for two shots, and a bound that keeps
    // the test from hanging when the vehicle never fires.
    for (int i = 0; i < 400 && shots.size() < 3; ++i)
        if (Tick()) shots.push_back(HvClock::GetInstance()->gameTime);
    ASSERT_GE(shots.size(), 2u);
    EXPECT_GE(shots[0] - start, 7.5f);
    EXPECT_LE(shots[0] - start, 7.5f + 2.0f + 0.5f);
    for (size_t i = 1; i < shots.size(); ++i) EXPECT_GE(shots[i] - shots[i - 1], 9.5f);
    EXPECT_EQ(g.weaponSelector.wantedKind, AIVehicleWeaponSelector::kThrown);
    // Two degrees in radians, the tolerance the behaviour passes on to the turret.
    EXPECT_FLOAT_EQ(v.tolerance, 3.14159265f / 90.0f);
    // The lobbed aim stands on the target's vertical line.
    EXPECT_FLOAT_EQ(b->aimPoint.x, 300.0f);
    EXPECT_EQ(b->targetId, 960u);
}

// Two separate conditions guard the shot. Being on target moves the state from aiming to firing,
// and being within tolerance releases the shot itself; after it the state returns to the start
// with a new random extra reload of 2 to 5.
TEST_F(VehicleDestroy, HoldsFireUntilOnTargetAndWithinTolerance)
{
    v.onTarget = false;
    // Twelve seconds, longer than the 7.5 of a cycle, so it is the aim and not the reload that
    // holds the fire.
    for (int i = 0; i < 120; ++i) EXPECT_FALSE(Tick());
    EXPECT_EQ(b->state, VehicleDestroyTargetBehavior::kAim);
    v.onTarget = true;
    v.withinTolerance = false;
    Tick();
    EXPECT_EQ(b->state, VehicleDestroyTargetBehavior::kFire);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Tick());
    v.withinTolerance = true;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(b->state, VehicleDestroyTargetBehavior::kStartAiming);
    EXPECT_GE(b->extraReload, 2.0f);
    EXPECT_LE(b->extraReload, 5.0f);
}

// An aim that cannot be reached starts the cycle again instead of leaving it to run out. The
// attempt is given up at every second tick: in even rounds the last fire time equals the clock, in
// odd ones it lies one tick of 0.1 behind, so the reload never completes.
TEST_F(VehicleDestroy, AnUnreachableAimNeverFires)
{
    v.reachable = false;
    for (int i = 0; i < 200; ++i) {
        EXPECT_FALSE(Tick());
        EXPECT_FLOAT_EQ(b->lastFireTime, HvClock::GetInstance()->gameTime - (i % 2 ? 0.1f : 0.0f));
    }
}

TEST_F(VehicleDestroy, EndsWithTheTargetNotWithItsOwnVehicle)
{
    Tick();
    v.destroyed = true;
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_FALSE(g.behaviours->IsEmpty());
    v.destroyed = false;
    // This also makes the target pointer of the fixture stale, which is why it is fetched again
    // from Add below before it is used.
    names.byName.clear(); // the target has gone: nothing to do, and no end
    Tick();
    EXPECT_FALSE(g.behaviours->IsEmpty());
    target = &names.Add("Bunker", 960, false);
    target->destroyed = true;
    Tick();
    EXPECT_TRUE(g.behaviours->IsEmpty());
}

// With no horizontal distance to the target there is no direction to normalise, and a division by
// that length would give values that are not finite. The aim must stay usable and keep the
// target's height.
TEST_F(VehicleDestroy, ATargetStraightAboveTheMuzzleGivesAFiniteAim)
{
    target->aimTarget = v.GetMuzzlePosition(0) + HvVector3(0, 0, 30);
    Tick();
    EXPECT_TRUE(std::isfinite(b->aimPoint.x) && std::isfinite(b->aimPoint.y) && std::isfinite(b->aimPoint.z));
    EXPECT_EQ(b->aimPoint.z, target->aimTarget.z);
}

// ---- escort

class Escort : public Mission {
protected:
    // A team of three with the escort in its stack. The tests still update b directly through Run,
    // so it stays in the stack, and b stays valid, even after it has reported its end.
    Escort()
    {
        t = AddTeam(3);
        b = new EscortVehicleBehavior();
        b->vehicleName = HvString("Truck");
        b->spacing = 2.5f;
        t->behaviours->Append(b);
    }
    bool Run()
    {
        bool done = false;
        Update(b, t, done);
        return done;
    }
    // What a dispersed member looks like: it runs for cover first, and behind that waits the watch
    // over an arc of 45 degrees, both turned to the same point p. Only x and y of the threat are
    // compared.
    static void ExpectDispersed(AISoldierController* m, const HvVector3& p)
    {
        ASSERT_EQ(m->CurrentType(), RunForCoverBehavior::kTypeIndex);
        auto* run = static_cast<RunForCoverBehavior*>(m->CurrentBehaviour());
        EXPECT_EQ(run->threatPoint.x, p.x);
        EXPECT_EQ(run->threatPoint.y, p.y);
        EXPECT_EQ(run->searchRadius, 30.0f);
        auto* cover = static_cast<CoverAreaBehavior*>(m->behaviours->GetAt(1));
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->typeIndex, CoverAreaBehavior::kTypeIndex);
        EXPECT_EQ(cover->watchPoint.x, p.x);
        EXPECT_FLOAT_EQ(cover->arc, 3.14159265f / 4.0f);
        EXPECT_EQ(m->closestGoalApproach, 998001.0f);
        EXPECT_EQ(m->goalPoint.y, m->eyePosition.y);
    }
    AIFireTeamController* t = nullptr;
    EscortVehicleBehavior* b = nullptr;
};

TEST_F(Escort, NoVehicleOfThatNameScattersTheAvailableMembers)
{
    names.Add("Truck", 970, false); // a human, not a vehicle
    // A destroyed member is not available and must keep what it had, which the delay makes
    // visible.
    world.objects[t->members[2]->humanId].destroyed = true;
    t->members[2]->behaviours->Append(new DelayBehavior());
    EXPECT_TRUE(Run());
    // Neither contacts nor an investigation point: their own positions.
    ExpectDispersed(t->members[0], t->members[0]->eyePosition);
    ExpectDispersed(t->members[1], t->members[1]->eyePosition);
    EXPECT_EQ(t->members[2]->CurrentType(), DelayBehavior::kTypeIndex);
}

// Formation places go to every member, with the slot equal to the index in the team, so the places
// stay the same from one order to the next.
TEST_F(Escort, FollowsTheVehicleAndReordersAllWhenOneStackEmpties)
{
    names.Add("Truck", 970, true);
    t->members[1]->morale = 2; // not available: still given a place
    EXPECT_FALSE(Run());
    for (size_t i = 0; i < t->members.size(); ++i) {
        AISoldierController* m = t->members[i];
        ASSERT_EQ(m->CurrentType(), MoveInFormationBehavior::kTypeIndex);
        auto* f = static_cast<MoveInFormationBehavior*>(m->CurrentBehaviour());
        EXPECT_EQ(f->leaderId, 970u);
        EXPECT_EQ(f->spacing, 2.5f);
        EXPECT_EQ(m->formationSlot, uint32_t(i));
    }
    // As long as no stack is empty, a second update leaves the orders alone: the very same
    // behaviour object is still in front.
    AIBehavior* first = t->members[0]->CurrentBehaviour();
    EXPECT_FALSE(Run());
    EXPECT_EQ(t->members[0]->CurrentBehaviour(), first);
    // One empty stack is enough for new orders to all. The delay given to member 0 must vanish
    // with them, so afterwards each stack holds a single behaviour.
    t->members[2]->behaviours->Clear();
    t->members[0]->behaviours->Append(new DelayBehavior());
    EXPECT_FALSE(Run());
    for (AISoldierController* m : t->members) EXPECT_EQ(m->behaviours->GetAt(1), nullptr);
    EXPECT_EQ(t->members[2]->CurrentType(), MoveInFormationBehavior::kTypeIndex);
}

TEST_F(Escort, AVanishedOrDestroyedVehicleEndsItTowardTheNearestContact)
{
    names.Add("Truck", 970, true);
    EXPECT_FALSE(Run());
    // The escort found object 970 at its first update and follows that id from then on. Another
    // truck of the same name, now 971, does not take its place, so the vehicle counts as gone.
    names.byName.erase("Truck");
    names.Add("Truck", 971, true); // the same name on another object does not count
    world.Add(555);
    AIContact c;
    // With a contact known, the members scatter from its position and not from their own, as they
    // did without any.
    c.objectId = 555;
    c.position = HvVector3(30, 4, 0);
    t->contacts.push_back(c);
    EXPECT_TRUE(Run());
    ExpectDispersed(t->members[0], c.position);

    EscortVehicleBehavior again;
    again.vehicleName = HvString("Truck");
    bool done = false;
    Update(&again, t, done);
    EXPECT_FALSE(done);
    names.byName["Truck"].destroyed = true;
    Update(&again, t, done);
    EXPECT_TRUE(done);
}

// Only a ground vehicle's controller can lead a formation; an air vehicle's, listed under the same
// id, gives null.
TEST_F(Escort, AFollowerFindsTheGroundVehiclesControllerAsItsLeader)
{
    FakeVehicleLinks links;
    aitest::FakeVehicle v(970);
    aitest::FakeVehicles()[970] = &v;
    AIGroundVehicleController g;
    g.vehicleId = 970;
    names.Add("Truck", 970, true);
    names.controllers[970] = &g;
    EXPECT_EQ(FindAIControllerOfObject(970), &g);
    AIAirVehicleController air;
    names.controllers[970] = &air;
    EXPECT_EQ(FindAIControllerOfObject(970), nullptr);
    names.controllers[970] = &g;
    // A destroyed vehicle ends the following.
    Run();
    AISoldierController* m = t->members[0];
    // Set on the vehicle itself and not in the name world: the follower learns of the loss through
    // its leader's controller.
    v.destroyed = true;
    bool done = false;
    Update(m->CurrentBehaviour(), m, done);
    EXPECT_TRUE(done);
}

// ---- ride

class Ride : public Mission {
protected:
    // The truck is known by name from the start, and truck points at its entry, so a test can
    // disable or move it while somebody rides.
    Ride()
    {
        t = AddTeam(2);
        s = t->members[0];
        truck = &names.Add("Truck", 980, true);
    }
    AIFireTeamController* t = nullptr;
    AISoldierController* s = nullptr;
    AINamedObject* truck = nullptr;
};

// The ride runs from boarding through being aboard to finished. Boarding posts 449, seats the
// rider and bars the team from engaging; leaving posts 450 and takes both back.
TEST_F(Ride, BoardsWithMessage449AndLeavesWhenTheVehicleStops)
{
    RideBehavior b;
    b.SetVehicle(HvString("Truck"), true);
    // Set to true first, so that the change made by boarding can be seen.
    t->engagementAllowed = true;
    bool done = false;
    Update(&b, s, done);
    EXPECT_FALSE(done);
    EXPECT_EQ(b.phase, RideBehavior::kAboard);
    EXPECT_EQ(s->wantedStance, 3);
    EXPECT_FALSE(t->engagementAllowed);
    ASSERT_EQ(SentMessages().size(), 1u);
    const Sent& board = SentMessages()[0];
    EXPECT_EQ(board.id, 449);
    EXPECT_EQ(board.group, 1);
    EXPECT_EQ(board.longs, (std::vector<int32_t>{980, int32_t(s->humanId)}));
    EXPECT_EQ(board.bools, (std::vector<bool>{true}));

    // A disabled vehicle is not left at once but only when it has nearly stopped: a speed of 0.2
    // keeps the rider aboard, 0.09 lets it out.
    truck->disabled = true;
    truck->velocity = HvVector3(0.2f, 0, 0); // still rolling
    Update(&b, s, done);
    EXPECT_EQ(b.phase, RideBehavior::kAboard);
    EXPECT_EQ(SentMessages().size(), 1u);
    truck->velocity = HvVector3(0.09f, 0, 0);
    Update(&b, s, done);
    EXPECT_EQ(b.phase, RideBehavior::kFinished);
    ASSERT_EQ(SentMessages().size(), 2u);
    EXPECT_EQ(SentMessages()[1].id, 450);
    EXPECT_EQ(SentMessages()[1].longs, (std::vector<int32_t>{980, int32_t(s->humanId)}));
    EXPECT_EQ(s->wantedStance, 0);
    EXPECT_TRUE(t->engagementAllowed);
    // Leaving and ending take two updates: the first posts the message and restores the stance,
    // the next one only reports done.
    EXPECT_FALSE(done);
    Update(&b, s, done);
    EXPECT_TRUE(done);
}

// A name that leads to no vehicle ends the ride before boarding: the phase stays at the start and
// nothing is posted, so there is nothing to undo.
TEST_F(Ride, ANameOfNothingOrOfANonVehicleEndsWithoutEffect)
{
    names.Add("Hut", 981, false);
    for (const char* name : {"Hut", "Nowhere", ""}) {
        RideBehavior b;
        b.SetVehicle(HvString(name), false);
        bool done = false;
        Update(&b, s, done);
        EXPECT_TRUE(done) << name;
        EXPECT_EQ(b.phase, RideBehavior::kBoard);
    }
    EXPECT_TRUE(SentMessages().empty());
    RideBehavior waiting; // "X": no vehicle yet
    bool done = false;
    Update(&waiting, s, done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(SentMessages().empty());
}

// The vehicle is found again by name on reading, but the driver flag is not kept: a rider written
// as a driver comes back as a passenger and boards with false.
TEST_F(Ride, ARestoredRiderBoardsAsAPassenger)
{
    RideBehavior b;
    b.SetVehicle(HvString("Truck"), true);
    std::ostringstream out;
    b.WriteFields(out);
    RideBehavior back;
    std::istringstream in(out.str());
    ASSERT_TRUE(back.ReadFields(in));
    EXPECT_EQ(back.vehicleObjectId, 980);
    EXPECT_FALSE(back.asDriver);
    bool done = false;
    Update(&back, s, done);
    ASSERT_EQ(SentMessages().size(), 1u);
    EXPECT_EQ(SentMessages()[0].bools, (std::vector<bool>{false}));
}

// Without a vehicle there is nobody to send the leave message to, but the team's engagement and
// the rider's stance must still be restored, or both would stay barred after the ride.
TEST_F(Ride, AVanishedVehicleEndsTheRideWithoutALeaveMessage)
{
    RideBehavior b;
    b.SetVehicle(HvString("Truck"), false);
    bool done = false;
    Update(&b, s, done);
    names.byName.clear();
    Update(&b, s, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(SentMessages().size(), 1u);
    EXPECT_TRUE(t->engagementAllowed);
    EXPECT_EQ(s->wantedStance, 0);
}

// ---- state changes and restarts

TEST_F(Mission, TeamStateChangeKindsZeroToFourteen)
{
    // One state change: which setting, its new value, whether it is to be locked, and a text that
    // only kind 12 uses, as the vehicle's name.
    struct Case {
        int32_t kind, value;
        bool lock;
        const char* text;
    };
    const Case cases[] = {
        {0, 5, true, ""}, {1, 2, false, ""}, {2, 1, false, ""}, {3, 2, true, ""}, {4, 3, true, ""},
        {5, 2, true, ""}, {6, 0x103, true, ""}, {7, 2, true, ""}, {8, 1, false, ""}, {9, 0, false, ""},
        {10, 2, true, ""}, {11, 0, false, ""}, {12, 0, true, "Truck"}, {13, 0, false, ""}, {14, 5, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each kind starts with a fresh company, so no locked setting reaches the next round. The
        // companies go first and the humans after them, because the soldiers hold pointers to the
        // humans.
        mgr->ClearCompanies();
        for (auto& [id, h] : aiteam::Humans()) delete h;
        aiteam::Humans().clear();
        company = mgr->CreateCompany(0, "C0");
        platoon = company->CreatePlatoon(0, 0, "P0");
        AIFireTeamController* t = AddTeam(3);
        for (AISoldierController* m : t->members) m->behaviours->Append(new DelayBehavior());
        ArmedHuman* holder = Arm(t->members[1]);
        holder->captive = 77;
        // An unavailable member separates the two sorts of change: settings such as pace and
        // stance lock reach it too, but new behaviours such as fleeing, captivity or riding pass
        // it by and leave its delay in place.
        t->members[2]->morale = 2; // not available
        auto* change = new TeamStateChangeBehavior();
        change->kind = c.kind;
        change->value = c.value;
        change->lock = c.lock;
        change->text = HvString(c.text);
        t->behaviours->Append(change);
        t->behaviours->Append(new DelayBehavior());
        // Taken before the update, so that the kinds without effect can be compared with what the
        // team really had.
        const int32_t combat = t->combatROE, movement = t->movementROE, formation = int32_t(t->formationType);
        SentMessages().clear();
        // Run through the stack this time, so the finished change is also removed.
        t->behaviours->UpdateTeam(t);
        AISoldierController* m0 = t->members[0];
        // The change always ends at its first update.
        for (int32_t i = 0; AIBehavior* b = t->behaviours->GetAt(i); ++i)
            EXPECT_NE(b->typeIndex, TeamStateChangeBehavior::kTypeIndex);
        switch (c.kind) {
        case 1: EXPECT_EQ(t->combatROE, 2); break;
        case 2: EXPECT_EQ(t->movementROE, 1); break;
        case 3:
            for (AISoldierController* m : t->members) EXPECT_TRUE(m->pace == 2 && m->paceLocked);
            break;
        case 4:
            EXPECT_EQ(m0->wantedStance, 3);
            for (AISoldierController* m : t->members) EXPECT_TRUE(m->stanceLocked);
            break;
        case 5:
            EXPECT_EQ(world.objects[m0->humanId].alert, 2);
            EXPECT_TRUE(m0->noAlertChange);
            break;
        // The value 0x103 arrives as item index 3, the value of its low byte.
        case 6: EXPECT_EQ(m0->GetControls().itemIndex, 3); EXPECT_TRUE(m0->keptFlag2); break;
        case 7: EXPECT_EQ(int32_t(t->formationType), 2); EXPECT_TRUE(t->keptFlag); break;
        case 8:
            // This kind also clears the stacks, so even the delay behind the change is gone; the
            // others leave it standing.
            EXPECT_TRUE(t->reactionsOff);
            EXPECT_TRUE(t->behaviours->IsEmpty());
            for (AISoldierController* m : t->members) EXPECT_TRUE(m->behaviours->IsEmpty() && m->directedOnly);
            break;
        case 9:
            for (AISoldierController* m : t->members) EXPECT_FALSE(m->keptFlag3);
            break;
        case 10:
            ASSERT_EQ(m0->CurrentType(), FleeBehavior::kTypeIndex);
            EXPECT_EQ(static_cast<FleeBehavior*>(m0->CurrentBehaviour())->state, 3);
            EXPECT_TRUE(static_cast<FleeBehavior*>(m0->CurrentBehaviour())->flag);
            EXPECT_EQ(t->members[2]->CurrentType(), DelayBehavior::kTypeIndex);
            break;
        case 11:
            EXPECT_EQ(m0->CurrentType(), CaptiveBehavior::kTypeIndex);
            EXPECT_EQ(t->members[2]->CurrentType(), DelayBehavior::kTypeIndex);
            break;
        // Only one of the riders becomes the driver, the first member; the next one goes as a
        // passenger in the same vehicle.
        case 12: {
            ASSERT_EQ(m0->CurrentType(), RideBehavior::kTypeIndex);
            auto* r0 = static_cast<RideBehavior*>(m0->CurrentBehaviour());
            auto* r1 = static_cast<RideBehavior*>(t->members[1]->CurrentBehaviour());
            EXPECT_STREQ(r0->vehicleName.CStr(), "Truck");
            EXPECT_TRUE(r0->asDriver);
            EXPECT_FALSE(r1->asDriver);
            EXPECT_EQ(t->members[2]->CurrentType(), DelayBehavior::kTypeIndex);
            break;
        }
        case 13:
            // Nobody rides: the member holding a captive lets it go.
            ASSERT_EQ(SentMessages().size(), 1u);
            EXPECT_EQ(SentMessages()[0].id, 450);
            EXPECT_EQ(SentMessages()[0].longs[0], 77);
            break;
        // Kinds 0 and 14 fall through to here: the change ends like the others but touches no
        // setting, no member and no message.
        default:
            EXPECT_EQ(t->combatROE, combat);
            EXPECT_EQ(t->movementROE, movement);
            EXPECT_EQ(int32_t(t->formationType), formation);
            for (AISoldierController* m : t->members) {
                EXPECT_FALSE(m->paceLocked || m->stanceLocked || m->noAlertChange || m->directedOnly);
                EXPECT_EQ(m->CurrentType(), DelayBehavior::kTypeIndex);
            }
            EXPECT_EQ(t->behaviours->GetAt(0)->typeIndex, DelayBehavior::kTypeIndex);
            EXPECT_TRUE(SentMessages().empty());
        }
    }
}

// The lock does not hold against a further order of the same kind: pace 2 is set and locked, then
// 0 replaces it and is locked in turn.
TEST_F(Mission, ALockedPaceStillGivesWayToTheNextPaceChange)
{
    AIFireTeamController* t = AddTeam(2);
    for (int32_t pace : {2, 0}) {
        TeamStateChangeBehavior c;
        c.kind = 3;
        c.value = pace;
        c.lock = true;
        bool done = false;
        Update(&c, t, done);
        EXPECT_TRUE(done);
        for (AISoldierController* m : t->members) EXPECT_TRUE(m->pace == pace && m->paceLocked);
    }
}

// The change puts the hold in front of the stack while it is itself running from there. Afterwards
// just the hold and the old delay may remain, with the change gone and the delay not lost.
TEST_F(Mission, AHoldOrderLeavesTheHoldAtTheHeadAndEndsTheChange)
{
    AIFireTeamController* t = AddTeam(2);
    auto* c = new TeamStateChangeBehavior();
    c->kind = 2;
    c->value = 0;
    t->behaviours->Append(c);
    t->behaviours->Append(new DelayBehavior());
    t->behaviours->UpdateTeam(t);
    EXPECT_EQ(t->movementROE, 0);
    ASSERT_NE(t->behaviours->GetAt(0), nullptr);
    EXPECT_EQ(t->behaviours->GetAt(0)->typeIndex, TeamHoldBehavior::kTypeIndex);
    EXPECT_EQ(t->behaviours->GetAt(1)->typeIndex, DelayBehavior::kTypeIndex);
    EXPECT_EQ(t->behaviours->GetAt(2), nullptr);
}

TEST_F(Mission, VehicleStateChangeSetsOnlyTheCruiseSpeed)
{
    // Shared by both rounds: the first sets 7.5, and the second, of kind 2 with value 1.0, must
    // leave that speed alone.
    AIGroundVehicleController g;
    for (int32_t kind : {1, 2}) {
        VehicleStateChangeBehavior c;
        c.kind = kind;
        c.value = kind == 1 ? 7.5f : 1.0f;
        bool done = false;
        AIBehavior* pushed = nullptr;
        c.UpdateVehicle(&g, done, pushed);
        EXPECT_TRUE(done);
        EXPECT_EQ(g.cruiseSpeed, 7.5f);
    }
}

namespace plan {
int32_t asked = -1;
// Writes the plan number into the duration of the behaviour it appends, so the test can tell from
// the stack alone which plan was built.
bool Team(AIFireTeamController* t, int32_t n)
{
    asked = n;
    auto* d = new DelayBehavior();
    d->duration = float(n);
    t->behaviours->Append(d);
    return true;
}
bool Vehicle(AIVehicleController* v, int32_t n)
{
    asked = n;
    v->behaviours->Append(new DelayBehavior());
    return true;
}
} // namespace plan

TEST_F(Mission, PlanRestartsRebuildTheStackFromThePlan)
{
    LogLines log;
    AIFireTeamController* t = AddTeam(1);
    // Two further behaviours behind the restart show whether the old stack was kept or replaced.
    auto fill = [&](AIBehaviorStack* s, AIBehavior* restart) {
        s->Append(restart);
        s->Append(new DelayBehavior());
        s->Append(new TeamHoldBehavior());
    };
    // Without a builder the restart only ends, with a log line.
    auto* r = new TeamRestartPlanBehavior();
    r->planNumber = 4;
    fill(t->behaviours, r);
    // With no builder installed the old plan has to go on: only the restart leaves the stack and
    // the delay behind it moves to the front.
    t->behaviours->UpdateTeam(t);
    EXPECT_EQ(t->behaviours->GetAt(0)->typeIndex, DelayBehavior::kTypeIndex);
    EXPECT_EQ(LogLines::Lines().size(), 1u);

    AINamedWorld::InstallPlanBuilder({plan::Team, plan::Vehicle});
    t->behaviours->Clear();
    r = new TeamRestartPlanBehavior();
    r->planNumber = 4;
    fill(t->behaviours, r);
    // With a builder the old stack is emptied before the plan is built. What is left is the single
    // delay of plan 4, and neither of the two that fill had added.
    t->behaviours->UpdateTeam(t);
    EXPECT_EQ(plan::asked, 4);
    ASSERT_NE(t->behaviours->GetAt(0), nullptr);
    EXPECT_EQ(static_cast<DelayBehavior*>(t->behaviours->GetAt(0))->duration, 4.0f);
    EXPECT_EQ(t->behaviours->GetAt(1), nullptr);

    AIGroundVehicleController g;
    auto* vr = new VehicleRestartPlanBehavior();
    vr->planNumber = 9;
    g.behaviours->Append(vr);
    g.behaviours->Append(new VehicleStateChangeBehavior());
    g.behaviours->UpdateVehicle(&g);
    EXPECT_EQ(plan::asked, 9);
    EXPECT_EQ(g.behaviours->GetAt(0)->typeIndex, DelayBehavior::kTypeIndex);
    EXPECT_EQ(g.behaviours->GetAt(1), nullptr);
    // The builder is global, so it is taken out again; otherwise later tests would restart plans
    // through these functions.
    AINamedWorld::InstallPlanBuilder({});
}

// ---- the fights for a zone and a vehicle

class Defend : public Mission {
protected:
    // A team of n behind an engagement, behind which the guarded behaviour.
    AIFireTeamController* Guarding(int32_t n, AIBehavior* guarded)
    {
        // The order matters: the fights look for what they guard behind the engagement in the
        // team's stack. Passing null leaves the engagement alone there.
        AIFireTeamController* t = AddTeam(n);
        t->SetLeader(t->members[0]);
        t->behaviours->Append(new TeamEngagementBehavior());
        if (guarded) t->behaviours->Append(guarded);
        return t;
    }
    // A post sees what lies within 0.5 radians of its facing. From (5, 0, 0) facing +x, a threat
    // at (40, 0, 0) is straight ahead; a post facing -x has it at its back.
    static AIPlatoonWaypoint Post(const HvVector3& at, const HvVector3& facing)
    {
        AIPlatoonWaypoint w;
        w.position = at;
        w.facing = facing;
        w.halfAngle = 0.5f;
        w.zonePost = true;
        return w;
    }
    // Puts the object into the world and returns a contact at the same place, so that belief and
    // world agree.
    AIContact Contact(uint32_t id, const HvVector3& at)
    {
        world.Add(id).position = at;
        AIContact c;
        c.objectId = id;
        c.position = at;
        return c;
    }
    // Whether a member suppresses is decided by chance. Counting the results lets a test work out
    // the expected remaining chance without fixing the random numbers.
    static int32_t Suppressions(AIFireTeamController* t)
    {
        int32_t n = 0;
        for (AISoldierController* m : t->members) n += Count(m, SuppressBehavior::kTypeIndex);
        return n;
    }
};

// The behaviour behind the engagement is a delay, which has no posts, so the fight ends at its
// first update.
TEST_F(Defend, ZoneFightEndsWithoutAZoneBehindTheEngagement)
{
    AIFireTeamController* t = Guarding(2, new DelayBehavior());
    DefendZoneBehavior b;
    bool done = false;
    Update(&b, t, done);
    EXPECT_TRUE(done);
}

TEST_F(Defend, ZoneFightPostsMembersAtFreePostsThatSeeTheirThreat)
{
    auto* zone = new TeamDefendZoneBehavior();
    AIFireTeamController* t = Guarding(3, zone);
    const HvVector3 threat(40, 0, 0);
    t->contacts.push_back(Contact(600, threat));
    zone->coverPoints.push_back(Post(HvVector3(5, 0, 0), HvVector3(1, 0, 0)));   // sees the threat
    zone->coverPoints.push_back(Post(HvVector3(4, 1, 0), HvVector3(-1, 0, 0)));  // faces away
    zone->coverPoints.push_back(Post(HvVector3(3, 2, 0), HvVector3(1, 0, 0)));   // sees it, held by another
    zone->coverPoints[2].assignedObject = 12345;
    DefendZoneBehavior b;
    bool done = false;
    Update(&b, t, done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(b.started);
    // The first member takes the one free post facing the threat.
    AISoldierController* m0 = t->members[0];
    EXPECT_EQ(m0->startWaypoint, &zone->coverPoints[0]);
    EXPECT_EQ(zone->coverPoints[0].assignedObject, int32_t(m0->humanId));
    EXPECT_EQ(m0->CurrentType(), LocationBehavior::kTypeIndex);
    EXPECT_EQ(m0->behaviours->GetAt(1)->typeIndex, CoverAreaBehavior::kTypeIndex);
    EXPECT_EQ(zone->coverPoints[2].assignedObject, 12345);
    // The others fight from where they are; the chance halves per suppression.
    for (int i = 1; i < 3; ++i) {
        const int32_t first = t->members[i]->CurrentType();
        EXPECT_TRUE(first == RunForCoverBehavior::kTypeIndex || first == SuppressBehavior::kTypeIndex);
    }
    // The chance starts at 0.75: one suppressing member leaves 0.375, two leave 0.1875.
    EXPECT_FLOAT_EQ(b.chance, 0.75f * std::pow(0.5f, float(Suppressions(t))));

    // The review moves the farthest covering member to a free post nearer
    // the threat and frees the post it held.
    t->members[1]->behaviours->Clear();
    t->members[2]->behaviours->Clear();
    m0->behaviours->Clear();
    m0->behaviours->PushFront(AINewCoverArea(threat, HvVector3(1, 0, 0), 0.2f));
    // The distance to the threat decides, but only among members free to move. This one is 90 away
    // and busy with a delay; member 2 at about 40 is farther than member 0 at 35, so it is the one
    // sent to the new post 20 from the threat.
    t->members[1]->eyePosition = HvVector3(-50, 0, 0); // farthest, but busy
    t->members[1]->behaviours->PushFront(new DelayBehavior());
    zone->coverPoints.push_back(Post(HvVector3(20, 0, 0), HvVector3(1, 0, 0)));
    m0->eyePosition = HvVector3(5, 0, 1.5f);
    t->members[2]->eyePosition = HvVector3(0, 2, 1.5f);
    // Time must pass before the posts are looked at again; without it the next update would leave
    // everybody where they are.
    Advance(12.5f);
    Update(&b, t, done);
    AISoldierController* moved = t->members[2];
    EXPECT_EQ(moved->startWaypoint, &zone->coverPoints[3]);
    EXPECT_EQ(zone->coverPoints[3].assignedObject, int32_t(moved->humanId));
}

TEST_F(Defend, ZoneFightMovesToFreeTheOldPostAndChargesOnlyWhenBrave)
{
    auto* zone = new TeamPatrolZoneBehavior();
    AIFireTeamController* t = Guarding(1, zone);
    AISoldierController* m = t->members[0];
    const HvVector3 threat(40, 0, 1.5f);
    t->contacts.push_back(Contact(600, threat));
    // The patrol has run: it knows its team.
    bool ran = false;
    AIBehavior* none = nullptr;
    zone->UpdateTeam(t, ran, none);
    zone->coverPoints.push_back(Post(HvVector3(-10, 0, 0), HvVector3(1, 0, 0)));
    DefendZoneBehavior b;
    bool done = false;
    Update(&b, t, done);
    ASSERT_EQ(m->startWaypoint, &zone->coverPoints[0]);
    zone->coverPoints.push_back(Post(HvVector3(10, 0, 0), HvVector3(1, 0, 0)));
    m->behaviours->Clear();
    m->eyePosition = HvVector3(-10, 0, 1.5f);
    // Only posts that bring the member closer count: it stands at x -10, 50 from the threat, and
    // the post at x 10 is 30 away.
    AIPlatoonWaypoint* w = DefendZoneBehavior::FindPostToward(zone->coverPoints, m, threat);
    ASSERT_EQ(w, &zone->coverPoints[1]);
    // Taking a post also gives up the old one, whose holder goes back to -1. Otherwise the old
    // post would stay blocked for the others.
    DefendZoneBehavior::Post(m, *w);
    EXPECT_EQ(zone->coverPoints[0].assignedObject, -1);
    EXPECT_EQ(zone->coverPoints[1].assignedObject, int32_t(m->humanId));

    // No post ahead: a member of courage 0.666 stays, a braver one charges.
    zone->coverPoints[1].assignedObject = 999;
    // The limit is exclusive: exactly 0.666 stays, and only a value above it sends the member
    // forward. The post ahead is held by object 999, so the charge is the only way left.
    for (float courage : {0.666f, 0.7f}) {
        m->behaviours->Clear();
        m->courage = courage;
        b.Reassign(t, zone->coverPoints);
        EXPECT_EQ(m->CurrentType() == LocationBehavior::kTypeIndex, courage > 0.666f) << courage;
    }
    // A patrol that ends lets go of the posts its members hold.
    m->SetStartPathPoint(&zone->coverPoints[0]);
    // The end of the patrol must clear the members' pointers, since they point at posts that
    // belong to the patrol itself.
    t->behaviours->EndLast();
    EXPECT_EQ(m->startWaypoint, nullptr);
}

TEST_F(Defend, ZoneFightWithoutContactsWatchesTenUnitsAhead)
{
    auto* zone = new TeamDefendZoneBehavior();
    AIFireTeamController* t = Guarding(1, zone);
    AISoldierController* m = t->members[0];
    m->forward = HvVector3(0, 1, 0);
    DefendZoneBehavior b;
    bool done = false;
    Update(&b, t, done);
    AIBehavior* head = m->CurrentBehaviour();
    // By chance the member may suppress first; the run for cover is then the next one behind it.
    if (head->typeIndex == SuppressBehavior::kTypeIndex) head = m->behaviours->GetAt(1);
    ASSERT_EQ(head->typeIndex, RunForCoverBehavior::kTypeIndex);
    EXPECT_FLOAT_EQ(static_cast<RunForCoverBehavior*>(head)->threatPoint.y, m->eyePosition.y + 10.0f);
    // The zone is looked up every tick: once it has gone, the fight ends.
    t->behaviours->EndLast();
    Update(&b, t, done);
    EXPECT_TRUE(done);
}

// Joins the parts the fight follows: the escort behind the engagement gives the name, the name
// world its id 990, and that id leads to both the controller and the fake vehicle.
class DefendVehicle : public Defend {
protected:
    DefendVehicle()
    {
        aitest::FakeVehicles()[990] = &v;
        g.vehicleId = 990;
        names.Add("Truck", 990, true);
        names.controllers[990] = &g;
        auto* escort = new EscortVehicleBehavior();
        escort->vehicleName = HvString("Truck");
        t = Guarding(3, escort);
    }
    FakeVehicleLinks links;
    aitest::FakeVehicle v{990};
    AIGroundVehicleController g;
    AIFireTeamController* t = nullptr;
};

TEST_F(DefendVehicle, StopsTheVehicleAndSendsEveryoneToCover)
{
    t->contacts.push_back(Contact(600, HvVector3(0, 30, 0)));
    t->members[0]->eyePosition = HvVector3(0, 25, 1.5f);
    auto* b = new DefendVehicleBehavior();
    auto* engagement = static_cast<TeamEngagementBehavior*>(t->behaviours->GetAt(0));
    // Pushed into the engagement's own stack and not the team's, because the engagement is the one
    // that must release the vehicle in the end.
    engagement->subStack->PushFront(b);
    bool done = false;
    Update(b, t, done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(g.suspended);
    EXPECT_EQ(b->vehicleObjectId, 990);
    for (AISoldierController* m : t->members) {
        AIBehavior* first = m->CurrentBehaviour();
        if (first->typeIndex == SuppressBehavior::kTypeIndex) first = m->behaviours->GetAt(1);
        ASSERT_EQ(first->typeIndex, RunForCoverBehavior::kTypeIndex);
        // Every member's nearest contact is the one contact.
        EXPECT_EQ(static_cast<RunForCoverBehavior*>(first)->threatPoint.y, 30.0f);
    }
    // Here the chance starts at 0.5, so two suppressing members leave 0.125.
    EXPECT_FLOAT_EQ(b->chance, 0.5f * std::pow(0.5f, float(Suppressions(t))));
    // Started: a second update deploys nothing and suspends nothing again.
    g.Resume();
    Update(b, t, done);
    EXPECT_FALSE(g.suspended);
    // Suspended once more, so that the release below has something to undo.
    g.Suspend();
    // The engagement gives the vehicle back.
    engagement->ReleaseVehicle();
    EXPECT_FALSE(g.suspended);
}

// With nobody left, the team's update empties its whole stack. The vehicle must be resumed on that
// way too, or it would stand still for good with no one to release it.
TEST_F(DefendVehicle, ATeamWipedOutGivesTheVehicleBack)
{
    auto* b = new DefendVehicleBehavior();
    static_cast<TeamEngagementBehavior*>(t->behaviours->GetAt(0))->subStack->PushFront(b);
    bool done = false;
    Update(b, t, done);
    ASSERT_TRUE(g.suspended);
    for (AISoldierController* m : t->members) world.objects[m->humanId].destroyed = true;
    t->Update();
    EXPECT_FALSE(g.suspended);
    EXPECT_TRUE(t->behaviours->IsEmpty());
}

TEST_F(DefendVehicle, WithoutContactsEveryoneTakesTheLeadersPoint)
{
    t->members[0]->forward = HvVector3(1, 0, 0);
    DefendVehicleBehavior b;
    bool done = false;
    Update(&b, t, done);
    // Ten units ahead of the leader's eyes. All members share this point, whatever way they look
    // themselves.
    const float x = t->members[0]->eyePosition.x + 10.0f;
    for (AISoldierController* m : t->members) {
        AIBehavior* first = m->CurrentBehaviour();
        if (first->typeIndex == SuppressBehavior::kTypeIndex) first = m->behaviours->GetAt(1);
        ASSERT_EQ(first->typeIndex, RunForCoverBehavior::kTypeIndex);
        EXPECT_FLOAT_EQ(static_cast<RunForCoverBehavior*>(first)->threatPoint.x, x);
    }
}

// Each of the links is cut in turn: the controller, the vehicle's name and the escort. The middle
// case first starts properly, to show that the vehicle is checked again at later updates.
TEST_F(DefendVehicle, EndsWithoutAnEscortAVehicleOrItsController)
{
    DefendVehicleBehavior b;
    bool done = false;
    names.controllers.clear();
    Update(&b, t, done);
    EXPECT_TRUE(done);
    names.controllers[990] = &g;
    DefendVehicleBehavior held;
    Update(&held, t, done);
    EXPECT_FALSE(done);
    names.byName.clear(); // the vehicle has vanished
    Update(&held, t, done);
    EXPECT_TRUE(done);
    t->behaviours->EndLast(); // no escort behind the engagement
    DefendVehicleBehavior none;
    Update(&none, t, done);
    EXPECT_TRUE(done);
}

// ---- console

namespace console {
// Starts at a value that no lookup returns, so both 42 and -1 prove that the command really set
// something.
int32_t target = -7;
int32_t Find(const char* name) { return std::string(name) == "Red_1" ? 42 : -1; }
void Set(int32_t id) { target = id; }
} // namespace console

TEST(AIConsoleReticule, TargetsTheNamedHumanOrNobody)
{
    aiconsole::Links l;
    l.findHumanId = console::Find;
    l.setCameraTarget = console::Set;
    aiconsole::SetLinks(l);
    char cmd[] = "reticule", red[] = "Red_1", odd[] = "%s%n";
    char* withName[] = {cmd, red};
    aiconsole::Reticule(nullptr, 2, withName);
    EXPECT_EQ(console::target, 42);
    char* unknown[] = {cmd, odd};
    aiconsole::Reticule(nullptr, 2, unknown);
    EXPECT_EQ(console::target, -1);
    // Moved away from -1, the result of the call before, so that the bare command has to set it
    // again.
    console::target = 5;
    char* bare[] = {cmd};
    aiconsole::Reticule(nullptr, 1, bare);
    EXPECT_EQ(console::target, -1);
    aiconsole::SetLinks({});
}

namespace console {
bool playerKnown = true;
int32_t searches = 0;
HvVector3 searchedThreat;
float searchedRadius = 0.0f;
// Fills in the eye even when it answers false, so a caller must go by the return value and not by
// the contents.
bool PlayerEye(HvVector3& eye, HvSimLevel*& level)
{
    eye = HvVector3(1, 2, 3);
    level = nullptr;
    return playerKnown;
}
// Keeps only the last threat and radius but counts every call, so a command that was turned down
// shows as an unchanged count.
bool Cover(const HvVector3&, HvSimLevel*, const HvVector3& threat, float radius)
{
    ++searches;
    searchedThreat = threat;
    searchedRadius = radius;
    return true;
}
} // namespace console

TEST(AIConsoleMarks, MarksRememberThePlayersEyeAndFindCoverNeedsThreeNumbers)
{
    aiconsole::Links l;
    l.findPlayerEye = console::PlayerEye;
    l.findCover = console::Cover;
    aiconsole::SetLinks(l);
    // The marks are global and may still hold something from elsewhere; the first check below
    // needs them empty.
    aiconsole::ClearMarks();
    HvVector3 p;
    HvSimLevel* level = nullptr;
    char mark[] = "mark";
    char* args[] = {mark};
    console::playerKnown = false;
    aiconsole::Mark(nullptr, 1, args);
    EXPECT_FALSE(aiconsole::GetMark(1, p, level));
    console::playerKnown = true;
    // Each mark has its own place: setting the second leaves the first unset, and there is no
    // third.
    aiconsole::Mark2(nullptr, 1, args);
    EXPECT_FALSE(aiconsole::GetMark(1, p, level));
    ASSERT_TRUE(aiconsole::GetMark(2, p, level));
    EXPECT_EQ(p.z, 3.0f);
    EXPECT_FALSE(aiconsole::GetMark(3, p, level));

    char cmd[] = "findcover", x[] = "10", y[] = "-4", z[] = "x1", r[] = "12.5";
    char* two[] = {cmd, x, y};
    // The count includes the command itself, so 3 means two numbers, one short of a point, and no
    // search is started.
    aiconsole::FindCover(nullptr, 3, two);
    EXPECT_EQ(console::searches, 0);
    char* three[] = {cmd, x, y, z};
    aiconsole::FindCover(nullptr, 4, three);
    EXPECT_EQ(console::searches, 1);
    EXPECT_EQ(console::searchedThreat.y, -4.0f);
    EXPECT_EQ(console::searchedThreat.z, 0.0f); // no number reads as 0
    // Without a fifth argument the radius falls back to 5; the call below passes 12.5 and gets
    // just that.
    EXPECT_EQ(console::searchedRadius, 5.0f);
    char* four[] = {cmd, x, y, z, r};
    aiconsole::FindCover(nullptr, 5, four);
    EXPECT_EQ(console::searchedRadius, 12.5f);
    aiconsole::ClearMarks();
    aiconsole::SetLinks({});
}

namespace console {
HvCoverPoint points[3];
bool SoldierEye(const char*, HvVector3& eye, HvSimLevel*& level)
{
    eye = HvVector3();
    level = nullptr;
    return true;
}
// Honours the caller's limit: of the three points only maxCount are handed out, and the return
// value tells how many entries of out are valid.
int32_t Collect(const HvVector3&, HvSimLevel*, const HvCoverPoint** out, int32_t maxCount, float)
{
    int32_t n = 0;
    for (HvCoverPoint& p : points)
        if (n < maxCount) out[n++] = &p;
    return n;
}
} // namespace console

TEST(AIConsoleCover, MarksEachPointThroughTheSessionRulesEffect)
{
    FakeSessionRules rules;
    // Installed as a plain pointer to a local, so it has to be taken out again before the test
    // returns.
    ISimSessionRules::Install(&rules);
    aiconsole::Links l;
    l.findSoldierEye = console::SoldierEye;
    l.collectCover = console::Collect;
    aiconsole::SetLinks(l); // the default marker
    for (int i = 0; i < 3; ++i) console::points[i].position = HvVector3(float(i), 0, 0);
    char cmd[] = "cover", name[] = "Red_1", radius[] = "10", count[] = "2";
    char* args[] = {cmd, name, radius, count};
    aiconsole::Cover(nullptr, 4, args);
    // Three points exist, but the command asked for 2, so two effects appear, the second at the
    // second point's x of 1.
    ASSERT_EQ(rules.effects.size(), 2u);
    EXPECT_EQ(rules.effects[1].x, 1.0f);
    EXPECT_EQ(rules.lastEffect5, 30000.0f);
    ISimSessionRules::Install(nullptr);
    aiconsole::SetLinks({});
}

} // namespace
