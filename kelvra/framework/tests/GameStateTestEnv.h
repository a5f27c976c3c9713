// Fixtures for the game-state manager's tests: a temporary game folder mapped
// to the drive root, the framework's test game, a state manager with a
// constants object, a fake game manager that streams a marker, and a recorder
// of the messages the state manager posts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/PathMapper.h"
#include "foundation/HvFileData.h"
#include "framework/HvConstants.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameStateMgr.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvTypedValue.h"
#include "FrameworkTestEnv.h"
#include "testsupport/TempFolder.h"

// Makes a temporary folder the game folder for as long as the object lives. The mapping is
// process-wide, so a second one alive at the same time would take it over.
class TempGameFolder {
public:
    TempGameFolder() { core::SetGameFolder(path.string()); }
    ~TempGameFolder() { core::SetGameFolder(""); }
    // A file that cannot be opened reads as an empty string, so a test that must tell a missing
    // file from an empty one asks Exists as well.
    std::string Read(const std::string& rel) const
    {
        std::ifstream in(path / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& rel, const std::string& bytes) const
    {
        // An ofstream does not create folders, so the parents come first. The stream is a
        // temporary: it is flushed and closed by the end of its statement, and the bytes can be
        // read back at once.
        std::filesystem::create_directories((path / rel).parent_path());
        std::ofstream(path / rel, std::ios::binary) << bytes;
    }
    bool Exists(const std::string& rel) const { return std::filesystem::exists(path / rel); }

    // Must stay declared above path, which is initialised from it.
    testsupport::TempFolder folder{"kelvra-gamestate"};
    std::filesystem::path path = folder.path;
};

// Streams a marker and a value; can fail half-way through its write or read.
class FakeGameMgr : public HvManager {
public:
    static constexpr uint32_t kMarker = 0x47414D45; // "GAME"
    uint16_t GetTypeId() const override { return 1; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override { return 0; }
    void Write(std::ostream& out) const override
    {
        WriteLE(out, kMarker);
        // Thrown after the marker has gone out, so the caller is left holding a stream with only
        // part of this manager's record.
        if (failWrite) throw std::runtime_error("disk full");
        WriteLE(out, value);
    }
    void Read(std::istream& in) override
    {
        uint32_t marker = 0;
        ReadLE(in, marker);
        ReadLE(in, value);
        // A wrong marker is reported through the stream state, not by an exception, and reads
        // still goes up: it counts attempts, not successes.
        if (marker != kMarker) in.setstate(std::ios::failbit);
        ++reads;
    }
    void Reset(bool arg) override { resets.push_back(arg); }
    void Start() override { ++starts; }
    void ClearFlag1() override { ++unpauses; }

    bool failWrite = false;
    int32_t value = 0;
    int reads = 0;
    int starts = 0;
    int unpauses = 0;
    std::vector<bool> resets;
};

class TestStateMgr : public HvGameStateMgr {
public:
    static constexpr uint8_t kId[16] = {};
    int32_t CreateConstants() override
    {
        // Points into this same object, so the pointer is good only while this manager lives and
        // stays where it is.
        constants_ = &constantsObject;
        return 0;
    }
    HvConstants constantsObject{"Kelvra", kId};
};

// One message, flattened: numbers and booleans go into ints in parameter order, strings into text,
// where a later string replaces an earlier one.
struct Posted {
    uint16_t id;
    std::vector<uint32_t> ints;
    std::string text;
};

// Notes every message of the given ids, in delivery order.
class Recorder {
public:
    explicit Recorder(std::vector<uint16_t> ids) : ids_(std::move(ids))
    {
        // Walks the member, not the argument, which has been moved from and may be empty.
        for (uint16_t id : ids_)
            HvGameMessageMgr::Existing()->RegisterProcessor(id, new HvGameMessageHandler<Recorder>(this, &Recorder::Note), -10, true);
    }
    ~Recorder()
    {
        // The message manager may be gone before the recorder, hence the check. Unregistering goes
        // by the recorder's address, the same one the handlers were made with.
        if (HvGameMessageMgr* r = HvGameMessageMgr::Existing())
            for (uint16_t id : ids_) r->UnregisterProcessor(id, this);
    }
    void Note(HvGameMessage* m)
    {
        // Parameters of int -1, string "a" and bool true are noted as ints {0xFFFFFFFF, 1} and
        // text "a".
        Posted p{m->GetId(), {}, {}};
        for (int i = 0; i < m->GetParamCount(); ++i) {
            const HvObject* v = m->GetParam(i);
            if (v->GetTypeId() == HvStr::kTypeId) p.text = v->AsStr();
            else if (v->GetTypeId() == HvBool::kTypeId) p.ints.push_back(v->AsBool());
            else if (v->GetTypeId() == HvInt::kTypeId) p.ints.push_back(static_cast<uint32_t>(v->AsInt()));
            else p.ints.push_back(v->AsUInt());
        }
        seen.push_back(p);
    }
    std::vector<uint16_t> Ids() const
    {
        std::vector<uint16_t> out;
        for (const auto& p : seen) out.push_back(p.id);
        return out;
    }
    // Gives the first message with the id, or null. The pointer goes into seen, so a message
    // recorded later can invalidate it.
    const Posted* Find(uint16_t id) const
    {
        for (const auto& p : seen)
            if (p.id == id) return &p;
        return nullptr;
    }
    std::vector<Posted> seen;

private:
    std::vector<uint16_t> ids_;
};

// The framework's test game plus a state manager rooted in a temporary folder.
struct StateFixture {
    StateFixture()
    {
        HvFileData::CreateGlobal();
        // Runs in the body, when the members already exist: the folder is mapped and the router is
        // up before the manager starts.
        EXPECT_EQ(state.Initialize("Kelvra", nullptr), 0);
        state.SetGameManager(&game);
    }
    ~StateFixture()
    {
        // Handlers go while the router still lives, as env is destroyed only after this body.
        state.UnregisterHandlers();
        HvFileData::DestroyGlobal();
    }
    // The caller holds the message and must post or release it.
    HvGameMessage* Message(uint16_t id)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        return m;
    }
    void Send(uint16_t id, HvObject* param = nullptr, bool routed = false)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        if (param) m->AddParam(param);
        m->SetRouted(routed);
        env.router->PostAndRelease(m);
    }

    // The order matters: state is built last and destroyed first, so the folder, the router and
    // the game manager outlive it.
    TempGameFolder folder;
    FrameworkTestEnv env;
    FakeGameMgr game;
    TestStateMgr state;
};
