// The soldier's hit, damage and wound tests: a soldier of the motion tests'
// kind (sample character) in a game folder with the sample combat model and
// the sample M16, hand-made guns of known power, a simulation manager for
// the skill level, rules and AI teams the tests set, a recorder of the
// sounds, and a recorder of the hit, kill, impact and voice messages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HumanMotionKit.h"
#include "SimTestEnv.h"
#include "data/ActorFile.h"
#include "data/OrlDataMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/OrlMessageMgr.h"
#include "sim/ISimRatingRules.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/IHumanEffects.h"
#include "sim/human/IHumanSounds.h"
#include "sim/human/ISimHumanTeams.h"
#include "sim/human/SimHuman.h"
#include "sim/human/SimHumanCombat.h"
#include "sim/tests/RatingRulesStub.h"

// Builds a soldier who can be shot at and records what the hits cause. The fixture writes gun
// files, starts the managers and installs its own rules, teams and sounds, whose fields the tests
// change between shots. Shoot sends a bullet through BulletHit; the messages that follow reach
// HitMessages through the message manager, and Reports and LastFlags read them back. Setup and
// teardown depend on their order, since the installed objects are members of the fixture and the
// managers hold on to them.
struct HitRules : RatingRulesStub {
    bool IsNoDamage() override { return noDamage; }
    bool IsSuperman() override { return superman; }
    bool IsTeamSuperman() override { return teamSuperman; }
    bool IsArcadeMode() override { return arcade; }
    bool noDamage = false, superman = false, teamSuperman = false, arcade = false;
};

// One soldier controller per company: found or not, player's team or not;
// the notifications are noted as text.
struct HitTeams : ISimHumanTeams {
    // The flag is written even when no controller is found, so callers must look at the result
    // first. If both companies are the same, the player's side wins.
    bool FindSoldier(int32_t company, int32_t, int32_t, int32_t, bool& notPlayerTeam) override
    {
        notPlayerTeam = company != playerCompany;
        return company == playerCompany || company == aiCompany;
    }
    void NotifyHit(int32_t company, int32_t, int32_t, int32_t, bool byFriend) override
    {
        // Tests compare these texts whole, so their wording and spacing matter: a friend's hit on
        // company 1 reads "hit 1 friend".
        notes.push_back("hit " + std::to_string(company) + (byFriend ? " friend" : ""));
    }
    void NotifyKilled(int32_t company, int32_t, int32_t, int32_t, bool byFriend, int32_t killer) override
    {
        notes.push_back("killed " + std::to_string(company) + (byFriend ? " friend" : "") + " by " +
                        std::to_string(killer));
    }
    void NotifyKill(int32_t company, int32_t, int32_t, int32_t, int32_t victim) override
    {
        notes.push_back("kill " + std::to_string(company) + " of " + std::to_string(victim));
    }
    // -100 is no company used by the soldiers here, so FindSoldier finds nobody until a test sets
    // one of these.
    int32_t playerCompany = -100, aiCompany = -100;
    std::vector<std::string> notes;
};

// Keeps only waves played at a point and the count of death sounds; sounds on emitters are
// dropped, and no emitter ever reports that it is playing.
struct HitSounds : IHumanSounds {
    void PlayAt(const char* wave, const HvVector3& point, int32_t roomId) override
    {
        played.push_back({wave, point, roomId});
    }
    bool IsPlaying(void*) override { return false; }
    void Play(void*, const char*, int32_t, float, const HvVector3&) override {}
    void SetLooping(void*, bool) override {}
    void PlayPlayerDeathSound() override { ++deathSounds; }
    struct Played {
        std::string wave;
        HvVector3 point;
        int32_t room;
    };
    std::vector<Played> played;
    int deathSounds = 0;
};

// Every message of the ids it listens to, in arrival order, with its values.
struct HitMessages {
    // Values are sorted by type, so an index counts only within its type: ints[2] is the third
    // integer, whatever vectors came between.
    struct Entry {
        uint16_t id;
        std::vector<uint32_t> ints;
        std::vector<HvVector3> vectors;
        std::vector<float> floats;
    };
    // Each handler holds this object's address, so the recorder must stay where it is until the
    // destructor unregisters it.
    explicit HitMessages(std::initializer_list<uint16_t> listened) : ids(listened)
    {
        for (uint16_t id : ids)
            OrlMessageMgr::GetInstance()->RegisterProcessor(
                id, new HvGameMessageHandler<HitMessages>(this, &HitMessages::On), 5, true);
    }
    ~HitMessages()
    {
        for (uint16_t id : ids) OrlMessageMgr::GetInstance()->UnregisterProcessor(id, this);
    }
    // Floats, vectors and bytes are picked out by their type first; whatever remains is read as a
    // 32-bit integer.
    void On(HvGameMessage* m)
    {
        Entry e{m->GetId(), {}, {}, {}};
        for (int32_t i = 0; i < m->GetParamCount(); ++i) {
            HvObject* p = m->GetParam(i);
            if (auto* v = dynamic_cast<HvFloat3*>(p)) e.vectors.push_back(v->GetVector());
            else if (auto* f = dynamic_cast<HvFloat*>(p)) e.floats.push_back(f->value);
            else if (auto* b = dynamic_cast<HvUChar*>(p)) e.ints.push_back(b->value);
            else e.ints.push_back(m->GetParamU32(i));
        }
        all.push_back(e);
    }
    // Returns copies, so a test can keep an entry while further shots add to the list.
    std::vector<Entry> Of(uint16_t id) const
    {
        std::vector<Entry> out;
        for (const Entry& e : all)
            if (e.id == id) out.push_back(e);
        return out;
    }
    std::vector<uint16_t> ids;
    std::vector<Entry> all;
};

// A gun whose bullet at distance 0 has velocity v0 and kill term k1 x v0.
inline std::string PowerGun(const char* token, float v0, float k1)
{
    // The other velocity and kill coefficients are zero, which leaves one product: 100 x 0.08
    // gives a kill term of 8. std::to_string writes six decimals, so a smaller k1 would be written
    // as zero.
    return std::string("<GunFile><NameToken>") + token + "</NameToken><WeaponMotionType>1</WeaponMotionType>" +
           "<VelocityCoefficient0>" + std::to_string(v0) + "</VelocityCoefficient0>" +
           "<VelocityCoefficient1>0</VelocityCoefficient1><VelocityCoefficient2>0</VelocityCoefficient2>" +
           "<KillCoefficient1>" + std::to_string(k1) + "</KillCoefficient1><KillCoefficient2>0</KillCoefficient2>" +
           "<MagazineCapacity>10</MagazineCapacity>"
           "<Selective><SelectiveOption RateOfFire=\"0\" RoundsPerPull=\"1\"/></Selective></GunFile>";
}

// The target is the motion fixture's human, with id 7 and company 1; shooters are made by the
// tests as needed.
class SoldierHitTest : public HumanMotionTest {
protected:
    void SetUp() override
    {
        const std::string sample = std::string(CORVANE_SAMPLE_DATA_DIR) + "/equip/";
        // The guns are written before the base SetUp, as no later step here loads them; only the
        // combat model has its own load call.
        folder.game.Write("data/equip/m16.gun", SoldierGameFolder::Read(sample + "m16.gun"));
        folder.game.Write("data/equip/CmbtModl.xml", SoldierGameFolder::Read(sample + "CmbtModl.xml"));
        // Kill terms 8 (R = 1 - F / 8 on an unarmoured part), 1.5 and 0.
        folder.game.Write("data/equip/eight.gun", PowerGun("EIGHT", 100.0f, 0.08f));
        // On the chest, factor 1.5 uses up the whole term and the shot has no effect. On the head,
        // 1 - 4 / 1.5 is negative, so only the wound count can kill.
        folder.game.Write("data/equip/armour.gun", PowerGun("ARMOUR", 100.0f, 0.015f));
        folder.game.Write("data/equip/blank.gun", PowerGun("BLANK", 100.0f, 0.0f));
        HumanMotionTest::SetUp();
        OrlDataMgr::Existing()->LoadCombatModel(HvString("CmbtModl.xml"));
        // Lets the object manager create soldiers by class id, as tests built on this fixture do.
        HvClassUtils::GetInstance()->Register(SimHuman::kClassId, &SimHuman::Create);
        rulesMgr = new SimTestRulesMgr;
        rulesMgr->ResetPlayers();
        HvGameRulesMgr::Publish(rulesMgr);
        objects = OrlObjectMgr::GetInstance();
        objects->Initialize();
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        sim = OrlSimulationMgr::GetInstance();
        // A failure here ends SetUp and skips the test body, but TearDown still runs, with the
        // recorder still null.
        ASSERT_EQ(sim->Initialize(), 0);
        ISimRatingRules::Install(&rules);
        ISimHumanTeams::Install(&teams);
        IHumanSounds::Install(&sounds);
        human->SetObjectId(7);
        human->companyIndex = 1;
        // The hit code reads this field as the skill level: with 8, a soldier with 7 wounds
        // survives the count rule and one with 8 does not.
        actor.weapon = 8;
        // Points at the fixture's own record, so a changed armour level or skill applies from the
        // next shot.
        human->actorRecord = &actor;
        UseScript();
        // Created last, so messages sent by the steps above are not in the list.
        recorder = std::make_unique<HitMessages>(std::initializer_list<uint16_t>{
            SimHumanCombat::kMsgHitReport, SimHumanCombat::kMsgKillReport, SimHumanCombat::kMsgImpactEffect,
            SimHumanCombat::kMsgVoiceCry, 415});
    }
    void TearDown() override
    {
        // Goes first, because its destructor still needs the message manager to unregister.
        recorder.reset();
        IHumanSounds::Install(nullptr);
        ISimHumanTeams::Install(nullptr);
        ISimRatingRules::Install(nullptr);
        // The shooters are destroyed while the managers they were made under still exist.
        shooters.clear();
        sim->Release();
        // The simulation manager took the object manager over.
        states->Release();
        rulesMgr->Release();
        HumanMotionTest::TearDown();
    }
    uint16_t Gun(const char* file) const { return OrlDataMgr::Existing()->FindGunIndex(HvString(file)); }
    // A shooting soldier of the company.
    SimHuman* Shooter(int32_t company, int32_t id = 20)
    {
        // Held by unique_ptr, so the returned pointer stays valid when the vector grows. The id
        // defaults to 20; a second shooter in the same test needs another, or kills could not be
        // told apart.
        shooters.push_back(std::make_unique<SimHuman>(HvString("shooter")));
        SimHuman* s = shooters.back().get();
        s->SetObjectId(id);
        s->companyIndex = company;
        s->displayName = HvWString(u"Sniper");
        return s;
    }
    // A shot along -x at the bone with offset (0.05, -0.02, 0.1); the power
    // left comes back.
    float Shoot(uint16_t gun, int32_t bone, SimHuman* shooter = nullptr, float distance = 10.0f, float power = 1.0f)
    {
        // The code starts as the bone number, and EncodeHitOffset packs the offset into the same
        // 32 bits.
        uint32_t code = static_cast<uint32_t>(bone);
        SimHuman::EncodeHitOffset(HvVector3(0.05f, -0.02f, 0.1f), bone, code);
        // BulletHit writes the power left into the local copy. An unarmoured chest hit by the M16
        // at 10 m gives 1 - 1.5 / 2000 - 0.3 = 0.69925; a refused hit or one of no effect gives 0.
        human->BulletHit(shooter, gun, code, distance, HvVector3(), HvVector3(), HvVector3(),
                         HvVector3(-1.0f, 0.0f, 0.0f), power);
        return power;
    }
    std::vector<HitMessages::Entry> Reports() const { return recorder->Of(SimHumanCombat::kMsgHitReport); }
    uint32_t LastFlags() const
    {
        // Searches from the newest message back and skips other kinds, as a kill report may follow
        // the hit report. The flags come after the soldier's id and the bone.
        for (auto e = recorder->all.rbegin(); e != recorder->all.rend(); ++e)
            if (e->id == SimHumanCombat::kMsgHitReport) return e->ints[2];
        // No hit report at all; the value matches none of the flags the tests expect.
        return 0xFFFFu;
    }

    // These four are plain pointers, valid only from SetUp to TearDown.
    SimTestRulesMgr* rulesMgr = nullptr;
    OrlObjectMgr* objects = nullptr;
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
    // The rules, teams and sounds are installed by address, so TearDown has to take them out
    // before the fixture is destroyed.
    HitRules rules;
    HitTeams teams;
    HitSounds sounds;
    ActorFile actor;
    std::vector<std::unique_ptr<SimHuman>> shooters;
    // A pointer rather than a plain member, so that it can be created once the managers run and
    // destroyed before they stop.
    std::unique_ptr<HitMessages> recorder;
};
