// The soldier's awareness reactions on hand-made contact lists: the heard
// contacts, the passes of alert states 1 to 3, dead bodies nearby, the target
// order, the stream form, and the fire team's side of what a member reports.
#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "ai/behaviours/AIBehaviorFields.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIAwarenessContacts.h"
#include "ai/controllers/AISoldierAwareness.h"
#include "ai/tests/AIFireTeamTestSupport.h"
#include "world/HvRoomGroup.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"

using namespace aiteam;

namespace {

// Contact lists by observer, and the world's objects as the reactions see
// them; installed while it lives.
class Contacts : public IAIAwarenessContacts {
public:
    // Only a reference to the world is kept, so the world must outlive this object. The destructor
    // installs null, which leaves no pointer to a dead object behind.
    explicit Contacts(World& w) : world(w) { Install(this); }
    ~Contacts() override { Install(nullptr); }

    // Packs the level into the low five bits of the flags and the state above them: level 5 with
    // state 3 gives 5 + 96 = 101. Both ids and both stamps get the same value. The returned
    // reference is the stored contact itself, so a test can change it before an update and read
    // its flags afterwards.
    AIAwarenessContact& Add(int32_t observer, int32_t list, int32_t objectId, int32_t level, int32_t state,
                            float stamp, const HvVector3& position)
    {
        AIAwarenessContact c;
        c.objectId = objectId;
        c.secondId = objectId;
        c.flags = uint32_t(level) | (uint32_t(state) << 5);
        c.firstStamp = c.secondStamp = stamp;
        c.position = position;
        lists[{observer, list}].push_back(c);
        return lists[{observer, list}].back();
    }
    // Hands out copies whose record points back at the stored contact. WriteBack relies on that
    // pointer to find the contact again.
    void GetContacts(int32_t observer, int32_t list, std::vector<AIAwarenessContact>& out) override
    {
        out.clear();
        for (AIAwarenessContact& c : lists[{observer, list}]) {
            out.push_back(c);
            out.back().record = &c;
        }
    }
    // Searches the observer's first list only, and leaves out untouched when the object is not in
    // it.
    bool FindContact(int32_t observer, int32_t objectId, AIAwarenessContact& out) override
    {
        for (AIAwarenessContact& c : lists[{observer, kFirst}])
            if (c.objectId == objectId) {
                out = c;
                out.record = &c;
                return true;
            }
        return false;
    }
    // Copies back the flags alone, so changes to a copy's position or stamps do not reach the
    // stored contact. The record must come from GetContacts or FindContact.
    void WriteBack(int32_t, const AIAwarenessContact& c) override
    {
        auto* r = const_cast<AIAwarenessContact*>(static_cast<const AIAwarenessContact*>(c.record));
        r->flags = c.flags;
        ++writes;
    }
    void UpdateContact(int32_t observer, const AIAwarenessContact& c) override { updated.push_back({observer, c}); }
    // Answers from the world's object as it is at the time of the call, so a test may change
    // company or state up to the update. An object with no entry in owners reports owner -1.
    bool FindObject(int32_t id, AIAwarenessObject& out) override
    {
        Object* o = world.Find(uint32_t(id));
        if (!o) return false;
        out = AIAwarenessObject{};
        out.company = o->company;
        out.destroyed = o->destroyed;
        out.outOfFight = o->outOfFight;
        out.human = o->human;
        out.vehicle = o->vehicle;
        out.turret = o->turret;
        out.position = o->position;
        out.ownerId = owners.count(id) ? owners[id] : -1;
        out.name = std::string("o").append(std::to_string(id));
        return true;
    }

    World& world;
    // A deque: the tests keep references to the records they added.
    std::map<std::pair<int32_t, int32_t>, std::deque<AIAwarenessContact>> lists;
    std::map<int32_t, int32_t> owners;
    std::vector<std::pair<int32_t, AIAwarenessContact>> updated;
    int32_t writes = 0;
};

// A fire team that records what its member tells it, and answers as the
// real one for the rest.
class Listening : public AIFireTeamController {
public:
    // Each override only notes the call and does not run the base class, so a report changes
    // nothing in the team itself. The word "hostile" shows that the contact was already marked
    // when the report was made.
    void OnHostileSighted(AISoldierController*, uint32_t id, const AIAwarenessContact& r) override
    {
        calls.push_back("sighted " + std::to_string(id) + (r.IsHostile() ? " hostile" : ""));
    }
    void OnVehicleSighted(AISoldierController*, uint32_t id) override { calls.push_back("vehicle " + std::to_string(id)); }
    void OnMemberShotAt(AISoldierController*, uint32_t id, bool) override { calls.push_back("shot " + std::to_string(id)); }
    void OnGrenadeThrownAt(AISoldierController*, uint32_t id, const HvVector3&) override
    {
        calls.push_back("grenade " + std::to_string(id));
    }
    void OnNoiseHeard(AISoldierController*, const AIAwarenessContact& r) override
    {
        calls.push_back("noise " + std::to_string(r.secondId));
    }
    void OnNoiseAtPosition(AISoldierController*, const AIAwarenessContact& r) override
    {
        calls.push_back("place " + std::to_string(r.objectId));
    }
    void OnDistantNoise(AISoldierController*, const AIAwarenessContact& r) override
    {
        calls.push_back("distant " + std::to_string(r.secondId));
    }
    // Joins the calls in the order they came, so comparing the string checks their order and
    // number as well. No calls give an empty string.
    std::string Calls() const
    {
        std::string s;
        for (const std::string& c : calls) s += (s.empty() ? "" : ", ") + c;
        return s;
    }
    std::vector<std::string> calls;
};

// One soldier (human 100, company 0, at the origin) of a listening team, an
// enemy 900 of company 1, and the contact lists.
struct Scene {
    Scene()
    {
        // The member is copied only here. Tests that need an autonomous team set the flag on the
        // team itself afterwards.
        team.autonomous = autonomous;
        Object& me = f.world.Add(100);
        me.position = HvVector3();
        Humans()[100] = new FakeHuman(&f.world.objects[100]);
        soldier = team.AddMember(0, 0, "S0", 100);
        soldier->human = Humans()[100];
        team.actingLeader = soldier;
        enemy = &f.world.Add(900);
        enemy->company = 1;
    }
    void Update() { soldier->awareness->Update(); }
    // The alert state is kept in the world's object for the human, so the tests set and read it
    // there and not on the soldier.
    int32_t Alert() { return f.world.objects[100].alert; }
    void SetAlert(int32_t a) { f.world.objects[100].alert = a; }

    bool autonomous = false;
    // The fixture must stand before the contacts, which bind to its world when they are built and
    // are destroyed before it.
    Fixture f;
    Contacts contacts{f.world};
    Listening team;
    AISoldierController* soldier = nullptr;
    Object* enemy = nullptr;
};

// ---- heard contacts

TEST(AISoldierAwarenessReactions, HeardContactsByKindAndDistance)
{
    // The cases at 15 and 25 lie on either side of the limit between near and far noise. The
    // contact is stamped 99 against a clock at 100, so it is one second old.
    struct Case {
        int32_t state;
        float distance;
        const char* calls;
        bool nearMiss, distantFire;
    } cases[] = {
        {5, 15.0f, "shot 900", true, false},     // near noise
        {5, 25.0f, "distant 900", false, true},  // far noise
        {3, 25.0f, "noise 900", false, false},   // far, the team's own noise report
        {3, 15.0f, "shot 900", true, false},
        {7, 25.0f, "shot 900", true, false},     // a marked shot is near at any distance
        {9, 25.0f, "grenade 900", false, false}, // a blast is the team's
        {8, 15.0f, "", false, false},            // no heard kind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        SCOPED_TRACE(c.distance);
        Scene s;
        s.SetAlert(1);
        s.enemy->position = HvVector3(c.distance, 0.0f, 0.0f);
        AIAwarenessContact& r = s.contacts.Add(100, IAIAwarenessContacts::kSecond, 900, 1, c.state, 99.0f,
                                                HvVector3(c.distance, 0.0f, 0.0f));
        s.Update();
        EXPECT_EQ(s.team.Calls(), c.calls);
        // A case that expects a call also expects the contact to be noticed and the alert to rise
        // from 1 to 2; a case without one expects neither.
        const bool handled = std::string(c.calls).size() > 0;
        EXPECT_EQ(r.Noticed(), handled);
        EXPECT_EQ(s.Alert(), handled ? 2 : 1);
        // Distant fire suppresses too, but by no more than 0.1, so the threshold here tells it
        // apart from a near miss.
        EXPECT_EQ(s.soldier->nearMissCount > 0 || s.soldier->suppression > 0.1f, c.nearMiss);
        EXPECT_EQ(s.soldier->suppression > 0.0f, c.nearMiss || c.distantFire);
        // Noticed once: nothing more next tick.
        s.team.calls.clear();
        s.Update();
        EXPECT_EQ(s.team.Calls(), "");
    }
}

TEST(AISoldierAwarenessReactions, TheDelayHoldsReactionsBackByAlertState)
{
    // The ages lie just outside each state's range, so the result holds whichever delay within the
    // range is in force. For example, 0.99 s is younger than the shortest delay when asleep and
    // 2.51 s older than the longest.
    struct Case {
        int32_t alert;
        bool autonomous;
        float age;
        bool reacts;
    } cases[] = {
        {0, true, 0.99f, false}, {0, true, 2.51f, true},   // asleep: 1.0 to 2.5 s
        {3, true, 0.09f, false}, {3, true, 0.26f, true},   // alert: 0.1 to 0.25 s
        {0, false, 0.01f, true},                            // a player's team: at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alert);
        SCOPED_TRACE(c.age);
        Scene s;
        s.team.autonomous = c.autonomous;
        s.SetAlert(c.alert);
        s.enemy->position = HvVector3(25, 0, 0);
        // State 3 at 25 is a far noise that is reported to the team, so any recorded call means
        // that the soldier reacted.
        s.contacts.Add(100, IAIAwarenessContacts::kSecond, 900, 1, 3, 100.0f - c.age, HvVector3(25, 0, 0));
        s.Update();
        EXPECT_EQ(!s.team.calls.empty(), c.reacts) << s.team.Calls();
    }
}

TEST(AISoldierAwarenessReactions, APlayersTeamGlancesAtAHeardEnemyAndMarksItHostile)
{
    // The two runs differ only in who leads the team. The autonomous one leaves the contact
    // unnoticed and unmarked, so nothing is used up for a later pass.
    for (bool autonomous : {false, true}) {
        Scene s;
        s.team.autonomous = autonomous;
        s.enemy->position = HvVector3(30, 0, 0);
        AIAwarenessContact& r =
            s.contacts.Add(100, IAIAwarenessContacts::kSecond, 900, 1, 1, 99.0f, HvVector3(30, 0, 0));
        s.Update();
        EXPECT_EQ(s.team.Calls(), autonomous ? "" : "sighted 900 hostile");
        EXPECT_EQ(r.IsHostile(), !autonomous);
        EXPECT_EQ(r.Noticed(), !autonomous);
        EXPECT_EQ(s.soldier->glanceKind, autonomous ? 0 : 1);
    }
}

// ---- the passes of alert states 1 to 3

TEST(AISoldierAwarenessReactions, SeenHumansByAlertState)
{
    // The level-3 distances bracket the limit: it lies between 7.4 and 7.6 in state 1, and between
    // 9.9 and 10.1 in states 2 and 3. Only the level-5 human met in state 3 becomes a target; a
    // near level-3 one raises the alarm without entering the list.
    struct Case {
        int32_t alert;
        int32_t level;
        float distance;
        bool hostileBits;
        bool investigations;
        const char* calls;
        int32_t alertAfter;
        int32_t targets;
    } cases[] = {
        // Level other than 3: reported; alert by the hostile bits.
        {1, 5, 30.0f, false, true, "sighted 900", 2, 0},
        {1, 5, 30.0f, true, true, "sighted 900 hostile", 3, 0},
        {1, 5, 30.0f, false, false, "sighted 900", 3, 0}, // a team that does not investigate
        {2, 5, 30.0f, false, true, "sighted 900", 2, 0},  // state 2 leaves the level
        {2, 5, 30.0f, true, true, "sighted 900 hostile", 3, 0},
        {3, 5, 30.0f, false, true, "sighted 900 hostile", 3, 1}, // a player's team: marked, a target
        // Level 3 near the limit: hostile, reported, alert 3; beyond: named only,
        // and the team told of the place.
        {1, 3, 7.4f, false, true, "sighted 900 hostile", 3, 0},
        {1, 3, 7.6f, false, true, "place 900", 1, 0},
        {2, 3, 9.9f, false, true, "sighted 900 hostile", 3, 0},
        {2, 3, 10.1f, false, true, "place 900", 2, 0},
        {3, 3, 9.9f, false, true, "sighted 900 hostile", 3, 0},
        {3, 3, 10.1f, false, true, "place 900", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alert);
        SCOPED_TRACE(c.level);
        SCOPED_TRACE(c.distance);
        Scene s;
        s.SetAlert(c.alert);
        s.team.investigationAllowed = c.investigations;
        s.enemy->position = HvVector3(c.distance, 0, 0);
        AIAwarenessContact& r =
            s.contacts.Add(100, IAIAwarenessContacts::kFirst, 900, c.level, 1, 99.0f, HvVector3(c.distance, 0, 0));
        // The reference is to the stored contact, so the mark has to be set before the update
        // reads it.
        if (c.hostileBits) r.MarkHostile();
        s.Update();
        EXPECT_EQ(s.team.Calls(), c.calls);
        EXPECT_EQ(s.Alert(), c.alertAfter);
        EXPECT_EQ(s.soldier->awareness->GetTargetCount(), c.targets);
        // A far level-3 human is only named: it stays unnoticed.
        EXPECT_EQ(r.Noticed(), std::string(c.calls) != "place 900");
    }
}

TEST(AISoldierAwarenessReactions, FriendsDeadAndOutOfFightObjectsAndYoungContactsAreLeftAlone)
{
    // Each round spoils one condition of a contact that would otherwise be reported: company,
    // destroyed, out of the fight, or age. The first three keep the one-second-old stamp, so the
    // delay cannot be what holds them back.
    for (int32_t which = 0; which < 4; ++which) {
        SCOPED_TRACE(which);
        Scene s;
        s.team.autonomous = true;
        s.SetAlert(1);
        s.soldier->awareness->reactionDelay = 0.5f;
        // The delay state matches the alert state, which keeps the fixed 0.5 s in force instead of
        // a newly chosen delay. The team is autonomous because a player's team reacts at once and
        // would ignore it.
        s.soldier->awareness->delayState = 1;
        s.enemy->position = HvVector3(30, 0, 0);
        float stamp = 99.0f;
        if (which == 0) s.enemy->company = 0;
        if (which == 1) s.enemy->destroyed = true;
        if (which == 2) s.enemy->outOfFight = true;
        if (which == 3) stamp = 99.6f; // 0.4 s old against a 0.5 s delay
        s.contacts.Add(100, IAIAwarenessContacts::kFirst, 900, 5, 1, stamp, HvVector3(30, 0, 0));
        s.Update();
        EXPECT_EQ(s.team.Calls(), "");
        EXPECT_EQ(s.Alert(), 1);
    }
}

TEST(AISoldierAwarenessReactions, VehiclesAttackersAndOtherContacts)
{
    // State 2 is a vehicle, 4 a projectile traced to its owner, and 8 neither of these. The
    // projectile is ignored in alert state 1; in states 2 and 3 the shot is reported under the
    // owner's id 901, not the projectile's 900. State 8 is never reported, but it raises alert 1
    // to 2 and becomes a target in state 2.
    struct Case {
        int32_t alert;
        int32_t state;
        const char* calls;
        int32_t alertAfter;
        int32_t targets;
        bool flashbang;
    } cases[] = {
        {1, 2, "sighted 900", 3, 0, false},
        {2, 2, "sighted 900", 3, 0, false},
        {3, 2, "vehicle 900", 3, 1, true},
        {1, 4, "", 1, 0, false},
        {2, 4, "shot 901", 2, 0, false},
        {3, 4, "shot 901", 3, 0, false},
        {1, 8, "", 2, 0, false},
        {2, 8, "", 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alert);
        SCOPED_TRACE(c.state);
        Scene s;
        s.SetAlert(c.alert);
        s.enemy->position = HvVector3(30, 0, 0);
        if (c.state == 2) {
            s.enemy->human = false;
            s.enemy->vehicle = true;
            // The turret is what makes the vehicle worth reacting to, as the scene after the loop
            // shows by leaving it out.
            s.enemy->turret = true;
        }
        if (c.state == 4) {
            // 900 is a projectile whose owner 901 is an enemy soldier.
            s.enemy->human = false;
            s.f.world.Add(901).company = 1;
            s.contacts.owners[900] = 901;
        }
        s.contacts.Add(100, IAIAwarenessContacts::kFirst, 900, 5, c.state, 99.0f, HvVector3(30, 0, 0));
        s.Update();
        EXPECT_EQ(s.team.Calls(), c.calls);
        EXPECT_EQ(s.Alert(), c.alertAfter);
        EXPECT_EQ(s.soldier->awareness->GetTargetCount(), c.targets);
        EXPECT_EQ(s.soldier->suppression >= 1.0f, c.flashbang);
    }
    // Without a turret a vehicle is nothing to react to; an attacker of one's
    // own side is none either.
    Scene s;
    s.SetAlert(2);
    s.enemy->human = false;
    s.enemy->vehicle = true;
    s.contacts.Add(100, IAIAwarenessContacts::kFirst, 900, 5, 2, 99.0f, HvVector3(30, 0, 0));
    s.f.world.Add(902).human = false;
    s.f.world.Add(903);
    // The owner 903 keeps the soldier's own company, so tracing the projectile back to him gives
    // no attacker to report.
    s.contacts.owners[902] = 903;
    s.contacts.Add(100, IAIAwarenessContacts::kFirst, 902, 5, 4, 99.0f, HvVector3(30, 0, 0));
    s.Update();
    EXPECT_EQ(s.team.Calls(), "");
}

// The limit of 5 is exclusive: the body at 4.9 alarms, the one at exactly 5.0 does not and stays
// unnoticed.
TEST(AISoldierAwarenessReactions, ADeadBodyNearbyAlarmsOnce)
{
    Scene s;
    s.team.autonomous = true;
    s.SetAlert(1);
    s.soldier->awareness->reactionDelay = 0.0f;
    s.soldier->awareness->delayState = 1;
    Object& body = s.f.world.Add(950);
    body.destroyed = true;
    AIAwarenessContact& near =
        s.contacts.Add(100, IAIAwarenessContacts::kThird, 950, 5, 1, 99.0f, HvVector3(4.9f, 0, 0));
    s.f.world.Add(951).destroyed = true;
    AIAwarenessContact& far =
        s.contacts.Add(100, IAIAwarenessContacts::kThird, 951, 5, 1, 99.0f, HvVector3(5.0f, 0, 0));
    s.Update();
    EXPECT_EQ(s.Alert(), 3);
    EXPECT_TRUE(near.Noticed());
    EXPECT_FALSE(far.Noticed());
    EXPECT_GT(s.soldier->suppression, 0.0f); // an autonomous team's soldier takes it as a blast
    // Putting the alert back to 1 makes a second alarm visible. The delay is fixed at zero again
    // so that it cannot be the reason for the silence.
    s.SetAlert(1);
    s.soldier->awareness->reactionDelay = 0.0f;
    s.soldier->awareness->delayState = 1;
    // Nothing is left to count: the near body has been noticed and the other is out of range.
    EXPECT_EQ(s.soldier->awareness->CountDeadNearby(), 0);
    s.Update();
    EXPECT_EQ(s.Alert(), 1);
}

// ---- targets

TEST(AISoldierAwarenessReactions, TargetsRankByLevelThenDistanceAndASeventhLowIsDropped)
{
    Scene s;
    AISoldierAwareness& a = *s.soldier->awareness;
    // Feeds InsertTarget directly, with no entry in the contact lists, so only level, distance and
    // kind decide the order. The soldier stands at the origin, which makes x the distance.
    const auto add = [&](int32_t id, int32_t level, float x, bool vehicle = false) {
        AIAwarenessContact c;
        c.objectId = id;
        c.flags = uint32_t(level);
        c.position = HvVector3(x, 0, 0);
        AIAwarenessObject o;
        o.position = HvVector3(x, 0, 0);
        o.vehicle = vehicle;
        a.InsertTarget(c, o);
    };
    // The list grows as 1; then 2, 1; then 2, 3, 1. Vehicle 4 is as near as 3 but goes behind 1,
    // giving 2, 3, 1, 4. Then 5 joins at the end and 6 slips in before it.
    add(1, 3, 10.0f);
    add(2, 5, 30.0f); // a higher level goes first
    add(3, 3, 5.0f);  // same level, nearer: before 1
    add(4, 3, 5.0f, true); // a vehicle never wins on distance
    add(5, 2, 1.0f);
    add(6, 2, 0.5f); // nearer than 5: before it
    ASSERT_EQ(a.GetTargetCount(), 6);
    add(7, 1, 0.5f); // the seventh, lowest: not added
    const int32_t expected[] = {2, 3, 1, 4, 6, 5};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(a.GetTarget(i), expected[i]) << i;
    // A flash-protected soldier puts a vehicle first whatever the levels.
    struct Shielded : FakeHuman {
        using FakeHuman::FakeHuman;
        bool IsFlashProtected() override { return true; }
    } shielded(&s.f.world.objects[100]);
    s.soldier->human = &shielded;
    // This vehicle has the lowest level and the greatest distance, so only the flash protection
    // can put it first. The count stays at six, so an older target falls out to make room.
    add(8, 1, 50.0f, true);
    EXPECT_EQ(a.GetTarget(0), 8);
    EXPECT_EQ(a.GetTargetCount(), 6);
    // The shielded human is a local that dies before the scene does, so the soldier must get his
    // own human back first.
    s.soldier->human = Humans()[100];
}

TEST(AISoldierAwarenessReactions, SavedTargetsAreFoundAgainByTheirContacts)
{
    Scene s;
    AISoldierAwareness& a = *s.soldier->awareness;
    s.contacts.Add(100, IAIAwarenessContacts::kFirst, 900, 5, 1, 99.0f, HvVector3(30, 0, 0));
    // The list is filled by hand with one id that has a contact and one that has none, to show
    // both outcomes of the lookup on reading.
    a.targetCount = 2;
    a.targets[0] = 900;
    a.targets[1] = 901; // no contact any more once read back
    a.reactionDelay = 0.5f;
    a.delayState = 2;
    std::stringstream st;
    a.Write(st);
    // The stream holds the delay, the delay state and the count at four bytes each, then only the
    // ids in use: two ids make 20 bytes.
    EXPECT_EQ(st.str().size(), 4u + 4u + 4u + 8u);
    // The second awareness belongs to the same soldier, so its lookup goes through observer 100,
    // where the contact for 900 is listed.
    AISoldierAwareness b(s.soldier);
    ASSERT_TRUE(b.Read(st));
    EXPECT_EQ(b.GetTargetCount(), 2);
    EXPECT_EQ(b.GetTarget(0), 900);
    // A target without a contact keeps its slot as -1, so the count stays 2 and the order of the
    // others does not shift.
    EXPECT_EQ(b.GetTarget(1), -1);
    EXPECT_FLOAT_EQ(b.reactionDelay, 0.5f);
    // A count outside 0-6 is refused.
    for (int32_t bad : {-1, 7}) {
        std::stringstream d;
        AIFieldWriter w(d);
        float delay = 0.5f;
        int32_t state = 1;
        // The fields must go out in the order that Read takes them: delay, state, count. No ids
        // follow, since the count alone must cause the refusal.
        w(delay); w(state); w(bad);
        AISoldierAwareness c(s.soldier);
        EXPECT_FALSE(c.Read(d)) << bad;
        EXPECT_EQ(c.GetTargetCount(), 0);
    }
}

TEST(AISoldierAwarenessReactions, LevelFiveContactsAndTheirBodyParts)
{
    Scene s;
    AISoldierAwareness& a = *s.soldier->awareness;
    EXPECT_FALSE(a.IsThreatLevel5(900));
    AIAwarenessContact& c = s.contacts.Add(100, IAIAwarenessContacts::kFirst, 900, 3, 1, 99.0f, HvVector3());
    uint32_t parts = 0;
    EXPECT_FALSE(a.IsThreatLevel5(900));
    EXPECT_FALSE(a.GetBodyPartFlags(900, parts));
    // Level 5 and state 1 fill the low bits, while bits 13 and 16 are body parts. The parts come
    // back at their own bit positions, not shifted down.
    c.flags = 5u | (1u << 5) | (1u << 13) | (1u << 16);
    EXPECT_TRUE(a.IsThreatLevel5(900));
    ASSERT_TRUE(a.GetBodyPartFlags(900, parts));
    EXPECT_EQ(parts, (1u << 13) | (1u << 16));
    c.flags = 5u | (1u << 5);
    ASSERT_TRUE(a.GetBodyPartFlags(900, parts));
    EXPECT_EQ(parts, 1u << 18); // none in view: the chest stands for them
}

// ---- the fire team's side

TEST(AIFireTeamPerception, AHostileSightingConfirmsAContactAndTellsTheTeam)
{
    // These tests use the real team instead of the listening one, because the team's own handling
    // of a report is what they check.
    Fixture f;
    Contacts contacts{f.world};
    AIFireTeamController* t = f.AddTeam(3);
    t->actingLeader = t->GetMember(0);
    f.world.Add(900).company = 1;
    AIAwarenessContact r;
    r.objectId = 900;
    r.MarkHostile();
    // Member 1 is human 101. He already has the contact, so only 100 and 102 are told, in member
    // order.
    t->OnHostileSighted(t->GetMember(1), 900, r);
    EXPECT_EQ(t->threatLevel, 1);
    ASSERT_EQ(t->contacts.size(), 1u);
    EXPECT_TRUE(t->contacts[0].confirmed);
    // Every other member's human records the sighting.
    ASSERT_EQ(contacts.updated.size(), 2u);
    EXPECT_EQ(contacts.updated[0].first, 100);
    EXPECT_EQ(contacts.updated[1].first, 102);

    // Not hostile, from an alternate-motion soldier not at alert 3: a new
    // contact makes the whole team glance at it.
    f.world.Add(901).position = HvVector3(20, 0, 0);
    f.world.objects[101].alternate = true;
    AIAwarenessContact quiet;
    quiet.objectId = 901;
    t->OnHostileSighted(t->GetMember(1), 901, quiet);
    ASSERT_EQ(t->contacts.size(), 2u);
    EXPECT_FALSE(t->contacts[1].confirmed);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(t->GetMember(i)->glanceKind, 2) << i;
        EXPECT_EQ(t->GetMember(i)->glancePoint, t->contacts[1].position) << i;
    }
}

// The simulation's clamp, answered for a test.
struct ClampWorld : World {
    // Leaves the position unchanged and only answers whether it lies on a level, so the test picks
    // the branch that is taken.
    bool ClampToLevel(HvVector3&) override { return clampOk; }
    bool clampOk = true;
};

TEST(AIFireTeamPerception, ANoiseAtAPlaceIsInvestigatedOnALevelElseGlancedAt)
{
    for (bool onLevel : {true, false}) {
        SCOPED_TRACE(onLevel);
        Fixture f;
        // Built after the fixture so that its answers replace those of the fixture's world.
        ClampWorld w;
        HvSimLevel field;
        w.field = &field;
        w.clampOk = onLevel;
        AIFireTeamController* t = f.AddTeam(2);
        t->actingLeader = t->GetMember(0);
        AIAwarenessContact r;
        r.objectId = 900;
        r.position = HvVector3(20, 5, 0);
        r.firstStamp = 98.0f;
        t->OnNoiseAtPosition(t->GetMember(0), r);
        EXPECT_EQ(t->investigationPending, onLevel);
        if (onLevel) {
            // The noise lies at height 0 and the point to investigate comes out at 1.5, with x and
            // y unchanged.
            EXPECT_EQ(t->investigationPoint, HvVector3(20, 5, 1.5f));
            // The time kept is the contact's first stamp, not the moment of the report.
            EXPECT_FLOAT_EQ(t->noiseTime, 98.0f);
            EXPECT_FALSE(t->boldInvestigation);
        }
        for (int32_t i = 0; i < 2; ++i)
            EXPECT_EQ(t->GetMember(i)->glanceKind, onLevel ? 0 : 2) << i;
        // During an engagement nothing is done.
        t->investigationPending = false;
        // The first call may have left an investigation pending, so the flag is cleared
        // beforehand; a true value after the second call could then only come from that call.
        t->behaviours->PushFront(new TeamEngagementBehavior());
        t->OnNoiseAtPosition(t->GetMember(0), r);
        EXPECT_FALSE(t->investigationPending);
    }
}

TEST(AIFireTeamPerception, NewestIndoorContactAndTheContactInABuilding)
{
    Fixture f;
    HvSimRoom hall, yard;
    HvSimLevel inside, outside;
    inside.room = &hall;
    outside.room = &yard;
    f.world.field = &outside;
    f.world.indoor[&inside] = true;
    HvRoomGroup building;
    building.members.Append(&hall);
    f.world.buildings.push_back(&building);
    AIFireTeamController* t = f.AddTeam(1);
    EXPECT_EQ(t->FindNewestIndoorContact(), nullptr);
    EXPECT_EQ(t->FindContactInGroup(&building), nullptr);
    AIContact a, b, c;
    // The outdoor contact is the newest of all at 105, so picking 3 at 103 shows that the indoor
    // check comes before the comparison of times.
    a.objectId = 1; a.level = &outside; a.reportTime = 105.0f;
    b.objectId = 2; b.level = &inside; b.reportTime = 101.0f;
    c.objectId = 3; c.level = &inside; c.reportTime = 103.0f;
    t->contacts = {a, b, c};
    ASSERT_NE(t->FindNewestIndoorContact(), nullptr);
    EXPECT_EQ(t->FindNewestIndoorContact()->objectId, 3u);
    ASSERT_NE(t->FindContactInGroup(&building), nullptr);
    // Contacts 2 and 3 are both in the building. The search gives the first in list order,
    // although 3 was reported later.
    EXPECT_EQ(t->FindContactInGroup(&building)->objectId, 2u);
    EXPECT_EQ(t->FindContactInGroup(nullptr), nullptr);
}

// The room's objects as the grenade test reads them.
struct RoomWorld : World {
    // Returns the prepared list whatever level is asked for, so a test decides who counts as being
    // in the room.
    void GetRoomObjects(const HvSimLevel*, std::vector<uint32_t>& out) override { out = inRoom; }
    bool IsActive(uint32_t id) override { return Find(id) != nullptr; }
    std::vector<uint32_t> inRoom;
};

TEST(AIFireTeamPerception, GrenadesSpareFriendsOutdoorsWithinFifteenAndIndoorsAnywhere)
{
    // Distances are from the target point at the origin. At 14.9 outdoors a friend forbids the
    // throw and at exactly 15.0 he no longer does; indoors even 40 is too near.
    struct Case {
        bool indoors;
        float friendDistance;
        bool friendOutOfFight;
        int32_t friendCompany;
        bool allowed;
    } cases[] = {
        {false, 14.9f, false, 0, false},
        {false, 15.0f, false, 0, true},
        {false, 5.0f, false, 1, true},  // an enemy near the point is the point
        {false, 5.0f, true, 1, false},  // a hostage of theirs is spared
        {true, 40.0f, false, 0, false}, // indoors anywhere in the room
        {true, 40.0f, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.friendDistance);
        SCOPED_TRACE(c.indoors);
        Fixture f;
        RoomWorld w; // installed over the fixture's
        HvSimLevel level;
        w.field = &level;
        if (c.indoors) w.indoor[&level] = true;
        AIFireTeamController* t = f.AddTeam(1);
        // A player's team has no waiting time between grenades, so only the people in the room
        // decide these cases.
        t->autonomous = false;
        t->actingLeader = t->GetMember(0);
        Object& me = w.Add(100);
        me.position = HvVector3(-50, 0, 0);
        Object& other = w.Add(500);
        other.company = c.friendCompany;
        other.outOfFight = c.friendOutOfFight;
        other.position = HvVector3(c.friendDistance, 0, 0);
        w.inRoom = {100, 500};
        EXPECT_EQ(t->MayThrowGrenadeAt(HvVector3(), &level, t->GetMember(0)), c.allowed);
        w.inRoom = {100}; // the thrower himself never forbids it
        EXPECT_TRUE(t->MayThrowGrenadeAt(HvVector3(), &level, t->GetMember(0)));
    }
    // An AI team waits 30 s after its last grenade; a player's team does not.
    Fixture f;
    RoomWorld w;
    HvSimLevel level;
    AIFireTeamController* t = f.AddTeam(1);
    t->actingLeader = t->GetMember(0);
    t->MarkGrenadeTime(nullptr);
    // At 29.9 s the wait still has a moment to run. Lifting it for a player's team then allows the
    // same throw without moving the clock.
    f.Advance(29.9f);
    EXPECT_FALSE(t->MayThrowGrenadeAt(HvVector3(), &level, nullptr));
    t->autonomous = false;
    EXPECT_TRUE(t->MayThrowGrenadeAt(HvVector3(), &level, nullptr));
    // A point without a level is refused, even for the player's team that was just allowed to
    // throw.
    EXPECT_FALSE(t->MayThrowGrenadeAt(HvVector3(), nullptr, nullptr));
}

} // namespace
