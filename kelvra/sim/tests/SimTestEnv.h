// A small game for the simulation's tests: class utilities, the message
// manager, a rules manager and a clock published as the game manager would,
// the game-object manager initialised on them, a test game object class
// (class id 200) that counts its instances, and a recorder of messages.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/HvStreamIO.h"
#include "framework/HvClassUtils.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/OrlMessageMgr.h"
#include "sim/HvGameObject.h"
#include "sim/HvGameObjectMessageHandler.h"
#include "sim/HvGameObjectState.h"
#include "sim/OrlObjectMgr.h"
#include "world/HvSimScene.h"
#include "world/MAPLoader.h"

class SimTestRulesMgr : public HvGameRulesMgr {
public:
    uint16_t GetTypeId() const override { return 25; }
    bool IsMultiplayer() const override { return multiplayer; }
    bool multiplayer = false;
};

// A replicated record of the test object: one value, differing when unequal.
class TestState : public HvGameObjectState {
public:
    static constexpr uint16_t kClassId = 201;
    static HvObject* Make() { return new TestState; }
    uint16_t GetTypeId() const override { return kClassId; }
    bool DiffersFrom(const HvGameObjectState& other) override
    {
        const TestState* o = dynamic_cast<const TestState*>(&other);
        return !o || o->value != value;
    }
    bool UpdateFrom(const HvGameObjectState& other) override
    {
        const bool r = HvGameObjectState::UpdateFrom(other);
        if (const TestState* o = dynamic_cast<const TestState*>(&other)) value = o->value;
        return r;
    }
    void Encode(HvGameMessage* message) override
    {
        message->SetId(kEncodedId);
        message->AddParam(HvInt::Create(value));
    }
    static constexpr uint16_t kEncodedId = 300;
    int32_t value = 0;
};

// Streams a marker and a value after the game-object part; handles message 301.
class TestObject : public HvGameObject {
public:
    static constexpr uint16_t kClassId = 200;
    static constexpr uint16_t kMsgPoke = 301;
    static inline int live = 0;
    static HvObject* Make() { return new TestObject; }

    TestObject() { ++live; }
    ~TestObject() override { --live; }
    uint16_t GetTypeId() const override { return kClassId; }
    void InitFromMessage(HvGameMessage* message) override
    {
        initData = message ? static_cast<int32_t>(message->GetParamU32(0)) : -1;
    }
    void Write(std::ostream& out) const override
    {
        HvGameObject::Write(out);
        WriteLE(out, value);
    }
    void Read(std::istream& in) override
    {
        HvGameObject::Read(in);
        ReadLE(in, value);
    }
    int32_t RegisterHandlers() override
    {
        HvGameObject::RegisterHandlers();
        HvGameObjectMgr::Existing()->RegisterGameObjectMessageHandler(
            kMsgPoke, objectId, new HvGameObjectMessageHandler<TestObject>(this, &TestObject::OnPoke), true);
        return 0;
    }
    void UnregisterHandlers() override
    {
        HvGameObjectMgr::Existing()->UnregisterGameObjectMessageHandler(kMsgPoke, objectId);
        HvGameObject::UnregisterHandlers();
    }
    HvGameObjectState* GetStateRecord() override { return &state; }
    void OnPoke(HvGameMessage*) { ++pokes; }

    int32_t value = 0;
    int32_t initData = -2;
    int pokes = 0;
    TestState state;
};

// Notes the messages of one id that reach the local peer.
struct MessageRecorder {
    explicit MessageRecorder(uint16_t messageId) : id(messageId)
    {
        OrlMessageMgr::GetInstance()->RegisterProcessor(
            id, new HvGameMessageHandler<MessageRecorder>(this, &MessageRecorder::On), 5, true);
    }
    ~MessageRecorder() { OrlMessageMgr::GetInstance()->UnregisterProcessor(id, this); }
    void On(HvGameMessage* m)
    {
        ++count;
        if (m->GetParamCount() > 1) ids.push_back(static_cast<int32_t>(m->GetParamU32(1)));
    }
    uint16_t id;
    int count = 0;
    std::vector<int32_t> ids;
};

struct SimTestEnv {
    SimTestEnv()
    {
        classes = HvClassUtils::GetInstance();
        classes->Initialize();
        classes->Register(TestObject::kClassId, &TestObject::Make);
        classes->Register(TestState::kClassId, &TestState::Make);
        router = OrlMessageMgr::GetInstance();
        router->Initialize();
        rules = new SimTestRulesMgr;
        rules->ResetPlayers();
        HvGameRulesMgr::Publish(rules);
        clock = HvClock::GetInstance();
        objects = OrlObjectMgr::GetInstance();
        objects->Initialize();
    }
    ~SimTestEnv()
    {
        if (ownsObjects) objects->Release();
        clock->Release();
        rules->Release();
        router->Release();
        delete classes;
        GiveBackTheScene();
    }

    // Message 69 for the class at the id; data, when not -2, travels as a
    // nested message whose first parameter it is.
    static void Create(uint16_t classId, int32_t id, int8_t owner = 0, int32_t data = -2)
    {
        HvGameMessage* m = HvGameMessage::Create(69);
        m->AddParam(HvUShort::Create(classId));
        m->AddParam(HvLong::Create(id));
        m->AddParam(HvChar::Create(owner));
        if (data != -2) {
            HvGameMessage* nested = HvGameMessage::Create(0);
            nested->AddParam(HvLong::Create(data));
            m->AddParam(nested);
        }
        OrlMessageMgr::GetInstance()->PostAndRelease(m);
    }
    static void Send(uint16_t messageId, int32_t objectId)
    {
        HvGameMessage* m = HvGameMessage::Create(messageId);
        m->AddParam(HvLong::Create(objectId));
        OrlMessageMgr::GetInstance()->PostAndRelease(m);
    }
    TestObject* Object(int32_t id) const { return dynamic_cast<TestObject*>(objects->GetGameObject(id)); }

    // Cleared when the simulation manager has taken the object manager over.
    bool ownsObjects = true;
    // A scene and a map root made while the environment stood (a mission's
    // start, a map's load) go with it, after the objects that link to their
    // rooms: a released simulation manager leaves its scene global (the
    // game's shutdown frees it), and a later case that publishes a scene of
    // its own would lose it. One published before the environment is its
    // owner's.
    void GiveBackTheScene()
    {
        if (HvSimScene* scene = HvSimScene::Get(); scene != sceneBefore) {
            HvSimScene::SetGlobal(nullptr);
            delete scene;
        }
        if (HvMapRoot* root = HvMapRoot::Get(); root != mapRootBefore) {
            HvMapRoot::SetGlobal(nullptr);
            delete root;
        }
    }
    HvSimScene* sceneBefore = HvSimScene::Get();
    HvMapRoot* mapRootBefore = HvMapRoot::Get();
    HvClassUtils* classes;
    OrlMessageMgr* router;
    SimTestRulesMgr* rules;
    HvClock* clock;
    OrlObjectMgr* objects;
};
