/*
 * Keeps a table of game objects indexed by id, routes messages to them, sends their state to other
 * players, and saves and loads them. A creation message or a loaded save builds an object through
 * CreateGameObject, which fills a pooled record and has the object register its handlers. The
 * router then delivers object messages to HandleGameObjectMessage, which picks the handler by
 * message id and object id. Update first carries out queued deletions and then, during a mission,
 * sends state changes found by comparing each object with its shadow copy. A record must be marked
 * for deletion before DeleteGameObject will remove it.
 */
#include "sim/HvGameObjectMgr.h"

#include <algorithm>

#include "foundation/HvFileException.h"
#include "foundation/HvLog.h"
#include "foundation/HvMemoryPool.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvClassUtils.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvMessageOrigin.h"
#include "framework/HvTypedValue.h"
#include "sim/HvGameObject.h"
#include "sim/HvGameObjectMessageHandler.h"
#include "sim/HvGameObjectState.h"

namespace {

// Stored in a record's savedOwner, this means that no lent ownership is waiting to be given back.
constexpr uint8_t kNoOwner = 255;
// State kinds sit in the top byte of a state id, as OnStateChanged unpacks them.
constexpr uint8_t kMissionStateKind = 6;
constexpr uint8_t kMenuStateKind = 3;
constexpr uint8_t kServerGroup = 1;
constexpr int8_t kLobbyPlayer = 61;
constexpr int8_t kHostPlayer = 62;

// Parameter n as an object id: -1 when the message has no such parameter.
int32_t ParamId(const HvGameMessage* message, int32_t n)
{
    if (!message || !message->GetParam(n)) return -1;
    // An unsigned value above the signed range turns negative here, so the range checks of the
    // callers refuse it like a missing id.
    return static_cast<int32_t>(message->GetParamU32(n));
}

// Gives the player's place in a 64-bit recipient mask: player 5 gives 32. Owner 255 arrives as -1
// after the cast to int8_t and gives 0, so "no player" never adds a recipient.
uint64_t Bit(int8_t player)
{
    return player >= 0 && player < 64 ? (uint64_t{1} << player) : 0;
}

uint8_t LocalPlayer()
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules ? rules->GetLocalPlayer() : 0;
}

// Without a rules manager this is false, even though LocalPlayer then still answers with player 0.
bool IsServer()
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules && rules->IsLocalPlayerOfGroup(kServerGroup);
}

uint64_t Mask(uint8_t relation)
{
    return HvGameMessage::PlayerMask(kServerGroup, relation);
}

// Without a router the message is dropped silently. The caller keeps its own reference either way
// and must release it.
void Post(HvGameMessage* message)
{
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(message, false);
}

} // namespace

// The constructor publishes the instance as well, so a manager built directly is the one returned
// here afterwards.
HvGameObjectMgr* HvGameObjectMgr::GetInstance()
{
    if (!s_instance) s_instance = new HvGameObjectMgr();
    return s_instance;
}

HvGameObjectMgr::HvGameObjectMgr(int32_t initialIds, int32_t growStep)
    : records_(growStep), idInUse_(growStep),
      recordPool_(std::make_unique<HvMemoryPool<GameObjectRec>>("HvGameObjectMgr::GameObjectRec", 16)),
      handlerPool_(std::make_unique<HvMemoryPool<HandlerRec>>("HvGameObjectMgr::HandlerRec", 200, 1, 10))
{
    records_.SetSize(initialIds);
    idInUse_.SetSize(initialIds);
    // Rec takes any non-null slot for a record, so the slots must be null before InitMission walks
    // the table below.
    for (GameObjectRec*& r : records_) r = nullptr;
    for (uint8_t& u : idInUse_) u = 0;
    if (!s_instance) s_instance = this;
    InitMission(false);
}

HvGameObjectMgr::~HvGameObjectMgr()
{
    // Objects go first, while the handler tables exist and the instance is still published,
    // because they unregister their handlers through the published manager.
    DeleteAllGameObjects();
    if (handlerTables_) {
        for (int32_t m = 0; m < messageIdCount_; ++m) {
            HvArray<HandlerRec*>* table = handlerTables_[m];
            if (!table) continue;
            // What is still in the tables now belongs to objects that did not unregister. The
            // handler itself is deleted only if it was handed over as owned; the record goes back
            // to the pool in either case.
            for (HandlerRec* h : *table) {
                if (!h) continue;
                if (h->owned) delete h->handler;
                handlerPool_->Release(h);
            }
            delete table;
        }
    }
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        if (handlerTableRegistered_) {
            for (int32_t m = 0; m < messageIdCount_; ++m)
                if (handlerTableRegistered_[m]) router->UnregisterProcessor(static_cast<uint16_t>(m), this);
        }
        for (uint16_t id = kMsgCreateGameObject; id <= kMsgDeleteNow; ++id) router->UnregisterProcessor(id, this);
        router->UnregisterProcessor(kMsgViewSubject, this);
        router->UnregisterProcessor(kMsgPlayerAdded, this);
        router->UnregisterProcessor(kMsgPlayerRemoved, this);
    }
    while (HvGameMessage* m = deferredMessages_.Pop()) m->Release();
    UnregisterManagerHooks();
    if (s_instance == this) s_instance = nullptr;
}

// Null means an id out of range or an empty slot. The alive and markedForDeletion flags are not
// looked at, so a record awaiting deletion is still returned; use IsValidGameObject to leave those
// out.
HvGameObjectMgr::GameObjectRec* HvGameObjectMgr::Rec(int32_t id) const
{
    if (id < 0 || id >= records_.Count()) return nullptr;
    return records_.Data()[id];
}

const HvGameObjectMgr::GameObjectRec* HvGameObjectMgr::GetRecord(int32_t id) const { return Rec(id); }

int32_t HvGameObjectMgr::Initialize()
{
    const int32_t r = HvManager::Initialize();
    if (r != 0) {
        initialized_ = false;
        return r;
    }
    InitMission(false);
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // Message ids serve directly as indexes, so the tables need the highest id plus one entries.
    const int32_t count = router ? router->GetMaxMessageId() + 1 : 0;
    // With an unchanged id count the tables are kept, along with the router registrations they
    // stand for.
    if (count != messageIdCount_ || !handlerTables_) {
        // Must run before messageIdCount_ changes, since the clearing loop walks the old tables
        // with the old count.
        ClearGameObjectMessageHandlers();
        messageIdCount_ = count;
        // make_unique zeroes both arrays, so every message id starts with no table and not
        // registered.
        handlerTableRegistered_ = std::make_unique<uint8_t[]>(static_cast<size_t>(count) + 1);
        handlerTables_ = std::make_unique<HvArray<HandlerRec*>*[]>(static_cast<size_t>(count) + 1);
    }
    for (GameObjectRec*& rec : records_) rec = nullptr;
    // InitMission frees only ids that have a record. This also frees ids handed out by
    // AllocateGameObjectId for which no object was ever created.
    for (uint8_t& u : idInUse_) u = 0;
    return 0;
}

// Also returns an object that is marked for deletion but not yet removed.
HvGameObject* HvGameObjectMgr::GetGameObject(int32_t id) const
{
    if (id == -1) return nullptr;
    GameObjectRec* rec = Rec(id);
    return rec ? rec->object : nullptr;
}

uint16_t HvGameObjectMgr::GetGameObjectClass(int32_t id) const
{
    HvGameObject* object = GetGameObject(id);
    return object ? object->GetTypeId() : 0;
}

// Turns false as soon as deletion is requested, although the object stays in the table until the
// next Update.
bool HvGameObjectMgr::IsValidGameObject(int32_t id) const
{
    GameObjectRec* rec = Rec(id);
    return rec && rec->alive && !rec->markedForDeletion;
}

// Takes the lowest free id and reserves it at once, before any object exists, so two calls in a
// row give different ids. If ids 0 to 2 are all taken in a table of three, CoverId(3) grows the
// tables to four entries and 3 is returned. Deleted ids are handed out again. The result is -1
// when no id is left or the tables cannot grow.
int32_t HvGameObjectMgr::AllocateGameObjectId()
{
    const int32_t n = idInUse_.Count();
    for (int32_t id = 0; id < n; ++id) {
        if (idInUse_.Data()[id] == 0) {
            idInUse_.Data()[id] = 1;
            return id;
        }
    }
    if (n >= kObjectIdCap || !CoverId(n)) {
        HvLog::Line("HvGameObjectMgr::AllocateGameObjectId() no free object id below ", kObjectIdCap);
        return -1;
    }
    idInUse_.Data()[n] = 1;
    return n;
}

// Grows the record table and the in-use table together so that id is a valid index in both. With
// 200 entries and id 205 both get 206 entries, and slots 200 to 205 are set to empty.
bool HvGameObjectMgr::CoverId(int32_t id)
{
    if (id < 0 || id >= kObjectIdCap) return false;
    const int32_t old = records_.Count();
    if (id < old && id < idInUse_.Count()) return true;
    if (!records_.SetSize(id + 1) || !idInUse_.SetSize(id + 1)) return false;
    for (int32_t i = old; i <= id; ++i) records_.Data()[i] = nullptr;
    for (int32_t i = old; i <= id; ++i) idInUse_.Data()[i] = 0;
    return true;
}

// Binds one handler to a pair of message id and object id; a second registration for the same pair
// replaces the first. With owned set the manager takes over the handler on every path, so it is
// deleted even when the registration is refused and the caller must not touch it afterwards.
void HvGameObjectMgr::RegisterGameObjectMessageHandler(uint16_t messageId, int32_t objectId,
                                                       IHvGameObjectMessageHandler* handler, bool owned)
{
    if (!handlerTables_ || messageId >= messageIdCount_ || objectId < 0 || objectId >= kObjectIdCap) {
        HvLog::Line("HvGameObjectMgr::RegisterGameObjectMessageHandler() refused message ", messageId,
                    " for game object id: ", objectId);
        if (owned) delete handler;
        return;
    }
    // The router needs a single processor per message id. It leads to HandleGameObjectMessage,
    // which then tells the objects apart, so later objects registering the same id skip this step.
    if (!handlerTableRegistered_[messageId]) {
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
            router->RegisterProcessor(
                messageId,
                new HvGameMessageHandler<HvGameObjectMgr>(this, &HvGameObjectMgr::HandleGameObjectMessage), 0,
                true);
        }
        handlerTableRegistered_[messageId] = 1;
    }
    HvArray<HandlerRec*>*& table = handlerTables_[messageId];
    // Sizing for the highest id known so far, and not just for this object, saves growing the
    // table again for the others. With highest id 40 and object 12 the table needs 41 slots.
    const int32_t wanted = std::max(highestObjectId_ + 1, objectId + 1);
    if (!table) {
        table = new HvArray<HandlerRec*>(kIdGrowStep);
        const int32_t size = std::max(wanted, kIdGrowStep);
        table->SetSize(size);
        for (HandlerRec*& h : *table) h = nullptr;
    } else if (table->Count() < wanted) {
        const int32_t old = table->Count();
        table->SetSize(wanted);
        // The added slots must be null, because a non-null slot is read as a registered handler.
        for (int32_t i = old; i < wanted; ++i) table->Data()[i] = nullptr;
    }
    // Taken only after the table has its final size, since growing it may move the slots and leave
    // the reference dangling.
    HandlerRec*& slot = table->Data()[objectId];
    if (!slot) {
        slot = handlerPool_->Alloc();
        if (!slot) {
            if (owned) delete handler;
            return;
        }
        if (slot->owned) delete slot->handler; // a recycled record still holding its handler
    } else if (slot->owned && slot->handler != handler) {
        delete slot->handler;
    }
    slot->handler = handler;
    slot->owned = owned ? 1 : 0;
}

// The handler stays the caller's property and must live until it is unregistered or replaced.
void HvGameObjectMgr::RegisterGameObjectMessageHandler(uint16_t messageId, int32_t objectId,
                                                       IHvGameObjectMessageHandler* handler)
{
    RegisterGameObjectMessageHandler(messageId, objectId, handler, false);
}

// Empties the slot but keeps the table and the router's processor for this message id. A second
// call for the same pair finds the slot empty and does nothing.
void HvGameObjectMgr::UnregisterGameObjectMessageHandler(uint16_t messageId, int32_t objectId)
{
    if (!handlerTables_ || messageId >= messageIdCount_) return;
    HvArray<HandlerRec*>* table = handlerTables_[messageId];
    if (!table || objectId < 0 || objectId >= table->Count()) return;
    HandlerRec*& slot = table->Data()[objectId];
    if (!slot) return;
    if (slot->owned) delete slot->handler;
    // Cleared before the release because the pool may hand the record out again with its old
    // contents, and registration deletes a handler that a recycled record still claims to own.
    slot->handler = nullptr;
    slot->owned = 0;
    handlerPool_->Release(slot);
    slot = nullptr;
}

// Parameter 0 of every message routed this way must be the id of the target object.
void HvGameObjectMgr::HandleGameObjectMessage(HvGameMessage* message)
{
    if (!message) return;
    const uint16_t messageId = message->GetId();
    const int32_t objectId = ParamId(message, 0);
    HvArray<HandlerRec*>* table = handlerTables_ && messageId < messageIdCount_ ? handlerTables_[messageId] : nullptr;
    if (!table) {
        HvLog::Line("HvGameObjectMgr::HandleGameObjectMessage() unregistered message id: ", messageId,
                    " sent to game object id: ", objectId);
        return;
    }
    HandlerRec* rec = objectId >= 0 && objectId < table->Count() ? table->Data()[objectId] : nullptr;
    // DeleteGameObject empties the record slot before the object unregisters, so in between a
    // handler can exist without a record; such a message is logged and dropped. An object merely
    // marked for deletion still has its record and still receives messages.
    if (!rec || !rec->handler || !Rec(objectId)) {
        HvLog::Line("HvGameObjectMgr::HandleGameObjectMessage()  Message ", messageId,
                    " received for invalid game object id: ", objectId);
        return;
    }
    rec->handler->Invoke(message);
}

// Goes past the handler tables and calls each object's HandleGameMessage directly, so objects get
// the message without having registered for it. Records are looked up anew at each step, so an
// object removed by an earlier receiver is skipped.
void HvGameObjectMgr::BroadcastToGameObjects(HvGameMessage* message)
{
    // Read may raise highestObjectId_ from a save's header before the table reaches that far,
    // hence the smaller of the two.
    for (int32_t id = std::min(highestObjectId_, records_.Count() - 1); id >= 0; --id) {
        GameObjectRec* rec = Rec(id);
        if (rec && rec->object) rec->object->HandleGameMessage(message);
    }
}

namespace {

// The owner the network's origin check asks for (HvMessageOrigin::Check).
int32_t OwnerOfObject(int32_t id)
{
    const HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    const HvGameObject* o = objects && objects->IsValidGameObject(id) ? objects->GetGameObject(id) : nullptr;
    // An existing object without a player answers 255; -1 is kept for an id that is unknown or
    // marked for deletion.
    return o ? int32_t(o->GetOwnerPlayer()) : -1;
}

} // namespace

int32_t HvGameObjectMgr::RegisterHandlers()
{
    // Set before the router is looked for, so the owner lookup is in place even when this returns
    // -1.
    HvMessageOrigin::SetOwnerLookup(&OwnerOfObject);
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return -1;
    const int32_t r = RegisterManagerHooks(*router);
    if (r != 0) return r;
    for (uint16_t id = kMsgCreateGameObject; id <= kMsgDeleteNow; ++id) {
        // The manager posts this message itself, in PostCreated, and has no step of its own for
        // it.
        if (id == kMsgGameObjectCreated) continue;
        router->RegisterProcessor(id, new HvGameMessageHandler<HvGameObjectMgr>(this, &HvGameObjectMgr::ProcessMessage), 0,
                                  true);
    }
    router->RegisterProcessor(kMsgViewSubject,
                              new HvGameMessageHandler<HvGameObjectMgr>(this, &HvGameObjectMgr::BroadcastToGameObjects),
                              0, true);
    router->RegisterProcessor(kMsgPlayerAdded,
                              new HvGameMessageHandler<HvGameObjectMgr>(this, &HvGameObjectMgr::HandlePlayerAdded), 0,
                              true);
    router->RegisterProcessor(kMsgPlayerRemoved,
                              new HvGameMessageHandler<HvGameObjectMgr>(this, &HvGameObjectMgr::HandlePlayerRemoved),
                              0, true);
    return 0;
}

void HvGameObjectMgr::ProcessMessage(HvGameMessage* message)
{
    if (!message) return;
    // Ownership (72), replication (73) and immediate deletion (76) are the
    // server's to decide: from a peer they act only when the server sent them.
    const uint16_t id = message->GetId();
    if (message->IsRouted() && (id == kMsgChangeOwner || id == kMsgReplication || id == kMsgDeleteNow)) {
        const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
        if (!rules || message->GetSender() != rules->GetGroupPlayer(kServerGroup)) {
            HvLog::Line("HvGameObjectMgr::ProcessMessage: refused message ", id, " from player ",
                        int32_t(message->GetSender()), ", who is not the server");
            return;
        }
    }
    switch (id) {
    case kMsgCreateGameObject:
        HandleCreate(message);
        break;
    case kMsgDeleteGameObject: {
        const int32_t id = ParamId(message, 0);
        if (IsValidGameObject(id)) {
            // Only marks the object; Update removes it later. From here on IsValidGameObject is
            // false, so a repeated request for the same id ends in the log line below.
            Rec(id)->markedForDeletion = 1;
            message->AddRef(); // our own reference; the queue holds another until Pop
            if (!deferredMessages_.Push(message)) message->Release();
        } else {
            HvLog::Line("HvGameObjectMgr::ProcessMessage( kMsgID_DeleteGameObject )  Attempted invalid deletion id ",
                        id);
        }
        break;
    }
    case kMsgChangeOwner: {
        const int32_t id = ParamId(message, 0);
        GameObjectRec* rec = IsValidGameObject(id) ? Rec(id) : nullptr;
        HvObject* ownerParam = message->GetParam(1);
        if (!rec || !ownerParam) break;
        const int8_t owner = ownerParam->AsChar();
        // Both owners are compared as int8_t, so owner 255 and a parameter of -1 count as the same
        // and nothing changes.
        const int8_t old = static_cast<int8_t>(rec->object->GetOwnerPlayer());
        if (owner == old) break;
        // Channel -1 matches no channel, so this clears the old owner's bit everywhere; the next
        // line puts the new owner into channel 0.
        AssignPlayerChannel(*rec, old, -1);
        AssignPlayerChannel(*rec, owner, 0);
        rec->object->SetOwnerPlayer(static_cast<uint8_t>(owner));
        break;
    }
    case kMsgReplication: {
        HvObject* on = message->GetParam(0);
        SetReplication(on && on->AsBool());
        break;
    }
    case kMsgFullState: {
        HvGameMessageMgr* router = HvGameMessageMgr::Existing();
        if (!router) break;
        // Sends each object's current state directly, without comparing it with the shadow or
        // updating it, so later change detection is not affected. Objects with no state record are
        // passed over.
        for (int32_t id = records_.Count() - 1; id >= 0; --id) {
            GameObjectRec* rec = Rec(id);
            if (!rec || !rec->alive || !rec->object) continue;
            HvGameObjectState* state = rec->object->GetStateRecord();
            if (!state) continue;
            HvGameMessage* full = HvGameMessage::Create(0);
            if (!full) break;
            full->AddParam(HvLong::Create(id));
            state->Encode(full);
            full->SetRecipientsRelation3(kServerGroup);
            router->PostIfLocalRole(kServerGroup, full, false);
            full->Release();
        }
        break;
    }
    case kMsgDeleteNow: {
        const int32_t id = ParamId(message, 0);
        if (IsValidGameObject(id)) {
            // The mark is required, as DeleteGameObject ignores unmarked records. Unlike message
            // 74's route through the queue, the object is gone when this returns.
            Rec(id)->markedForDeletion = 1;
            DeleteGameObject(id);
        }
        break;
    }
    default: // 75 is registered and ignored here; the objects' own handlers take it
        break;
    }
}

// Checks an id that came from outside before it is used as an index; where only names the caller
// in the log.
bool HvGameObjectMgr::CheckIncomingId(int32_t id, const char* where) const
{
    if (id >= 0 && id < kObjectIdCap) return true;
    HvLog::Line("HvGameObjectMgr::", where, " refused game object id ", id, " (ids run from 0 to ", kObjectIdCap - 1,
                ")");
    return false;
}

// The parameters are class id, object id, owner and a nested message with the object's data. A
// missing owner counts as player 0. Missing data, or data of another type, reaches InitFromMessage
// as null.
void HvGameObjectMgr::HandleCreate(HvGameMessage* message)
{
    HvObject* classParam = message->GetParam(0);
    HvObject* ownerParam = message->GetParam(2);
    const uint16_t classId = classParam ? classParam->AsUShort() : 0;
    const int32_t id = ParamId(message, 1);
    const uint8_t owner = ownerParam ? static_cast<uint8_t>(ownerParam->AsChar()) : 0;
    HvGameMessage* data = dynamic_cast<HvGameMessage*>(message->GetParam(3));
    if (!CheckIncomingId(id, "ProcessMessage( 69 )")) return;

    if (GameObjectRec* rec = Rec(id)) {
        // The id's old object goes first, so that neither it nor its handlers
        // outlive their slot.
        if (!rec->markedForDeletion) HvLog::Line("Overwriting game object not marked for deletion.");
        rec->markedForDeletion = 1;
        DeleteGameObject(id);
    }
    HvGameObject* object = CreateGameObject(classId, id, owner);
    if (!object) return;
    // The object is filled in before its creation is announced, so receivers of the announcement
    // do not meet a half-built one.
    object->InitFromMessage(data);
    PostCreated(object, id);
}

// Builds and registers an object under a given id but neither initializes nor announces it;
// HandleCreate and Read do that. Unlike HandleCreate it refuses an id that is taken. On failure it
// returns null and leaves no record behind.
HvGameObject* HvGameObjectMgr::CreateGameObject(uint16_t classId, int32_t id, uint8_t owner)
{
    if (!CheckIncomingId(id, "CreateGameObject()")) return nullptr;
    if (Rec(id)) {
        HvLog::Line("HvGameObjectMgr::CreateGameObject() id ", id, " is already taken");
        return nullptr;
    }
    HvClassUtils* classes = HvClassUtils::Existing();
    HvObject* made = classes ? classes->Create(classId) : nullptr;
    // The class id can name a class that is no game object. The cast then gives null and the made
    // object is released below.
    HvGameObject* object = dynamic_cast<HvGameObject*>(made);
    if (!object) {
        if (made) made->Release();
        HvLog::Line("HvGameObjectMgr: Could not create object ", id, " with class ", classId);
        return nullptr;
    }
    GameObjectRec* rec = CoverId(id) ? recordPool_->Alloc() : nullptr;
    if (!rec) {
        object->Release();
        HvLog::Line("HvGameObjectMgr: Could not create object ", id, " with class ", classId);
        return nullptr;
    }
    // Pool records are reused, so old flags, masks and pointers must go before the record is
    // filled.
    ResetRecord(*rec);
    rec->alive = 1;
    rec->object = object; // the creator's reference
    records_.Data()[id] = rec;
    if (id > highestObjectId_) highestObjectId_ = id;
    // The id must be set before the next two steps: SetOwnerPlayer names an AI-controlled object
    // after it, such as "AI_17" for id 17, and RegisterHandlers files the handlers under it.
    object->SetObjectId(id);
    object->SetOwnerPlayer(owner);
    object->RegisterHandlers();
    // Needed for ids chosen elsewhere, by a message or a save, so that AllocateGameObjectId does
    // not hand them out again.
    idInUse_.Data()[id] = 1;
    return object;
}

void HvGameObjectMgr::PostCreated(HvGameObject* object, int32_t id)
{
    HvGameMessage* created = HvGameMessage::Create(kMsgGameObjectCreated);
    if (!created) return;
    // This reference is for the message's parameter; the record keeps its own, so the object
    // outlasts a deletion that happens while the message is waiting.
    object->AddRef();
    created->AddParam(object);
    created->AddParam(HvLong::Create(id));
    // Addressed to the local player alone, so the announcement is meant for this machine.
    created->SetRecipient(static_cast<int8_t>(LocalPlayer()));
    Post(created);
    created->Release();
}

// Only overwrites the fields and releases nothing. The object and the shadow must have been
// released before, or their references are lost.
void HvGameObjectMgr::ResetRecord(GameObjectRec& rec)
{
    rec.replicating = rec.alive = rec.markedForDeletion = 0;
    rec.object = nullptr;
    rec.shadow = nullptr;
    rec.channelMasks[0] = rec.channelMasks[1] = 0;
    rec.savedOwner = kNoOwner;
}

void HvGameObjectMgr::DeleteGameObject(int32_t id)
{
    GameObjectRec* rec = Rec(id);
    if (!rec || !rec->markedForDeletion) return;
    records_.Data()[id] = nullptr; // out of the table first: handlers that look it up find nothing
    if (rec->object) {
        // Handlers hold a plain pointer to the object, so they must be gone before the release
        // below, which may destroy it. The object finds them by its own id, which therefore has to
        // match its slot.
        rec->object->UnregisterHandlers();
        rec->object->Release();
    }
    if (rec->shadow) rec->shadow->Release();
    ResetRecord(*rec);
    recordPool_->Release(rec);
    // The id becomes available for a new object only now, after the handlers of the old one are
    // gone.
    if (id < idInUse_.Count()) idInUse_.Data()[id] = 0;
}

void HvGameObjectMgr::DeleteAllGameObjects()
{
    for (int32_t id = records_.Count() - 1; id >= 0; --id) {
        if (GameObjectRec* rec = Rec(id)) {
            rec->markedForDeletion = 1;
            DeleteGameObject(id);
        }
    }
}

// Each handler found here is logged as left over. handlerTableRegistered_ is left as it is, since
// the router still has the processors and a later registration must not add second ones.
void HvGameObjectMgr::ClearGameObjectMessageHandlers()
{
    if (!handlerTables_) return;
    for (int32_t m = messageIdCount_ - 1; m >= 0; --m) {
        HvArray<HandlerRec*>* table = handlerTables_[m];
        if (!table) continue;
        for (int32_t id = table->Count() - 1; id >= 0; --id) {
            HandlerRec* h = table->Data()[id];
            if (!h) continue;
            HvLog::Line("HvGameObjectMgr::ClearGameObjectMessageHandlers()  did not clean up game object id: ", id);
            if (h->owned) delete h->handler;
            h->handler = nullptr;
            h->owned = 0;
            handlerPool_->Release(h);
        }
        delete table;
        handlerTables_[m] = nullptr;
    }
}

void HvGameObjectMgr::InitMission(bool quick)
{
    if (quick) return;
    // A quick start keeps objects and replication as they are; a full one drops the shadows and
    // then every object.
    SetReplication(false);
    DeleteAllGameObjects();
}

// The order matters: deleted objects remove their own handlers, so the last step meets only those
// that were left behind.
void HvGameObjectMgr::Shutdown()
{
    SetReplication(false);
    DeleteAllGameObjects();
    ClearGameObjectMessageHandlers();
}

void HvGameObjectMgr::OnStateChanged(HvGameMessage* message)
{
    HvManager::OnStateChanged(message);
    if (!message) return;
    const uint32_t next = message->GetParamU32(0);
    const uint32_t previous = message->GetParamU32(1);
    // The top byte is the state kind: going from 0x06000001 to 0x03000000 gives 6 and 3, leaving a
    // mission for the menu. Other changes keep the objects.
    if ((next >> 24) == kMenuStateKind && (previous >> 24) == kMissionStateKind) Shutdown();
}

// Gives the record a shadow, a second state record of the same class as the object's own, against
// which BuildStateMessage detects changes. An object already replicating keeps its shadow and what
// it remembers.
void HvGameObjectMgr::StartReplicating(GameObjectRec& rec)
{
    if (rec.replicating || !rec.object) return;
    HvGameObjectState* current = rec.object->GetStateRecord();
    HvClassUtils* classes = HvClassUtils::Existing();
    HvObject* made = current && classes ? classes->Create(current->GetTypeId()) : nullptr;
    HvGameObjectState* shadow = dynamic_cast<HvGameObjectState*>(made);
    if (!shadow) {
        if (made) made->Release();
        return; // an object without a replicated state has nothing to send
    }
    shadow->SetHeaderA(1); // the manager's copy of what was last sent
    rec.shadow = shadow;
    rec.replicating = 1;
}

// Dropping the shadow forgets what was sent, so a later start begins with a new one.
void HvGameObjectMgr::StopReplicating(GameObjectRec& rec)
{
    if (rec.shadow) rec.shadow->Release();
    rec.shadow = nullptr;
    rec.replicating = 0;
}

// Recomputes who receives each object and then starts or stops replication. The masks are rebuilt
// from scratch, which discards earlier changes by AssignPlayerChannel, and this happens when
// switching off too.
void HvGameObjectMgr::SetReplication(bool on)
{
    // The local player is taken out because this machine needs no copy of its own state. With
    // Mask(1) at binary 0111 and local player 0, maskA is 0110.
    const uint64_t maskA = Mask(1) & ~Bit(static_cast<int8_t>(LocalPlayer()));
    const uint64_t maskB = Mask(2);
    const bool server = IsServer();
    for (int32_t id = records_.Count() - 1; id >= 0; --id) {
        GameObjectRec* rec = Rec(id);
        if (!rec || !rec->alive || !rec->object) continue;
        rec->channelMasks[0] = rec->channelMasks[1] = 0;
        if (rec->object->IsLocallyOwned()) {
            rec->channelMasks[0] = server ? maskA : maskB;
        } else if (server) {
            // The server passes on objects owned by others, but not back to their owner: from
            // 0110, owner 2 leaves 0010. On other machines such objects keep an empty mask and are
            // not sent.
            rec->channelMasks[0] = maskA & ~Bit(static_cast<int8_t>(rec->object->GetOwnerPlayer()));
        }
        if (on) StartReplicating(*rec);
        else StopReplicating(*rec);
    }
    replicationEnabled_ = on ? 1 : 0;
}

// Moves the player into one channel and out of the others: player 5 and channel 0 set bit 32 in
// mask 0 and clear it in mask 1. Channel -1 removes the player from all of them.
void HvGameObjectMgr::AssignPlayerChannel(GameObjectRec& rec, int8_t player, int32_t channel)
{
    const uint64_t bit = Bit(player);
    for (int32_t c = kChannelCount - 1; c >= 0; --c) {
        if (c == channel) rec.channelMasks[c] |= bit;
        else rec.channelMasks[c] &= ~bit;
    }
    // A mask holding only the local player has nobody to send to and does not start replication.
    // Nothing here stops it either; an emptied mask just makes BuildStateMessage return null.
    const uint64_t others = ~Bit(static_cast<int8_t>(LocalPlayer()));
    for (int32_t c = 0; c < kChannelCount; ++c) {
        if (rec.channelMasks[c] & others) {
            StartReplicating(rec);
            break;
        }
    }
}

void HvGameObjectMgr::AssignPlayerChannel(int8_t player, int32_t channel)
{
    for (int32_t id = records_.Count() - 1; id >= 0; --id) {
        GameObjectRec* rec = Rec(id);
        if (rec && rec->alive) AssignPlayerChannel(*rec, player, channel);
    }
}

// The parameters are the player, the group and the relation, and only the server group matters.
// With relation 3 the player just joins channel 0 of the objects, on the server for any player and
// elsewhere only for player 61. With other relations player 62 takes over every object for a time.
void HvGameObjectMgr::HandlePlayerAdded(HvGameMessage* message)
{
    if (!message || !message->GetParam(2)) return;
    const int8_t player = message->GetParam(0)->AsChar();
    if (message->GetParam(1)->AsUChar() != kServerGroup) return;
    const uint8_t relation = message->GetParam(2)->AsUChar();
    if (relation == 3) {
        if (IsServer()) {
            AssignPlayerChannel(player, 0);
            HvGameStateMgr* states = HvGameStateMgr::Existing();
            if (player == kLobbyPlayer && states && states->GetCurrentLevel2() == 1) SetReplication(true);
        } else if (player == kLobbyPlayer) {
            AssignPlayerChannel(player, 0);
        }
        return;
    }
    if (player == kHostPlayer) {
        for (int32_t id = records_.Count() - 1; id >= 0; --id) {
            GameObjectRec* rec = Rec(id);
            if (!rec || !rec->alive || !rec->object) continue;
            // Remembered so that HandlePlayerRemoved can give the object back when player 62
            // leaves.
            rec->savedOwner = rec->object->GetOwnerPlayer();
            rec->object->SetOwnerPlayer(static_cast<uint8_t>(kHostPlayer));
        }
        // Must follow the change of owners, since the masks depend on who owns each object.
        SetReplication(true);
    } else if (!IsServer()) {
        AssignPlayerChannel(player, 0);
    }
}

void HvGameObjectMgr::HandlePlayerRemoved(HvGameMessage* message)
{
    if (!message || !message->GetParam(2)) return;
    const int8_t player = message->GetParam(0)->AsChar();
    if (message->GetParam(1)->AsUChar() != kServerGroup) return;
    const uint8_t relation = message->GetParam(2)->AsUChar();
    // The leaving player is taken out of every mask first, whatever the relation; with relation 3
    // that is all that happens.
    AssignPlayerChannel(player, -1);
    if (relation == 3) return;
    if (player == kHostPlayer) {
        for (int32_t id = records_.Count() - 1; id >= 0; --id) {
            GameObjectRec* rec = Rec(id);
            if (!rec || !rec->alive || !rec->object || rec->savedOwner == kNoOwner) continue;
            rec->object->SetOwnerPlayer(rec->savedOwner);
            rec->savedOwner = kNoOwner;
        }
        // A separate pass, so that each object is told only after all owners are back in place.
        for (int32_t id = 0; id < records_.Count(); ++id) {
            GameObjectRec* rec = Rec(id);
            if (rec && rec->alive && rec->object) rec->object->OnOwnershipRestored();
        }
    }
    // Reached by the removal of any player whose relation is not 3, not just player 62. The
    // shadows are dropped and the masks computed again with the restored owners.
    SetReplication(false);
}

// Returns a message the caller must release, or null when there is nothing to send: no
// replication, no recipients in channel 0, no state, or no change to report.
HvGameMessage* HvGameObjectMgr::BuildStateMessage(GameObjectRec& rec, int32_t id, int32_t mode)
{
    if (!rec.replicating || !rec.shadow || rec.channelMasks[0] == 0) return nullptr;
    HvGameObjectState* current = rec.object->GetStateRecord();
    if (!current) return nullptr;
    // Mode 0 is the forced refresh of an object whose refresh time came: the
    // records then report a change whatever changed (a prop's record sends
    // only then).
    rec.shadow->SetHeaderB(0);
    rec.shadow->SetFullSendMark(mode == 0 ? 0 : 1);
    // Brings the shadow up to the current state and tells whether that is worth sending. Encode
    // below then writes from the shadow, so what is sent and what is remembered agree.
    if (!rec.shadow->UpdateFrom(*current)) return nullptr;
    HvGameMessage* message = HvGameMessage::Create(0);
    if (!message) return nullptr;
    message->SetRecipients(rec.channelMasks[0]);
    // The object id comes first and the state after it, the same layout as the full-state
    // messages.
    message->AddParam(HvLong::Create(id));
    rec.shadow->Encode(message);
    return message;
}

void HvGameObjectMgr::Update()
{
    while (HvGameMessage* m = deferredMessages_.Pop()) {
        // Message 69 or 76 may have dealt with the id since the request was queued. Then there is
        // no record, or a new unmarked one, and DeleteGameObject leaves it alone.
        if (m->GetId() == kMsgDeleteGameObject) DeleteGameObject(ParamId(m, 0));
        m->Release();
    }
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    // Queued deletions above run in every state, but state is sent only during a mission with
    // replication on.
    if (!replicationEnabled_ || !states || states->GetCurrentLevel3() != kMissionStateKind) return;
    HvClock* clock = HvClock::Existing();
    const float now = clock ? clock->gameTime : 0.0f;
    for (int32_t id = records_.Count() - 1; id >= 0; --id) {
        GameObjectRec* rec = Rec(id);
        if (!rec || !rec->object) continue;
        const bool due = rec->alive && rec->replicating && rec->object->IsUpdateDue(now);
        // The next refresh is scheduled even if no message results, so an object with nothing to
        // send is not due again at every call.
        if (due) rec->object->ScheduleNextUpdate();
        // Objects that are not due are still checked on each call and sent when their state
        // changed; being due only forces the refresh.
        HvGameMessage* message = BuildStateMessage(*rec, id, due ? 0 : 1);
        if (!message) continue;
        message->RemoveLocalRecipient();
        Post(message);
        message->Release();
    }
}

// Writes the highest id, the object count, and then for each object its id (4 bytes), class id (2
// bytes) and own form. Read depends on this order.
void HvGameObjectMgr::Write(std::ostream& out) const
{
    // The count precedes the entries, so the objects are counted in a pass of their own. Its test
    // must stay the same as in the writing loop, or Read would expect the wrong number of entries.
    uint32_t alive = 0;
    for (int32_t id = 0; id < records_.Count(); ++id)
        if (GameObjectRec* rec = Rec(id); rec && rec->alive && rec->object) ++alive;
    WriteLE(out, highestObjectId_);
    WriteLE(out, alive);
    for (int32_t id = 0; id < records_.Count(); ++id) {
        GameObjectRec* rec = Rec(id);
        if (!rec || !rec->alive || !rec->object) continue;
        WriteLE(out, static_cast<uint32_t>(id));
        WriteLE(out, rec->object->GetTypeId());
        rec->object->Write(out);
    }
}

namespace {
[[noreturn]] void BadSave(const char* what, int64_t value)
{
    HvLog::Line("HvGameObjectMgr::Read() ", what, value);
    throw HvFileException();
}
} // namespace

// Loads over the present objects: an id already in use is read in place, a free one gets a new
// object, and objects the save does not name stay. A bad save ends in HvFileException, and entries
// read before it remain.
void HvGameObjectMgr::Read(std::istream& in)
{
    // The smallest entry: id (4) and class id (2).
    constexpr int64_t kEntryHeader = 6;
    int32_t highest = -1;
    uint32_t count = 0;
    if (!ReadLE(in, highest) || !ReadLE(in, count)) BadSave("short save at its header, bytes: ", 0);
    if (highest < -1 || highest >= kObjectIdCap) BadSave("highest object id out of range: ", highest);
    const int64_t left = HvStreamBytesLeft(in);
    // Refuses an impossible count before any object is made: 100 entries need at least 600 bytes.
    // The product is taken in 64 bits so a huge count cannot wrap, and a negative left skips the
    // test.
    if (left >= 0 && static_cast<int64_t>(count) * kEntryHeader > left) BadSave("object count beyond the save: ", count);
    if (count > static_cast<uint32_t>(kObjectIdCap)) BadSave("object count beyond the id range: ", count);
    if (highest > highestObjectId_) highestObjectId_ = highest;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        uint16_t classId = 0;
        if (!ReadLE(in, id) || !ReadLE(in, classId)) BadSave("short save at entry ", i);
        // Compared unsigned, so an id with the top bit set is refused too and the cast below
        // cannot give a negative index.
        if (id >= static_cast<uint32_t>(kObjectIdCap)) BadSave("object id out of range: ", id);
        const int32_t oid = static_cast<int32_t>(id);
        if (HvGameObject* existing = GetGameObject(oid)) {
            existing->Read(in);
            if (existing->GetObjectId() != oid) {
                existing->SetObjectId(oid); // its handlers are registered under the entry's id
                BadSave("object form names another id than its entry: ", oid);
            }
            if (!in) BadSave("short object form of id ", oid);
            continue;
        }
        HvGameObject* object = CreateGameObject(classId, oid, 0);
        if (!object) {
            HvLog::Line("HvGameObjectMgr: Could not create object ", oid, " with class ", classId);
            throw HvFileException();
        }
        bool ok = true;
        // Any exception is held back here so that the new object can be removed first; BadSave
        // then reports it as HvFileException.
        try {
            object->Read(in);
            ok = static_cast<bool>(in);
        } catch (...) {
            ok = false;
        }
        // The object's own form carries its id again; it must be the entry's,
        // under which its handlers are registered.
        const bool sameId = object->GetObjectId() == oid;
        if (!ok || !sameId) {
            // The half-read object leaves again, with its handlers.
            object->SetObjectId(oid);
            Rec(oid)->markedForDeletion = 1;
            DeleteGameObject(oid);
            BadSave(sameId ? "short object form of id " : "object form names another id than its entry: ", oid);
        }
        // Announced only once fully read. Objects read in place above get no announcement, as they
        // already existed.
        PostCreated(object, oid);
    }
}
