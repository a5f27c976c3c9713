// The AI manager: pools, companies in number order, the update gates, the
// controllers' records and the saved AI state.
#include <gtest/gtest.h>

#include "AITestSupport.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/tests/AIFireTeamTestSupport.h"
#include "ai/tests/AICoverVehicle.h"
#include "world/HvCoverPoint.h"
#include "framework/HvClassUtils.h"
#include "framework/HvMessageOrigin.h"
#include "framework/OrlMessageMgr.h"
#include "world/HvSimLevel.h"

using namespace aitest;

namespace {

// These tests drive the one OrlAIMgr instance through its pools, its numbered companies, its tick
// and its saved state, and then through vehicle look-ups, the cover search and the check on who
// may order a fire team. The manager outlives each test, so the fixture empties it before and
// after a run. The tests of the AIManagerSetUp suite do without the fixture, and two of them call
// Initialize themselves after preparing the class utilities and the message router. State tests
// share Populate, WriteState and the byte builders, while the gate test reads its switches and
// counters from file globals.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mgr = OrlAIMgr::GetInstance();
        mgr->ClearCompanies();
        // TearDown does not switch the AI back on, and UpdateGates ends with it off, so it has to
        // be done here for the next test.
        mgr->SetAIEnabled(true);
        mgr->SetGates({});
    }
    void TearDown() override
    {
        mgr->ClearCompanies();
        // The gates of UpdateGates read file globals. Left in place, they would go on deciding
        // whether Update runs in later tests.
        mgr->SetGates({});
    }
    OrlAIMgr* mgr = nullptr;
};

TEST_F(ManagerTest, PoolsStartAtTheirSizesAndGrowByOneBlock)
{
    ASSERT_NE(mgr->AllocStack(), nullptr); // makes the pools
    HvMemoryPool<AIBehaviorStack>* pool = mgr->StackPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Name(), HvString("AIBehaviorBehaviorStack"));
    EXPECT_EQ(pool->ElementsPerBlock(), 50);
    std::vector<AIBehaviorStack*> taken;
    // Both counts are read after the first AllocStack, because the pool has to exist before it can
    // be asked.
    const int32_t blocks = pool->BlockCount();
    const int32_t free = pool->FreeCount();
    // The bound is inclusive, so this takes one stack more than the pool has free. With 49 free it
    // takes 50: the first 49 empty the pool, and the last one forces a new block of 50 and leaves
    // 49 of it free.
    for (int32_t i = 0; i <= free; ++i) taken.push_back(mgr->AllocStack());
    EXPECT_EQ(pool->BlockCount(), blocks + 1);
    EXPECT_EQ(pool->FreeCount(), 49);
    for (AIBehaviorStack* s : taken) mgr->FreeStack(s);

    // A released Location comes back as the same record, reset.
    LocationBehavior* a = mgr->AllocLocationBehavior();
    a->target = HvVector3(1, 2, 3);
    a->pace = 2;
    // The nested stack is filled too, so the reset has to empty it as well as put the plain fields
    // back.
    a->subStack->Append(new DelayBehavior());
    a->Release();
    LocationBehavior* b = mgr->AllocLocationBehavior();
    // The record released last is handed out first. Here a serves only as an address to compare,
    // since its reference was given up above.
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->target.x, 0.0f);
    EXPECT_EQ(b->pace, 0);
    EXPECT_FLOAT_EQ(b->arrivalRadius, 1.65f);
    EXPECT_EQ(b->subStack->Head(), nullptr);
    b->Release();

    MoveInFormationBehavior* m = mgr->AllocMoveInFormationBehavior();
    m->typeIndex = 0;
    m->leaderId = 7;
    // A record linked to itself would send a walk along the list round for ever, so a reset that
    // forgot the link would do harm well away from here.
    m->next = m;
    m->Release();
    MoveInFormationBehavior* m2 = mgr->AllocMoveInFormationBehavior();
    EXPECT_EQ(m2, m);
    EXPECT_EQ(m2->typeIndex, 3);
    EXPECT_EQ(m2->leaderId, 0u);
    EXPECT_EQ(m2->next, nullptr);
    // The recycled record has to start with exactly one reference, so that the single Release
    // below gives it back again.
    EXPECT_EQ(m2->GetRefCount(), 1u);
    m2->Release();
}

TEST_F(ManagerTest, CompaniesAreCreatedInNumberOrder)
{
    // A new company's number has to equal the count so far. With none present only 0 is accepted,
    // so 1 is refused and the count stays 0.
    EXPECT_EQ(mgr->CreateCompany(1, "B"), nullptr);
    EXPECT_EQ(mgr->GetCompanyCount(), 0);
    AICompanyController* a = mgr->CreateCompany(0, "A");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(mgr->CreateCompany(1, "B"), nullptr);
    EXPECT_EQ(mgr->GetCompanyCount(), 2);
    EXPECT_EQ(mgr->GetCompany(0), a);
    EXPECT_EQ(mgr->GetCompany(2), nullptr);
    EXPECT_EQ(mgr->GetCompany(-1), nullptr);

    // Platoons follow the same rule inside their company: the second argument is the platoon's
    // number, and 1 is refused while there is no platoon 0.
    EXPECT_EQ(a->CreatePlatoon(0, 1, "p"), nullptr);
    ASSERT_NE(a->CreatePlatoon(0, 0, "p0"), nullptr);
    EXPECT_EQ(a->GetPlatoon(0)->parentNumber, 0);
    ASSERT_NE(a->CreateGroundVehicleController(0, 0, "tank", 33), nullptr);
    // Number 0 is in use, and the next one accepted would be 1. The refused call must add nothing,
    // which the count of 1 below confirms.
    EXPECT_EQ(a->CreateGroundVehicleController(0, 0, "tank", 33), nullptr);
    EXPECT_EQ(a->GetVehicleCount(), 1);
    EXPECT_EQ(a->GetVehicleController(0)->vehicleId, 33u);
    EXPECT_EQ(a->CountAlive(), 0);
    EXPECT_EQ(a->GetTrailCount(), 0);
    EXPECT_EQ(a->GetPlatoon(0)->GetTrailCount(), 0);

    // The AI is switched off first so that the last check shows Reset turning it on again, and not
    // merely leaving it as it was.
    mgr->SetAIEnabled(false);
    mgr->Reset(false);
    EXPECT_EQ(mgr->GetCompanyCount(), 0);
    EXPECT_TRUE(mgr->IsAIEnabled());
}

// A vehicle controller that counts its ticks.
int g_pre = 0, g_ticks = 0, g_awareness = 0;
// Counts calls in file globals instead of members, so the test can zero and read the counts
// without keeping a pointer to the controller. PreUpdate and Update are counted apart, because a
// tick has to make both calls.
class CountingVehicle : public AIVehicleController {
public:
    CountingVehicle() : AIVehicleController(kGround) {}
    void PreUpdate() override { ++g_pre; }
    void Update() override { ++g_ticks; }
};

// These are globals so that the gate lambdas can read them without a capture, and each row of the
// table can change them after the gates are set.
bool g_mode1 = false, g_group6 = true, g_active = true;

TEST_F(ManagerTest, UpdateGates)
{
    AICompanyController* c = mgr->CreateCompany(0, "A");
    // The controller goes straight into the list, because the company's create calls choose the
    // class themselves and could not make a counting one.
    c->vehicles.push_back(new CountingVehicle);
    OrlAIMgr::Gates gates;
    gates.mode1Active = [] { return g_mode1; };
    gates.inStateGroup6 = [] { return g_group6; };
    gates.objectsActive = [] { return g_active; };
    gates.ensureAwareness = [] { ++g_awareness; };
    mgr->SetGates(gates);
    struct Case {
        bool mode1, group6, active, aiOn;
        int awareness, ticks;
    };
    // The last two columns are the expected awareness calls and controller ticks. A closed gate
    // stops both, as in the second row, where mode 1 is active. With only the AI switched off, as
    // in the last row, awareness is still ensured once but no controller ticks.
    const Case cases[] = {
        {false, true, true, true, 1, 1},  {true, true, true, true, 0, 0},   {false, false, true, true, 0, 0},
        {false, true, false, true, 0, 0}, {true, false, false, true, 0, 0}, {false, true, true, false, 1, 0},
    };
    for (const Case& k : cases) {
        g_mode1 = k.mode1, g_group6 = k.group6, g_active = k.active;
        mgr->SetAIEnabled(k.aiOn);
        // The counters start again for each row, so the expected numbers are those of a single
        // Update.
        g_pre = g_ticks = g_awareness = 0;
        mgr->Update();
        EXPECT_EQ(g_awareness, k.awareness);
        EXPECT_EQ(g_pre, k.ticks);
        EXPECT_EQ(g_ticks, k.ticks);
    }
}

std::string WriteState(const OrlAIMgr& m)
{
    std::ostringstream out;
    m.Write(out);
    return out.str();
}

// Fills an empty manager with two companies, the first holding two platoons, an air and a ground
// vehicle and some behaviours. The manager must have no companies beforehand: CreateCompany(0)
// would otherwise return null, and the pointer is used unchecked.
void Populate(OrlAIMgr* mgr)
{
    AICompanyController* a = mgr->CreateCompany(0, "Alpha");
    a->behaviours->Append(new DelayBehavior());
    AIPlatoonController* p = a->CreatePlatoon(0, 0, "P0");
    AIPlatoonWaypoint w;
    w.position = HvVector3(1, 2, 3);
    w.kind = 4;
    w.number = 2;
    p->waypoints.push_back(w);
    p->flag = true;
    a->CreatePlatoon(0, 1, "P1");
    AIVehicleController* air = a->CreateAirVehicleController(0, 0, "heli", 12);
    air->behaviours->Append(new TeamHoldBehavior());
    air->route.push_back({HvVector3(5, 6, 7)});
    air->cruiseSpeed = 9.0f;
    // Air and ground vehicles share one sequence of numbers within a company. The helicopter took
    // 0, so the truck has to be 1.
    AIVehicleController* ground = a->CreateGroundVehicleController(0, 1, "truck", 13);
    ground->turnStep = 0.5f;
    mgr->CreateCompany(1, "Bravo");
}

TEST_F(ManagerTest, StateRoundTripReplacesTheCompanies)
{
    Populate(mgr);
    const std::string bytes = WriteState(*mgr);
    // Read replaces what is held, even without a Reset first.
    std::istringstream in(bytes);
    mgr->Read(in);
    ASSERT_FALSE(in.fail());
    // Two companies were held and two are read. Adding to the old ones instead of replacing them
    // would give four.
    ASSERT_EQ(mgr->GetCompanyCount(), 2);
    AICompanyController* a = mgr->GetCompany(0);
    EXPECT_TRUE(a->name == "Alpha");
    EXPECT_EQ(a->behaviours->Head()->GetClassID(), DelayBehavior::kClassId);
    ASSERT_EQ(a->GetPlatoonCount(), 2);
    ASSERT_EQ(a->GetPlatoon(0)->waypoints.size(), 1u);
    EXPECT_EQ(a->GetPlatoon(0)->waypoints[0].number, 2);
    EXPECT_TRUE(a->GetPlatoon(0)->flag);
    ASSERT_EQ(a->GetVehicleCount(), 2);
    // The air controller comes back as one, with everything after it intact.
    EXPECT_EQ(a->GetVehicleController(0)->GetKind(), AIVehicleController::kAir);
    EXPECT_EQ(a->GetVehicleController(0)->behaviours->Head()->GetClassID(), TeamHoldBehavior::kClassId);
    EXPECT_FLOAT_EQ(a->GetVehicleController(0)->cruiseSpeed, 9.0f);
    EXPECT_EQ(a->GetVehicleController(1)->GetKind(), AIVehicleController::kGround);
    EXPECT_FLOAT_EQ(a->GetVehicleController(1)->turnStep, 0.5f);
    // Writing the loaded state again has to give the same bytes, which also covers saved values
    // that are not checked one by one above.
    EXPECT_EQ(WriteState(*mgr), bytes);
}

// Uses HvString's own writer, so the hand-built records below do not depend on how a string is
// stored.
std::string NameBytes(const char* text)
{
    std::ostringstream out;
    HvString::Write(out, HvString(text));
    return out.str();
}

// Builds the record of a platoon with nothing in it: the name, an empty behaviour stack, the
// parent's number and then zeros. The first zero after the parent is the number of fire teams,
// which the damaged state with fire teams sets to 1.
std::string PlatoonBytes(const char* name, int32_t parent)
{
    return Bytes().Raw(NameBytes(name)).U16(0).I32(parent).I32(0).I32(0).U8(0).I32(0).str();
}

// A ground vehicle's record after its base part, all zeros but the ids.
std::string VehicleFields(uint32_t id, int32_t company)
{
    Bytes b;
    // The vehicle's id and then its company lead the record. Two of the single bytes that follow
    // are 1 and the other values are 0.
    b.I32(int32_t(id)).I32(company).U8(0).I32(0).U8(1).I32(0).U8(1).I32(0).I32(0);
    for (int i = 0; i < 8; ++i) b.F32(0);
    b.U8(0).U8(0);
    for (int i = 0; i < 6; ++i) b.F32(0);
    return b.str();
}

// Pins the layout of a company's record against bytes put together by hand. A round trip alone
// would still pass if the writer and the reader changed in the same way, and older saved states
// would then stop loading.
TEST_F(ManagerTest, CompanyRecordFixture)
{
    AICompanyController* c = mgr->CreateCompany(0, "C");
    c->CreatePlatoon(0, 0, "x");
    c->CreatePlatoon(0, 1, "y");
    std::ostringstream out;
    c->Write(out);
    // The order is the name, the empty behaviour stack, the platoon count with its two records,
    // and the vehicle count. There is no version tag, as that belongs to the manager's state and
    // not to a company.
    EXPECT_EQ(out.str(), Bytes()
                             .Raw(NameBytes("C")).U16(0)
                             .I32(2).Raw(PlatoonBytes("x", 0)).Raw(PlatoonBytes("y", 0))
                             .I32(0)
                             .str());
}

TEST_F(ManagerTest, OldStatesWithoutVehicleKindsReadAsGround)
{
    // The older layout starts directly with the company count, here 1, where the newer one starts
    // with the negative tag -2 and puts the count after it. Its vehicles also have no kind byte
    // before the name, so the reader has to take them as ground vehicles.
    const std::string v1 = Bytes()
                               .I32(1)
                               .Raw(NameBytes("A")).U16(0).I32(0)
                               .I32(1).Raw(NameBytes("jeep")).U16(0).Raw(VehicleFields(44, 0))
                               .str();
    std::istringstream in(v1);
    mgr->Read(in);
    ASSERT_FALSE(in.fail());
    ASSERT_EQ(mgr->GetCompanyCount(), 1);
    ASSERT_EQ(mgr->GetCompany(0)->GetVehicleCount(), 1);
    EXPECT_TRUE(mgr->GetCompany(0)->GetVehicleController(0)->IsGroundVehicle());
    EXPECT_EQ(mgr->GetCompany(0)->GetVehicleController(0)->vehicleId, 44u);
}

TEST_F(ManagerTest, DamagedStatesFailTheLoadAndKeepNothing)
{
    Populate(mgr);
    const std::string good = WriteState(*mgr);
    // The start of a valid company record, its name and an empty stack, so that the rows using it
    // fail only at what they add behind it.
    const std::string company = Bytes().Raw(NameBytes("A")).U16(0).str();
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Most rows begin with the valid tag -2 and break one thing after it; the second row has 50
    // companies announced with no bytes behind them. The last row cuts three bytes off a good
    // state, so the reading fails only near the end, when much has already been built, and even
    // that must not be kept.
    const Case cases[] = {
        {"negative company count", Bytes().I32(-2).I32(-1).str()},
        {"unknown version tag", Bytes().I32(-3).I32(0).str()},
        {"more companies than bytes", Bytes().I32(-2).I32(50).str()},
        {"too many companies", Bytes().I32(-2).I32(100000).str()},
        {"platoon count past the end", Bytes().I32(-2).I32(1).Raw(company).I32(1000).I32(0).str()},
        {"negative vehicle count", Bytes().I32(-2).I32(1).Raw(company).I32(0).I32(-1).str()},
        {"unknown vehicle kind", Bytes().I32(-2).I32(1).Raw(company).I32(0).I32(1).U8(7).Raw(NameBytes("v")).U16(0)
                                     .Raw(VehicleFields(1, 0)).str()},
        {"fire teams in a platoon", Bytes().I32(-2).I32(1).Raw(company).I32(1).Raw(NameBytes("p")).U16(0).I32(0)
                                        .I32(1).I32(0).U8(0).I32(0).I32(0).str()},
        {"a typed value in a stack", Bytes().I32(-2).I32(1).Raw(NameBytes("A")).U16(3).U8(1).I32(0).I32(0).str()},
        {"cut short", good.substr(0, good.size() - 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mgr->ClearCompanies();
        // The manager is filled again for each row, so a count of 0 afterwards shows that a failed
        // Read also drops the companies held before it.
        Populate(mgr);
        std::istringstream in(c.bytes);
        mgr->Read(in);
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(mgr->GetCompanyCount(), 0);
    }
}

} // namespace

namespace {

TEST(AIManagerSetUp, InitializeMakesThePoolsAndRegistersTheBehaviours)
{
    OrlAIMgr* mgr = OrlAIMgr::GetInstance();
    HvClassUtils* utils = HvClassUtils::GetInstance();
    utils->Initialize(); // no behaviour creators
    OrlMessageMgr::GetInstance(); // the router the manager's hooks go to
    // Nothing makes class 118 yet, which proves that the object created further down comes from
    // the registration in the manager's Initialize.
    EXPECT_EQ(utils->Create(118), nullptr);
    ASSERT_EQ(mgr->Initialize(), 0);
    EXPECT_TRUE(mgr->HasPools());
    EXPECT_EQ(mgr->LocationPool()->Name(), HvString("LocationBehavior"));
    HvObject* delay = utils->Create(118);
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->GetTypeId(), 118);
    delay->Release();
    // A pooled class comes from its pool through the class utilities too.
    const int32_t free = mgr->LocationPool()->FreeCount();
    HvObject* location = utils->Create(106);
    // An object made with a plain new would leave the pool's free count as it was. The count falls
    // by one here and comes back on Release.
    EXPECT_EQ(mgr->LocationPool()->FreeCount(), free - 1);
    location->Release();
    EXPECT_EQ(mgr->LocationPool()->FreeCount(), free);
}

TEST(AIManagerSetUp, SynchronousPathTest)
{
    HvSimLevel level;
    // A missing start level has to give false before any search is tried.
    EXPECT_FALSE(OrlAIMgr::RunPathSearch(nullptr, {0, 0, 0}, {1, 0, 0}));
    // No scene: the goal's level cannot be found.
    EXPECT_FALSE(OrlAIMgr::RunPathSearch(&level, {0, 0, 0}, {1, 0, 0}));
}

} // namespace

// ---- creations below a company, vehicle look-ups and the cover search

namespace {

// Each call names its parents by number from the company down. A missing parent gives null just as
// a number out of order does, so every level is tried both ways before or after its valid
// creation.
TEST_F(ManagerTest, CreationsGoThroughTheCompanyInNumberOrder)
{
    EXPECT_EQ(mgr->CreatePlatoon(0, 0, "p"), nullptr); // no company
    mgr->CreateCompany(0, "A");
    EXPECT_EQ(mgr->CreatePlatoon(0, 1, "p"), nullptr);
    ASSERT_NE(mgr->CreatePlatoon(0, 0, "p0"), nullptr);
    EXPECT_EQ(mgr->CreateFireTeam(0, 1, 0, "t"), nullptr); // no platoon 1
    EXPECT_EQ(mgr->CreateFireTeam(0, 0, 1, "t"), nullptr);
    AIFireTeamController* team = mgr->CreateFireTeam(0, 0, 0, "t0");
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(mgr->GetFireTeam(0, 0, 0), team);
    EXPECT_EQ(mgr->CreateSoldier(0, 0, 0, 1, "s", 40), nullptr);
    AISoldierController* s = mgr->CreateSoldier(0, 0, 0, 0, "s0", 40);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(mgr->GetSoldierAt(0, 0, 0, 0), s);
    EXPECT_EQ(mgr->CreateSoldier(1, 0, 0, 1, "s", 41), nullptr); // no company 1
    EXPECT_NE(mgr->CreateAirVehicleController(0, 0, "heli", 50), nullptr);
    // The helicopter holds number 0, so 1 is next and 2 is refused. The same vehicle id is then
    // accepted with number 1, so a refusal leaves nothing behind.
    EXPECT_EQ(mgr->CreateGroundVehicleController(0, 2, "apc", 51), nullptr);
    EXPECT_NE(mgr->CreateGroundVehicleController(0, 1, "apc", 51), nullptr);
    EXPECT_EQ(mgr->CreateGroundVehicleController(3, 0, "apc", 52), nullptr);
}

// The look-up by id first asks the world's object for its company and then searches only that
// company's controllers, so the object and the controller have to agree.
TEST_F(ManagerTest, VehicleControllersAreFoundByTheVehiclesCompanyAndId)
{
    aiteam::World world;
    mgr->CreateCompany(0, "A");
    mgr->CreateCompany(1, "B");
    AIVehicleController* heli = mgr->CreateAirVehicleController(1, 0, "heli", 50);
    AIVehicleController* apc = mgr->CreateGroundVehicleController(1, 1, "apc", 51);
    for (uint32_t id : {50u, 51u, 52u}) {
        aiteam::Object& o = world.Add(id);
        // An object added to the test world counts as a human until it is told otherwise, and
        // object 53 below relies on that.
        o.human = false;
        o.vehicle = true;
        o.company = 1;
    }
    world.objects[52].company = 0; // its company has no controller for it
    world.Add(53).company = 1;     // a human
    EXPECT_EQ(mgr->GetVehicleController(50), heli);
    EXPECT_EQ(mgr->GetVehicleController(51), apc);
    EXPECT_EQ(mgr->GetVehicleController(52), nullptr);
    EXPECT_EQ(mgr->GetVehicleController(53), nullptr);
    EXPECT_EQ(mgr->GetVehicleController(99), nullptr);
    // A vehicle reporting another company is looked for there only.
    world.objects[51].company = 0;
    EXPECT_EQ(mgr->GetVehicleController(51), nullptr);

    EXPECT_EQ(mgr->GetGroundVehicleController(1, 1), apc);
    // This look-up goes by company and number, not by vehicle id. Number 0 exists in company 1 but
    // is the helicopter, so the kind is checked as well.
    EXPECT_EQ(mgr->GetGroundVehicleController(1, 0), nullptr); // an air controller
    EXPECT_EQ(mgr->GetGroundVehicleController(1, 2), nullptr);
    EXPECT_EQ(mgr->GetGroundVehicleController(0, 0), nullptr);
}

TEST_F(ManagerTest, CoverBesideVehiclesShelterTheirOwnCompanyAndWrecksEverybody)
{
    aitest::FakeVehicleLinks links;
    HvSimLevel level;
    aitest::LevelVehicle vehicle(7);
    vehicle.level = &level;
    vehicle.position = HvVector3(10, 0, 0);
    aitest::FakeVehicles()[7] = &vehicle;
    mgr->CreateCompany(0, "A");
    mgr->CreateCompany(1, "B");
    auto* ground = static_cast<AIGroundVehicleController*>(mgr->CreateGroundVehicleController(0, 0, "apc", 7));
    // The cover points are built in PreUpdate, so the vehicle has to be registered under id 7 and
    // have its level and position before this call.
    ground->PreUpdate(); // parked: the eight points are built
    ASSERT_FALSE(ground->coverStale);
    ground->position = vehicle.position;
    // A threat that spot 0 does not shield from, and the first spot that does.
    HvVector3 threat;
    // The threat is found by trying positions and not written down, so the test does not depend on
    // how the eight arcs lie.
    int32_t shielding = -1;
    for (const HvVector3 t : {HvVector3(30, 0, 0), HvVector3(-20, 0, 0), HvVector3(10, 30, 0), HvVector3(10, -30, 0),
                              HvVector3(30, 20, 0), HvVector3(-20, -20, 0)}) {
        // InArc tells that a spot shields from the threat. If spot 0 did, it would be the answer
        // with or without a threat, and the row could not show that the threat was looked at.
        if (ground->GetCoverPoint(0)->InArc(t)) continue;
        for (int32_t i = 1; i < AIGroundVehicleController::kCoverPoints && shielding < 0; ++i)
            if (ground->GetCoverPoint(i)->InArc(t)) shielding = i;
        if (shielding > 0) {
            threat = t;
            break;
        }
    }
    ASSERT_GT(shielding, 0); // the threat really skips spot 0

    struct Case {
        const char* what;
        int32_t company;
        bool wrecksOnly, destroyed, withThreat, takeFirst, stale, gone, noLevel;
        HvVector3 from;
        float radius;
        int32_t spot; // -1: none
    };
    const HvVector3 near(10, 0, 0);
    // The vehicle stands at x = 10 and near is that same point, so its spots lie within the radius
    // of 5. The last row asks from x = 22, which is 12 units from the vehicle, and finds none.
    const Case cases[] = {
        {"own company, intact", 0, false, false, false, false, false, false, false, near, 5.0f, 0},
        {"other company, intact", 1, false, false, false, false, false, false, false, near, 5.0f, -1},
        {"other company, wreck", 1, false, true, false, false, false, false, false, near, 5.0f, 0},
        {"wrecks only, intact", 0, true, false, false, false, false, false, false, near, 5.0f, -1},
        {"wrecks only, wreck", 0, true, true, false, false, false, false, false, near, 5.0f, 0},
        {"the spot must shield", 0, false, false, true, false, false, false, false, near, 5.0f, shielding},
        {"a taken spot is skipped", 0, false, false, false, true, false, false, false, near, 5.0f, 1},
        {"stale spots are not offered", 0, false, false, false, false, true, false, false, near, 5.0f, -1},
        {"the vehicle has gone", 0, false, false, false, false, false, true, false, near, 5.0f, -1},
        {"the vehicle on no level", 0, false, false, false, false, false, false, true, near, 5.0f, -1},
        {"spots beyond the radius", 0, false, false, false, false, false, false, false, HvVector3(22, 0, 0), 5.0f,
         -1},
    };
    for (const Case& c : cases) {
        // The rows share one vehicle and one controller, so each row sets all of the state again.
        // Otherwise the stale or destroyed state of one row would carry over into the next.
        vehicle.destroyed = c.destroyed;
        vehicle.level = c.noLevel ? nullptr : &level;
        // A set secondFlag marks spot 0 as taken, so the search has to go on to spot 1.
        ground->cover[0].secondFlag = c.takeFirst ? 1 : 0;
        ground->coverStale = c.stale;
        if (c.gone) aitest::FakeVehicles().erase(7);
        else aitest::FakeVehicles()[7] = &vehicle;
        // Both results start as null for every row, so an answer left from the row before cannot
        // pass the checks.
        HvSimLevel* outLevel = nullptr;
        const HvCoverPoint* outSpot = nullptr;
        // No level of the soldier's own: the world's cover is not searched.
        const bool found = mgr->FindCover(c.from, nullptr, c.withThreat ? &threat : nullptr, outLevel, outSpot,
                                          c.radius, c.company, c.wrecksOnly);
        EXPECT_EQ(found, c.spot >= 0) << c.what;
        if (c.spot >= 0) {
            EXPECT_EQ(outSpot, ground->GetCoverPoint(c.spot)) << c.what;
            EXPECT_EQ(outLevel, &level) << c.what;
        }
    }
}

} // namespace

namespace {
// Soldiers 7 and 8 are player 3's and the server's, 9 is player 4's.
int32_t OwnerOfSoldier(int32_t id) { return id == 7 ? 3 : id == 8 ? 0 : id == 9 ? 4 : -1; }
} // namespace

// The network's check of a fire-team order: a player orders the fire teams of
// his own platoon (the one that holds his soldier and the AI teams beside
// it), no other platoon's, and no fire team that does not exist.
TEST(AIManagerSetUp, AnOrderNamesAFireTeamOfTheSendersPlatoon)
{
    OrlAIMgr* mgr = OrlAIMgr::GetInstance();
    HvClassUtils::GetInstance()->Initialize();
    OrlMessageMgr::GetInstance();
    // Initialize also installs the fire-team check that is fetched below, so it has to come before
    // GetTeamLookup.
    ASSERT_EQ(mgr->Initialize(), 0);
    mgr->ClearCompanies();
    AICompanyController* company = mgr->CreateCompany(0, "C");
    ASSERT_NE(company, nullptr);
    AIPlatoonController* own = company->CreatePlatoon(0, 0, "P0");
    AIPlatoonController* other = company->CreatePlatoon(0, 1, "P1");
    ASSERT_TRUE(own && other);
    AIFireTeamController* alpha = own->CreateFireTeam(0, 0, "_Alpha");
    AIFireTeamController* bravo = own->CreateFireTeam(0, 1, "_Bravo");
    AIFireTeamController* theirs = other->CreateFireTeam(1, 0, "_Alpha");
    ASSERT_TRUE(alpha && bravo && theirs);
    // The last argument is the soldier's id, which OwnerOfSoldier turns into a player: 7 gives
    // player 3, 8 gives 0 and 9 gives player 4.
    ASSERT_NE(alpha->AddMember(0, 0, "a", 7), nullptr);
    ASSERT_NE(bravo->AddMember(1, 0, "b", 8), nullptr);
    ASSERT_NE(theirs->AddMember(0, 0, "c", 9), nullptr);
    HvMessageOrigin::SetOwnerLookup(&OwnerOfSoldier);
    const HvMessageOrigin::TeamLookup owns = HvMessageOrigin::GetTeamLookup();
    ASSERT_NE(owns, nullptr) << "the manager installs the check";
    // Player 3 owns soldier 7 in team 0 of platoon 0. He may therefore also order team 1 there,
    // although its soldier 8 is not his, but not platoon 1, where only soldier 9 of player 4
    // stands.
    const struct {
        int32_t company, platoon, team;
        uint8_t player;
        bool ordered;
    } rows[] = {
        {0, 0, 0, 3, true},  // his own fire team
        {0, 0, 1, 3, true},  // the AI team of his platoon
        {0, 1, 0, 3, false}, // another platoon's
        {0, 1, 0, 4, true},
        {0, 0, 2, 3, false}, // no such fire team
        {1, 0, 0, 3, false}, // no such company
        {0, 0, 0, 4, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(owns(r.company, r.platoon, r.team, r.player), r.ordered)
            << r.company << "/" << r.platoon << "/" << r.team << " by " << int(r.player);
    // The owner look-up is shared by the whole program, so the fake one is taken out again before
    // other tests run.
    HvMessageOrigin::SetOwnerLookup(nullptr);
    mgr->ClearCompanies();
}
