// The motion logic's tests: a soldier on the sample character with the whole
// motion set (each motion a copy of the sample walk, 30 frames), a small
// catalogue of guns of every weapon motion type and of items, a clock the
// tests move by hand, a recorder of progress views, and a scripted motion
// manager that records what the motion code asks for and answers from a
// script.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SoldierGameFolder.h"
#include "data/Inventory.h"
#include "data/InventoryItem.h"
#include "data/OrlDataMgr.h"
#include "framework/HvClock.h"
#include "scene/animation/HvMotion.h"
#include "scene/animation/OrlMotionMgr.h"
#include "sim/human/BoneNameMap.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/MotionNames.h"
#include "sim/human/SimHuman.h"

// Records the plays, rates, holds and advances; the channels answer the
// motion last asked for there (or the whole body's), at a scripted time.
class ScriptedMotionMgr : public OrlMotionMgr {
public:
    struct Call {
        std::string motion;
        std::string channel;
        int loop;
        int fullBody;
        float blend;
        float start;
        int keep;
        float tag;
        bool ex; // PlayMotionEx (false: the queued PlayMotion)
    };

    explicit ScriptedMotionMgr(HvMotionTable* table) : OrlMotionMgr(2, HvVector3(0.01f, 0.01f, 0.01f))
    {
        SetMotionTable(table);
    }

    void BlendMotion(const HvString& motion, uint8_t looping, uint8_t blendOption, float blendFrames,
                     const HvString& bone, float startFrame, uint8_t keep, float fadeLength) override
    {
        calls.push_back({motion.CStr() ? motion.CStr() : "", Channel(bone), looping, blendOption, blendFrames,
                         startFrame, keep, fadeLength, true});
        HvMotion* m = motions ? motions->Get(motion) : nullptr;
        if (!m) return;
        if (keep && newest[Channel(bone)] == m) return;
        newest[Channel(bone)] = m;
        active[Channel(bone)] = m;
    }
    void PlayMotion(const HvString& motion, uint8_t looping, float blendFrames, const HvString& bone, float startFrame,
                    float fadeLength) override
    {
        calls.push_back({motion.CStr() ? motion.CStr() : "", Channel(bone), looping, 0, blendFrames, startFrame, 0,
                         fadeLength, false});
    }
    HvMotion* GetActiveMotion(const HvString& bone) override { return Find(active, bone); }
    HvMotion* GetLastMotion(const HvString& bone) override { return Find(newest, bone); }
    float GetActiveFrame(const HvString& bone) override
    {
        auto i = time.find(Channel(bone));
        return i == time.end() ? 0.0f : i->second;
    }
    void GetMotionVelocity(HvVector3& out, const HvString&) override { out = velocity; }
    void Advance(float step) override { advances.push_back(step); }
    void SetFrameTime(float seconds, const HvString& bone) override { rates[Channel(bone)] = seconds; }
    void ResetFrameTime(const HvString& bone) override { rates[Channel(bone)] = -1.0f; }
    bool SetBoneScale(const HvVector3& s, const HvString& bone, uint8_t) override
    {
        scales[Channel(bone)] = s;
        return true;
    }
    bool SetPreRotation(const HvString& bone, const HvQuaternion& q) override
    {
        rotations[Channel(bone)] = q;
        return true;
    }
    void ReleaseLimbAnchor(const HvString& bone, float) override { released.push_back(Channel(bone)); }
    bool SetLimbAnchor(const HvString& bone, const HvVector3& point, float) override
    {
        anchors[Channel(bone)] = point;
        return true;
    }
    bool SetPostRotation(const HvString& bone, const HvQuaternion& q) override
    {
        postRotations[Channel(bone)] = q;
        return true;
    }
    // Bones answer the pose the test gives them; others are unknown.
    bool GetBoneWorldTransform(const HvString& bone, HvVector3& p, HvQuaternion& r) override
    {
        auto i = bonePoses.find(Channel(bone));
        if (i == bonePoses.end()) return false;
        p = i->second.first;
        r = i->second.second;
        return true;
    }
    int32_t GetCharacterCount() const override { return characterCount; }
    int32_t SetCurrentCharacter(int32_t index) override { return selectedCharacter = index; }
    HvGeometryNode* GetCurrentNode() override { return currentNode; }
    void ComputePose() override { ++poses; }
    void ApplyAims(float) override { ++aims; }
    void SkinCurrent() override { ++writes; }
    // The canonical skeleton: bones 1 to 21 by their standard names.
    int32_t GetBoneCount() const override { return kHumanBoneCount - 1; }
    const HvString* GetBoneName(int32_t i) override
    {
        return i >= 0 && i < kHumanBoneCount - 1 ? &HumanBoneNames[i + 1] : nullptr;
    }

    // The last PlayMotionEx on a channel, or null.
    const Call* LastEx(const std::string& channel) const
    {
        for (auto i = calls.rbegin(); i != calls.rend(); ++i)
            if (i->ex && i->channel == channel) return &*i;
        return nullptr;
    }
    const Call* LastPlain() const
    {
        for (auto i = calls.rbegin(); i != calls.rend(); ++i)
            if (!i->ex) return &*i;
        return nullptr;
    }
    void Clear()
    {
        calls.clear();
        released.clear();
        advances.clear();
    }

    std::vector<Call> calls;
    std::map<std::string, HvMotion*> active, newest;
    std::map<std::string, float> time, rates;
    std::map<std::string, HvVector3> scales;
    std::map<std::string, HvQuaternion> rotations;
    std::vector<std::string> released;
    std::map<std::string, HvVector3> anchors;
    std::map<std::string, HvQuaternion> postRotations;
    std::map<std::string, std::pair<HvVector3, HvQuaternion>> bonePoses;
    int32_t characterCount = 0, selectedCharacter = -1;
    HvGeometryNode* currentNode = nullptr;
    std::vector<float> advances;
    HvVector3 velocity;
    int poses = 0, aims = 0, writes = 0;

private:
    static std::string Channel(const HvString& bone) { return bone.CStr() ? bone.CStr() : ""; }
    // A channel that plays nothing answers its ancestor's: the whole body.
    static HvMotion* Find(const std::map<std::string, HvMotion*>& map, const HvString& bone)
    {
        auto i = map.find(Channel(bone));
        if (i != map.end()) return i->second;
        i = map.find("");
        return i == map.end() ? nullptr : i->second;
    }
};

class ViewRecorder : public IHumanProgressView {
public:
    int32_t ShowProgressView(float progress, int32_t kind) override
    {
        shown.push_back({kind, progress});
        return 40 + kind;
    }
    void SetViewVisible(bool visible, int32_t id) override { visibility.push_back({visible, id}); }
    struct Shown {
        int32_t kind;
        float progress;
    };
    std::vector<Shown> shown;
    std::vector<std::pair<bool, int32_t>> visibility;
};

inline std::string KitGun(const char* token, int type)
{
    return std::string("<GunFile><NameToken>") + token + "</NameToken><WeaponMotionType>" + std::to_string(type) +
           "</WeaponMotionType><MagazineCapacity>10</MagazineCapacity>"
           "<Selective><SelectiveOption RateOfFire=\"0\" RoundsPerPull=\"1\"/></Selective></GunFile>";
}

class HumanMotionTest : public ::testing::Test {
protected:
    static constexpr const char* kGuns[8] = {"PISTOL", "RIFLE", "SCOPE", "BOLT", "LAUNCHER", "TUBE", "SHOTGUN", "CARBINE"};

    // The whole motion set as the process's first case loaded it. Later cases
    // start from copies of it rather than write and parse every motion file
    // again: the soldier's load then finds each motion in the table and only
    // stores its row's flag word, as every soldier after the first does.
    struct LoadedMotionSet {
        HvMotionTable table{HvString(""), nullptr, 700};
        bool loaded = false;
        ~LoadedMotionSet() { SoldierGameFolder::DeleteMotions(table); }
    };
    static LoadedMotionSet& FirstLoadedMotionSet()
    {
        static LoadedMotionSet set;
        return set;
    }

    void SetUp() override
    {
        LoadedMotionSet& loaded = FirstLoadedMotionSet();
        if (loaded.loaded) SoldierGameFolder::CopyMotions(loaded.table, folder.motions);
        else folder.WriteWholeMotionSet();
        for (int t = 0; t < 8; ++t)
            folder.game.Write(std::string("data/equip/g") + std::to_string(t) + ".gun", KitGun(kGuns[t], t));
        // A rifle with a fore-grip.
        std::string foreGrip = KitGun("FOREGRIP", 1);
        foreGrip.insert(foreGrip.rfind("</GunFile>"), "<ForwardGrip>1</ForwardGrip>");
        folder.game.Write("data/equip/fg.gun", foreGrip);
        // A rifle with an icon.
        std::string icon = KitGun("ICONED", 1);
        icon.insert(icon.rfind("</GunFile>"), "<IconNdx>3</IconNdx>");
        folder.game.Write("data/equip/icon.gun", icon);
        std::string noIcon = KitGun("UNICONED", 1);
        noIcon.insert(noIcon.rfind("</GunFile>"), "<IconNdx>0</IconNdx>");
        folder.game.Write("data/equip/noicon.gun", noIcon);
        folder.game.Write("data/equip/frag.prj", "<ProjectileFile><NameToken>FRAG</NameToken></ProjectileFile>");
        const char* items[][2] = {{"BINOCULARS", "0"}, {"SENSOR", "1"}, {"PDA", "2"}, {"MARKER", "3"}};
        for (const auto& i : items)
            folder.game.Write(std::string("data/equip/") + i[0] + ".itm",
                              std::string("<HandHeldItemFile><NameToken>") + i[0] + "</NameToken><Type>" + i[1] +
                                  "</Type></HandHeldItemFile>");
        OrlDataMgr& d = folder.Start();
        d.CreatePools();
        d.LoadHandHeldItems();
        d.LoadProjectiles();
        d.LoadGuns();
        clock = HvClock::GetInstance();
        clock->frameTime = 1.0f / 60.0f;
        clock->gameTime = 10.0f;
        human = std::make_unique<SimHuman>(HvString("t"));
        ASSERT_TRUE(human->Load(HvFileName("canon.atr"), false));
        motion = human->motion;
        // The copies carry the sample's own name; the manager's state names
        // its motions, so each takes its table name.
        for (int32_t r = 0; r < HumanMotion::kRowCount; ++r)
            for (int32_t i = HumanMotion::kRows[r].first; i <= HumanMotion::kRows[r].last; ++i)
                if (HvMotion* m = Record(i)) m->SetName(HvString(kMotionNames[i]));
        if (!loaded.loaded) {
            SoldierGameFolder::CopyMotions(folder.motions, loaded.table);
            loaded.loaded = true;
        }
        HumanMotion::SetProgressView(&views);
    }
    void TearDown() override
    {
        HumanMotion::SetProgressView(nullptr);
        if (motion) motion->UseMotionManager(nullptr);
        human.reset();
        clock->Release();
    }

    // Drive the motion code through the scripted manager on a full skeleton.
    void UseScript()
    {
        motion->UseMotionManager(&script);
        motion->boneMap->Build(&script);
    }
    // Items: a firearm of the weapon motion type (three full magazines), a
    // grenade, or a hand-held item of the class, in the slot.
    FirearmItem* GiveGun(int type, int8_t slot = 0)
    {
        const std::string file = "g" + std::to_string(type) + ".gun";
        return human->inventory.AddFirearmByName(slot, HvString(file.c_str()), 3);
    }
    InventoryItem* GiveGrenade(int8_t slot = 2, int32_t count = 2)
    {
        return human->inventory.AddThrownItemByName(slot, HvString("frag.prj"), count);
    }
    InventoryItem* GiveItem(int cls, int8_t slot = 3)
    {
        static const char* names[] = {"BINOCULARS.itm", "SENSOR.itm", "PDA.itm", "MARKER.itm"};
        return human->inventory.AddHandHeldItemByName(slot, HvString(names[cls]), 1);
    }
    void Hold(int8_t slot) { human->currentState.itemIndex = slot; }
    void Keys(uint16_t move, uint8_t action = 0)
    {
        human->currentState.actionFlags = move;
        human->currentState.statusFlags = action;
    }
    void PrevKeys(uint16_t move, uint8_t action = 0)
    {
        human->previousState.actionFlags = move;
        human->previousState.statusFlags = action;
    }
    // The whole-body motion last asked for with PlayMotionEx.
    std::string Body() const
    {
        const ScriptedMotionMgr::Call* c = script.LastEx("");
        return c ? c->motion : std::string();
    }
    std::string Arm() const
    {
        const ScriptedMotionMgr::Call* c = script.LastEx("LBicep");
        return c ? c->motion : std::string();
    }
    HvMotion* Record(int32_t index) { return folder.motions.Get(HvString(kMotionNames[index])); }
    void Kill() { human->currentState.deathTime = 1.0f; }

    SoldierGameFolder folder;
    HvClock* clock = nullptr;
    std::unique_ptr<SimHuman> human;
    HumanMotion* motion = nullptr;
    ScriptedMotionMgr script{&folder.motions};
    ViewRecorder views;
};

inline std::string M(int32_t index) { return kMotionNames[index]; }
