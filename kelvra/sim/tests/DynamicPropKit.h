// What the dynamic props' tests share: the props' game (PropGame.h) with
// models written as ".pob" files and loaded by the model loader, the creation
// message of the map's node scan (333), recording services (display,
// effects, sounds, scripts, awareness) and a recorder that keeps the values
// of every message of one id.
#pragma once

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PropGame.h"
#include "framework/OrlMessageMgr.h"
#include "scene/nodes/HvNode.h"
#include "sim/human/IHumanSounds.h"
#include "sim/props/ISimPropServices.h"
#include "sim/props/SimDoor.h"
#include "sim/props/SimDynamic.h"
#include "sim/props/SimGlass.h"
#include "testing/MapWriter.h"
#include "world/HvModelFileLoaders.h"

namespace dynkit {

// The values of one posted message.
struct Posted {
    std::vector<uint32_t> words;   // AsULong of each parameter
    std::vector<HvVector3> vectors; // AsFloat3 of each parameter
    std::vector<std::string> texts; // AsStr of each parameter
    std::vector<bool> flags;        // AsBool of each parameter
    // An index past the end gives 0xFFFFFFFF rather than failing. A parameter holding -1 reads the
    // same, so a test that must tell the two apart has to look at words.size().
    uint32_t Word(size_t i) const { return i < words.size() ? words[i] : 0xFFFFFFFFu; }
};

// Listens from construction to destruction. The handler holds this object's address, so a recorder
// must stay where it was built and must not be copied, and it has to end before the message
// manager does.
struct Recorder {
    explicit Recorder(uint16_t messageId) : id(messageId)
    {
        OrlMessageMgr::GetInstance()->RegisterProcessor(id, new HvGameMessageHandler<Recorder>(this, &Recorder::On),
                                                        5, true);
    }
    ~Recorder() { OrlMessageMgr::GetInstance()->UnregisterProcessor(id, this); }
    void On(HvGameMessage* m)
    {
        Posted p;
        // Each parameter adds one entry to all four lists, so the same index means the same
        // parameter in each. A null parameter still takes its place, as 0, a default vector, an
        // empty text and false, and keeps the later ones from shifting.
        for (int32_t i = 0; i < m->GetParamCount(); ++i) {
            const HvObject* o = m->GetParam(i);
            const float* v = o ? o->AsFloat3() : nullptr;
            // Each accessor answers 0 for the other types.
            p.words.push_back(o ? o->AsULong() | uint32_t(o->AsLong()) | o->AsUChar() | o->AsUShort() : 0);
            p.vectors.push_back(v ? HvVector3(v[0], v[1], v[2]) : HvVector3());
            p.texts.push_back(o ? o->AsStr() : "");
            p.flags.push_back(o && o->AsBool());
        }
        got.push_back(p);
    }
    size_t Count() const { return got.size(); }
    uint16_t id;
    std::vector<Posted> got;
};

// Stands in for the props' services while it lives, answering from its public fields and noting
// calls in its lists. Its destructor installs null whatever is installed by then, so keep one
// alive at a time.
struct Services : ISimPropServices {
    Services() { ISimPropServices::Install(this); }
    ~Services() override { ISimPropServices::Install(nullptr); }
    float GetAnimationLength(HvNode*) override { return length; }
    void ShowAnimationAt(HvNode*, float t) override { shown.push_back(t); }
    // The name is noted even when the load fails; "missing.anm" is the one name that does, for
    // tests of that path.
    bool LoadAnimationFile(HvNode*, const HvString& name) override
    {
        loaded.push_back(name.CStr());
        return std::string(name.CStr()) != "missing.anm";
    }
    // Knows a single effect name; any other gives -1, the answer for not found.
    int32_t FindEffectType(const HvString& name) override { return std::string(name.CStr()) == "debris_type1" ? 86 : -1; }
    void RemoveModelEffects(HvNode*) override { ++effectsRemoved; }
    void RegisterModel(HvNode* model, int32_t roomId) override { effectCalls.push_back({"register", model, roomId}); }
    void ReleaseModel(HvNode* model) override { effectCalls.push_back({"release", model, -1}); }
    void ClearEffectMarks(HvNode* model) override { effectCalls.push_back({"clear", model, -1}); }
    void ShowMarkedPart(HvNode* model, int32_t roomId, const char* marker) override
    {
        effectCalls.push_back({std::string("mark ") + marker, model, roomId});
    }
    // The effect state is the bytes of effectState (none by default).
    void WriteEffectState(HvNode*, std::ostream& out) override
    {
        out.write(effectState.data(), std::streamsize(effectState.size()));
    }
    bool ReadEffectState(HvNode*, std::istream& in) override
    {
        // Takes as many bytes as effectState holds now, so a test must keep its length the same
        // between writing and reading: with "abc" set, three bytes are consumed. When it is empty
        // the stream is not touched and an empty string is noted. A stream that ends early gives
        // false and notes nothing.
        std::string got(effectState.size(), '\0');
        if (!got.empty() && !in.read(got.data(), std::streamsize(got.size()))) return false;
        readEffectStates.push_back(got);
        return true;
    }
    void CreateShatterEffect(HvNode*, int32_t objectId, int32_t, float size, const HvVector3& point, float spray,
                             const HvVector3&) override
    {
        shatters.push_back({objectId, size, spray, point});
        // Nothing in this struct sets the flag back; a test ends the shatter by clearing running
        // itself.
        running = true;
    }
    // One flag serves every object id, so two panes cannot be told apart here.
    bool IsShatterRunning(int32_t) override { return running; }
    void AddShatterHole(int32_t, const HvVector3& point, const HvVector3&, float size) override
    {
        holes.push_back({point, size});
    }
    // The address of source serves only as a handle that is not null. Every caller gets the same
    // one, so looping, loopPlays and loopStops are shared by all kept sources.
    void* CreateKeptSource() override { return &source; }
    void PlayKeptSource(void*, const char* wave, const HvVector3&, int32_t, int32_t loops, float) override
    {
        // Every play is noted, looped or not. Only a loop count of -1 sets looping, and a play
        // with any other count clears it.
        loopPlays.push_back(wave);
        looping = loops == -1;
    }
    void StopKeptSource(void*) override
    {
        // Counts each call, even when nothing is looping.
        ++loopStops;
        looping = false;
    }
    // Leaves looping as it is, so a source released without a stop still shows as looping.
    void ReleaseKeptSource(void*) override { ++released; }
    // The three kinds of notice share one list, which lets a test check their order, as in "opened
    // 12" before "closed 12".
    void OnDoorOpened(int32_t id) override { notices.push_back("opened " + std::to_string(id)); }
    void OnDoorClosed(int32_t id) override { notices.push_back("closed " + std::to_string(id)); }
    void OnObjectDestroyed(int32_t id) override { notices.push_back("destroyed " + std::to_string(id)); }
    void OnGlassBroken(OrlSimController*) override { ++panesBroken; }

    // Filled by position from CreateShatterEffect. Size and spray are both floats, so swapping
    // them here would still compile and mix up the values.
    struct Shatter {
        int32_t id;
        float size, spray;
        HvVector3 point;
    };
    struct Hole {
        HvVector3 point;
        float size;
    };
    // One list for all effect calls keeps their order across kinds. The room is -1 for calls that
    // carry none, and the model is a plain address that is not owned.
    struct EffectCall {
        std::string what;
        HvNode* model;
        int32_t roomId;
    };
    std::vector<EffectCall> effectCalls;
    std::string effectState;
    std::vector<std::string> readEffectStates;
    float length = 2.0f;
    std::vector<float> shown;
    std::vector<std::string> loaded;
    int effectsRemoved = 0;
    std::vector<Shatter> shatters;
    bool running = false;
    std::vector<Hole> holes;
    int source = 0;
    std::vector<std::string> loopPlays;
    bool looping = false;
    int loopStops = 0;
    int released = 0;
    std::vector<std::string> notices;
    int panesBroken = 0;
};

// Only delayed plays are noted; the other calls do nothing, and IsPlaying answers false even just
// after a Play.
struct Sounds : IHumanSounds {
    Sounds() { IHumanSounds::Install(this); }
    ~Sounds() override { IHumanSounds::Install(nullptr); }
    void PlayAt(const char*, const HvVector3&, int32_t) override {}
    bool IsPlaying(void*) override { return false; }
    void Play(void*, const char*, int32_t, float, const HvVector3&) override {}
    void SetLooping(void*, bool) override {}
    void PlayAtAfter(const char* wave, const HvVector3&, int32_t, float) override { played.push_back(wave); }
    std::vector<std::string> played;
};

inline mapwriter::Room Box(const std::string& name, const mapwriter::Vec3& lo, const mapwriter::Vec3& hi)
{
    mapwriter::Room r;
    r.name = name;
    mapwriter::AddBox(r, lo, hi);
    return r;
}

// A model of one box, its root's property text keys.
inline std::string BoxModel(const std::string& name, const std::string& keys, const mapwriter::Vec3& lo,
                            const mapwriter::Vec3& hi)
{
    // The mesh and the reference to it must carry the same name: for "door" both are "door_mesh".
    const std::vector<mapwriter::Room> g = {Box(name + "_mesh", lo, hi)};
    return mapwriter::WritePOB(
        g, mapwriter::NodeChunk(47, name, mapwriter::NodeRecord(keys, {0, 0, 0}),
                                {mapwriter::ModelReference(name + "_mesh", true)}));
}

// Call StartDynamic first, then AddModel for each file, MapNode to load and place one, and Make to
// build the object on that node.
class DynamicPropGame : public propkit::PropGame {
public:
    // The model source captures this game, so it is withdrawn before modelFiles is destroyed.
    ~DynamicPropGame() { SimDynamic::SetModelSource(nullptr); }
    bool StartDynamic()
    {
        // A failed start returns before the model source or the classes are set up.
        if (!StartProps()) return false;
        SimDynamic::SetModelSource([this](const HvString& name) { return LoadModel(name); });
        HvClassUtils* classes = HvClassUtils::GetInstance();
        classes->Register(SimDynamic::kClassId, &SimDynamic::Create);
        classes->Register(SimDoor::kClassId, &SimDoor::Create);
        classes->Register(SimGlass::kClassId, &SimGlass::Create);
        return true;
    }
    // The model file (written with Write beforehand), placed at the point, as
    // the map's object node: its name tags it and begins with its room.
    HvNode* MapNode(const char* file, const char* nodeName, const HvVector3& at, float heading = 0.0f)
    {
        // The file is looked up among those given to AddModel; an unknown name gives null, which
        // Make passes on as null.
        HvNode* node = LoadModel(HvString(file));
        if (!node) return nullptr;
        node->name = HvString(nodeName);
        node->SetLocalPosition(at);
        node->SetLocalRotationFromQuaternion(HvQuaternion(HvVector3(0, 0, 1), heading));
        // Comes after both local setters, so that the world placement includes the position and
        // the heading.
        node->UpdateWorld();
        // The game owns the node from here on; the returned pointer is for use only and must not
        // be deleted.
        nodes.emplace_back(node);
        return node;
    }
    // The object the node scan makes of the node: message 69's class and id,
    // then creation message 333.
    template <class T>
    T* Make(HvNode* node, bool placed = true, uint8_t owner = 0, OrlSimController* parentObject = nullptr)
    {
        if (!node) return nullptr;
        // The id is used up even if the creation or the cast fails, so no two calls share one.
        auto* o = dynamic_cast<T*>(objects->CreateGameObject(T::kClassId, nextId++, owner));
        if (!o) return nullptr;
        HvGameMessage* m = HvGameMessage::Create(SimDynamic::kMsgCreate);
        m->AddParam(HvVoidPtr::Create(node));
        m->AddParam(HvVoidPtr::Create(node));
        m->AddParam(HvVoidPtr::Create(parentObject));
        m->AddParam(HvBool::Create(placed));
        o->InitFromMessage(m);
        // The message goes straight to the object and not through the message manager, so Make has
        // to drop its own reference.
        m->Release();
        return o;
    }
    // A model file of the test's own, read by the model loader from its bytes.
    void AddModel(const std::string& name, const std::string& bytes) { modelFiles[name] = bytes; }
    HvNode* LoadModel(const HvString& name)
    {
        // The bytes are parsed anew on each call, so two loads of one name give two separate
        // trees. The caller has to take charge of the raw pointer, as MapNode does by storing it
        // in nodes.
        const auto it = modelFiles.find(name.CStr());
        if (it == modelFiles.end()) return nullptr;
        std::istringstream in(it->second, std::ios::binary);
        POBLoader loader;
        HvNode* node = loader.ReadFile(in, name.CStr(), 0);
        if (node) HvFinishNodeTree(node);
        return node;
    }
    // Gives up the caller's reference as well, so the message must not be used afterwards.
    static void Post(HvGameMessage* m) { OrlMessageMgr::GetInstance()->PostAndRelease(m); }
    // A tick: the clock moves on by the frame time, then the object runs.
    template <class T>
    void Tick(T& object, int frames = 1)
    {
        Frames(object, frames);
    }

    std::vector<std::unique_ptr<HvNode>> nodes;
    std::map<std::string, std::string> modelFiles;
};

} // namespace dynkit
