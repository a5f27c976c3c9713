/*
 * Gives a behaviour its default life: it takes a sub-stack, runs it until it is empty, and gives
 * the stack back to the AI manager on destruction. The three update calls share one template,
 * differing only in the controller type and the stack method used. The chain functions below save
 * and load nested behaviours with an explicit frame vector, so call depth stays flat however long
 * a list is. Reader and writer step through the same three phases and must change together.
 */
#include "ai/behaviours/AIBehavior.h"

#include <istream>
#include <ostream>
#include <vector>

#include "ai/OrlAIMgr.h"
#include "ai/manager/AIBehaviorRegistry.h"
#include "foundation/HvStreamIO.h"

AIBehavior::AIBehavior() : AIBehavior(nullptr) {}

AIBehavior::AIBehavior(AIBehaviorStack* stack)
{
    // GetInstance makes the manager if there is none yet, so a behaviour can be built at any time.
    subStack = stack ? stack : OrlAIMgr::GetInstance()->AllocStack();
}

AIBehavior::~AIBehavior()
{
    if (!subStack) return;
    subStack->Clear();
    // Existing, unlike GetInstance, does not create a manager during teardown. The stack is
    // cleared first so that it goes back empty.
    if (OrlAIMgr* mgr = OrlAIMgr::Existing()) mgr->FreeStack(subStack);
    subStack = nullptr;
}

void AIBehavior::Release()
{
    delete this;
}

void AIBehavior::Reset()
{
    if (subStack) subStack->Clear();
    // Only this record's own links are cut; its neighbours still point here, so the list must have
    // unlinked it beforehand.
    next = previous = nullptr;
    // A record handed out again starts with one holder, as a new object.
    ResetRefCount();
}

namespace {
// Sets done but never clears it, so the caller has to pass it in as false.
template <class C, class F>
void DefaultUpdate(AIBehavior& b, C* controller, bool& done, F update)
{
    if (!b.subStack) {
        done = true;
        return;
    }
    (b.subStack->*update)(controller);
    // Tested after the update, so a group whose last child ends in this call ends with it.
    if (b.subStack->IsEmpty()) done = true;
}
} // namespace

void AIBehavior::UpdateTeam(AIFireTeamController* controller, bool& done, AIBehavior*&)
{
    DefaultUpdate(*this, controller, done, &AIBehaviorStack::UpdateTeam);
}

void AIBehavior::UpdateVehicle(AIVehicleController* controller, bool& done, AIBehavior*&)
{
    DefaultUpdate(*this, controller, done, &AIBehaviorStack::UpdateVehicle);
}

void AIBehavior::UpdateSoldier(AISoldierController* controller, bool& done, AIBehavior*&)
{
    DefaultUpdate(*this, controller, done, &AIBehaviorStack::UpdateSoldier);
}

// For a group holding a group whose head has activity 3, both groups store 3 and 3 is returned. A
// group with nothing to run returns the value it last stored.
int32_t AIBehavior::GetActivity()
{
    // Walk down the groups instead of recursing, twice: once to find what the
    // innermost head reports, once to store it in every group on the way.
    auto descends = [](const AIBehavior* b) {
        return b->IsGeneric() && b->subStack && b->subStack->Head() && !b->subStack->IsEmpty();
    };
    AIBehavior* b = this;
    while (descends(b)) b = b->subStack->Head();
    const int32_t found = b->activity;
    for (AIBehavior* g = this; descends(g); g = g->subStack->Head()) g->activity = found;
    return activity;
}

void AIBehavior::Read(std::istream& in)
{
    AIBehaviorReadLimits limits;
    // With no owner stack, behaviours that follow this one are held only by its next link.
    if (AIBehaviorChain::ReadBody(in, this, nullptr, limits)) return;
    // The rest of the list read so far belongs to nobody: end it here.
    AIBehavior* b = next;
    next = nullptr;
    while (b) {
        AIBehavior* after = b->next;
        // Links are cut before Release, which may delete the record or return it to a pool; the
        // successor was saved above for that reason.
        b->next = b->previous = nullptr;
        b->Release();
        b = after;
    }
    in.setstate(std::ios::failbit);
}

void AIBehavior::Write(std::ostream& out) const
{
    AIBehaviorChain::WriteBody(out, this);
}

// ---- chains

AIBehavior* AIBehaviorChain::ReadClass(std::istream& in, AIBehaviorReadLimits& limits, bool& ok)
{
    ok = false;
    uint16_t id = 0;
    if (!ReadLE(in, id)) return nullptr;
    if (id == 0) {
        ok = true;
        return nullptr;
    }
    // A behaviour slot takes behaviour classes only, never the registry's
    // typed values, messages or records.
    const AIBehaviorClass* cls = AIFindBehaviorClass(id);
    // The budget is shared by the whole read, nested groups included, so a damaged stream cannot
    // create behaviours without end.
    if (!cls || limits.behavioursLeft <= 0) return nullptr;
    AIBehavior* b = cls->create();
    if (!b) return nullptr;
    --limits.behavioursLeft;
    ok = true;
    return b;
}

namespace {
struct ReadFrame {
    AIBehavior* behaviour;
    AIBehaviorStack* owner; // the stack whose list holds it, or null
    int32_t depth;          // groups around it
    int32_t phase;          // 0 sub-stack, 1 next, 2 fields
};
} // namespace

// For a group with plain children X and Y, the order after the group's id is: X id, 0, Y id, 0, 0,
// Y fields, X fields, then the group's next id and fields. A behaviour's fields thus follow
// everything after it in its list.
bool AIBehaviorChain::ReadBody(std::istream& in, AIBehavior* root, AIBehaviorStack* owner,
                               AIBehaviorReadLimits& limits)
{
    std::vector<ReadFrame> frames;
    frames.push_back({root, owner, 0, 0});
    while (!frames.empty()) {
        ReadFrame& f = frames.back();
        AIBehavior* b = f.behaviour;
        if (f.phase == 0) {
            // The phase advances before any push, because push_back may move the frames and leave
            // f dangling.
            f.phase = 1;
            bool ok = true;
            AIBehavior* head = ReadClass(in, limits, ok);
            if (!ok) return false;
            if (head) {
                const int32_t depth = f.depth + 1;
                if (depth > AIBehaviorReadLimits::kMaxDepth || !b->subStack) {
                    head->Release();
                    return false;
                }
                // Linked in before its body is read, so after a failure it can still be reached
                // and released through its parent.
                b->subStack->head_ = b->subStack->tail_ = head;
                frames.push_back({head, b->subStack, depth, 0});
            }
        } else if (f.phase == 1) {
            f.phase = 2;
            bool ok = true;
            AIBehavior* after = ReadClass(in, limits, ok);
            if (!ok) return false;
            if (after) {
                b->next = after;
                after->previous = b;
                if (f.owner) f.owner->tail_ = after;
                // Followers keep the same depth; only entering a sub-stack adds one.
                const ReadFrame child{after, f.owner, f.depth, 0};
                frames.push_back(child);
            }
        } else {
            if (!b->ReadFields(in) || in.fail()) return false;
            frames.pop_back();
        }
    }
    return true;
}

void AIBehaviorChain::WriteReference(std::ostream& out, const AIBehavior* b)
{
    WriteLE<uint16_t>(out, b ? b->GetTypeId() : uint16_t(0));
    if (b) WriteBody(out, b);
}

// Followers of root are written too, not root alone.
void AIBehaviorChain::WriteBody(std::ostream& out, const AIBehavior* root)
{
    struct Frame {
        const AIBehavior* behaviour;
        int32_t phase;
    };
    std::vector<Frame> frames;
    frames.push_back({root, 0});
    while (!frames.empty()) {
        Frame& f = frames.back();
        const AIBehavior* b = f.behaviour;
        if (f.phase < 2) {
            const AIBehavior* ref = f.phase == 0 ? (b->subStack ? b->subStack->Head() : nullptr) : b->next;
            // Advanced while f is still valid; the push below may reallocate the vector.
            ++f.phase;
            WriteLE<uint16_t>(out, ref ? ref->GetTypeId() : uint16_t(0));
            if (ref) frames.push_back({ref, 0});
        } else {
            b->WriteFields(out);
            frames.pop_back();
        }
    }
}
