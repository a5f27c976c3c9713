// The simulation manager's stream form after its base's, the small handlers
// (344, 432), the relation code of an object, the script signal to a named
// object and the sim data manager's creation.
//
// Stream form of the manager's own part (little-endian), after the base's:
//   u16 objectCount; the awareness part; u8 startupFlag;
//   i32 n, n x (i32 explosion index, 3 x f32 position, u16 room id);
//   i32 m, m x (3 x f32 point); the mini-map part.
// The awareness part is a u8 "built" flag, and when it is set: i32 next
// transient id, i32 list count, then per list an i32 record count and that
// many 52-byte records. The mini-map part is i32 waypoint index, f32 scale,
// i32 count, count x (u32 zone id, u32 value). The awareness manager writes
// and reads its own part; without one the writer writes an unbuilt
// manager's (flag 0). The mini-map writes and reads its own part; without
// one the writer writes a mini-map's at its start (waypoint 0, scale 0.2, no
// highlights) and the reader takes the part and drops it.
#include "sim/OrlSimulationMgr.h"
#include "sim/SimMiniMap.h"

#include <istream>
#include <ostream>

#include "data/ActorFile.h"
#include "display/HvDisplayMgr.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/ISimSessionRules.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimDataMgr.h"
#include "sim/SimServerPost.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/SimHuman.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

constexpr uint16_t kNoRoom = 0xFFFF;
constexpr int32_t kAwarenessRecordBytes = 52;
constexpr int32_t kMaxAwarenessLists = 65536;
constexpr float kMiniMapStartScale = 0.2f;
constexpr uint16_t kMsgSignal = 429;
constexpr uint16_t kMsgViewSubject = 24;
constexpr uint8_t kMissionStateKind = 6;

// One line naming what was damaged; the stream is marked failed so that the
// parts after it are not read from the wrong place.
void Damaged(std::istream& in, const char* what, int64_t value)
{
    HvLog::Line("OrlSimulationMgr::Read: damaged ", what, " ", value);
    in.setstate(std::ios::failbit);
}

bool Skip(std::istream& in, int64_t bytes)
{
    if (bytes <= 0) return true;
    if (!HvStreamHolds(in, static_cast<uint64_t>(bytes), 1)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    in.ignore(bytes);
    if (in.gcount() != bytes) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

// The awareness manager's part, taken and dropped (no manager to take it,
// or a save of no registered objects).
void SkipAwareness(std::istream& in)
{
    uint8_t built = 0;
    if (!ReadLE(in, built) || !built) return;
    int32_t nextId = 0, lists = 0;
    if (!ReadLE(in, nextId) || !ReadLE(in, lists)) return;
    if (lists < 0 || lists > kMaxAwarenessLists || !HvStreamHolds(in, static_cast<uint64_t>(lists), 4))
        return Damaged(in, "awareness list count", lists);
    for (int32_t i = 0; i < lists; ++i) {
        int32_t records = 0;
        if (!ReadLE(in, records)) return;
        if (records < 0 || !HvStreamHolds(in, static_cast<uint64_t>(records), kAwarenessRecordBytes))
            return Damaged(in, "awareness record count", records);
        if (!Skip(in, int64_t(records) * kAwarenessRecordBytes)) return;
    }
}

void SkipMiniMap(std::istream& in)
{
    int32_t waypoint = 0, count = 0;
    float scale = 0.0f;
    if (!ReadLE(in, waypoint) || !ReadLE(in, scale) || !ReadLE(in, count)) return;
    if (count < 0 || !HvStreamHolds(in, static_cast<uint64_t>(count), 8))
        return Damaged(in, "mini-map highlight count", count);
    Skip(in, int64_t(count) * 8);
}

HvGameObject* ObjectById(int32_t id)
{
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    return objects ? objects->GetGameObject(id) : nullptr;
}

SimHuman* HumanById(int32_t id) { return dynamic_cast<SimHuman*>(ObjectById(id)); }

} // namespace

void OrlSimulationMgr::Write(std::ostream& out) const
{
    HvSimulationMgr::Write(out);
    WriteLE<uint16_t>(out, objectCount_);
    if (awareness_) awareness_->Write(out);
    else WriteLE<uint8_t>(out, 0); // an unbuilt awareness manager's part
    WriteLE<uint8_t>(out, startupFlag_);
    WriteLE<int32_t>(out, scheduledExplosions_.Count());
    for (const ScheduledExplosion& e : scheduledExplosions_) {
        WriteLE<int32_t>(out, static_cast<int32_t>(e.explosionIndex));
        for (float f : e.position) WriteLE<float>(out, f);
        WriteLE<uint16_t>(out, e.room ? e.room->id : kNoRoom);
    }
    WriteLE<int32_t>(out, kind2Points_.Count());
    for (const HvVector3& p : kind2Points_) {
        WriteLE<float>(out, p.x);
        WriteLE<float>(out, p.y);
        WriteLE<float>(out, p.z);
    }
    if (miniMap_) {
        miniMap_->Write(out);
    } else { // the part of a mini-map at its start
        WriteLE<int32_t>(out, 0);
        WriteLE<float>(out, kMiniMapStartScale);
        WriteLE<int32_t>(out, 0);
    }
}

void OrlSimulationMgr::Read(std::istream& in)
{
    HvSimulationMgr::Read(in);
    uint16_t count16 = 0;
    if (!ReadLE(in, count16)) return;
    objectCount_ = count16;
    // The awareness part is always written, so it is always taken; it is
    // applied only when objects are registered (objectCount not 0).
    if (objectCount_ != 0 && awareness_) {
        awareness_->Reset();
        awareness_->Read(in);
    } else {
        SkipAwareness(in);
    }
    if (!in) return;
    uint8_t startup = 0;
    if (!ReadLE(in, startup)) return;
    startupFlag_ = startup;

    int32_t explosions = 0;
    if (!ReadLE(in, explosions)) return;
    if (explosions < 0 || explosions > kMaxSavedExplosions || !HvStreamHolds(in, static_cast<uint64_t>(explosions), 18))
        return Damaged(in, "pending explosion count", explosions);
    // A restored explosion is due at once: its due time is not saved, and
    // the game clock of the save is the one the game goes on with.
    const HvClock* clock = HvClock::Existing();
    const float now = clock ? clock->gameTime : 0.0f;
    const HvSimScene* scene = HvSimScene::Get();
    HvArray<ScheduledExplosion> read(explosions > 0 ? explosions : 1);
    for (int32_t i = 0; i < explosions; ++i) {
        int32_t index = 0;
        float position[3] = {};
        uint16_t room = 0;
        if (!ReadLE(in, index) || !ReadLE(in, position[0]) || !ReadLE(in, position[1]) || !ReadLE(in, position[2]) ||
            !ReadLE(in, room))
            break;
        ScheduledExplosion e;
        e.fireTime = now;
        e.explosionIndex = static_cast<uint32_t>(index);
        for (int k = 0; k < 3; ++k) e.position[k] = position[k];
        e.room = scene && room != kNoRoom ? scene->FindRoomById(room) : nullptr;
        read.Append(e);
    }
    // The records read replace the list (a cut leaves those before it).
    scheduledExplosions_.SetSize(0);
    for (const ScheduledExplosion& e : read) scheduledExplosions_.Append(e);
    if (!in) return;

    kind2Points_.SetSize(0);
    int32_t points = 0;
    if (!ReadLE(in, points)) return;
    if (points < 0 || points > kMaxSavedPoints) return Damaged(in, "recorded point count", points);
    for (int32_t i = 0; i < points && in; ++i) {
        HvVector3 p;
        if (!ReadLE(in, p.x) || !ReadLE(in, p.y) || !ReadLE(in, p.z)) break;
        kind2Points_.Append(p);
    }
    if (!in) return;
    if (miniMap_) miniMap_->Read(in);
    else SkipMiniMap(in);
}

// ---- Handlers -------------------------------------------------------------

// 344: soldier A was left for soldier B. The server sends it.
void OrlSimulationMgr::HandleSoldierReplaced(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 2) return;
    if (!AcceptsFromServer(message)) {
        HvLog::Line("OrlSimulationMgr: message 344 from player ", int32_t(message->GetSender()), " ignored");
        return;
    }
    const HvGameStateMgr* states = HvGameStateMgr::Existing();
    if (!states || states->GetCurrentLevel3() != kMissionStateKind) return;
    const int32_t a = static_cast<int32_t>(message->GetParamU32(0));
    const int32_t b = static_cast<int32_t>(message->GetParamU32(1));
    ISimSessionRules* session = ISimSessionRules::Installed();
    if (session && session->IsNetworkGame()) {
        SimHuman* left = HumanById(a);
        SimHuman* taken = HumanById(b);
        if (left && taken) {
            taken->wideLabel = *left->GetDisplayName();
            const ActorFile* actor = left->GetActorRecord();
            left->wideLabel = HvWString(actor ? actor->actorName.CStr() : "");
        }
    }
    if (a == GetSubjectId()) {
        HvGameMessage* view = HvGameMessage::Create(kMsgViewSubject);
        view->AddParam(HvLong::Create(b));
        view->SetRecipientsRelation0(kServerGroup);
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(view, false);
        view->Release();
    }
}

// 432: a soldier's carriage mode. Only its owner or the server may set it.
void OrlSimulationMgr::HandleSetHumanMode(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 2) return;
    const int32_t id = static_cast<int32_t>(message->GetParamU32(0));
    SimHuman* human = HumanById(id);
    if (!human) return;
    if (!AcceptsFromOwner(message, human)) {
        HvLog::Line("OrlSimulationMgr: message 432 from player ", int32_t(message->GetSender()), " for object ", id,
                    " ignored");
        return;
    }
    human->currentState.modeC = message->GetParamU32(1);
}

// ---- Small operations -------------------------------------------------------

int32_t OrlSimulationMgr::GetObjectRelation(int32_t id)
{
    const HvGameObject* object = ObjectById(id);
    if (!object) return 1;
    if (object->IsAIControlled()) return 1;
    if (object->IsPlayerControlled()) return 0;
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    const uint8_t server = rules ? rules->GetGroupPlayer(kServerGroup) : 0;
    if (object->GetOwnerPlayer() != server) return 2;
    return id == serverSoldier_ ? 2 : 1;
}

void OrlSimulationMgr::SignalNamedObject(const HvString& objectName)
{
    OrlSimController* target = FindControllerByName(objectName);
    if (!target) return;
    HvGameMessage* signal = HvGameMessage::Create(kMsgSignal);
    signal->AddParam(HvInt::Create(target->GetObjectId()));
    signal->SetRecipientsRelation1(kServerGroup);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(kServerGroup, signal, false);
    signal->Release();
}

// One loading step done: the display posts 190 (the loading screen's next
// dot) and 191 (the UI draws a frame at once), so the loading screen moves
// while the load holds the frame loop.
void OrlSimulationMgr::RefreshLoadingDisplay()
{
    if (HvDisplayMgr* display = HvDisplayMgr::GetInstance()) display->PostDisplayMessages();
}

void OrlSimulationMgr::CreateSimDataMgr()
{
    if (!OrlSimDataMgr::Existing()) OrlSimDataMgr::GetInstance();
}
