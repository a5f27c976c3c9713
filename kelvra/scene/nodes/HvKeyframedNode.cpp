/*
 * Moves a node along a position track and a rotation track, whose keys the node owns as raw
 * pointers. Both readers fill a Tracks holder first and replace the controller and keys only once
 * everything has been read, so a short record leaves the old animation in place. New keys enter
 * the node through SetTrack, which also brings their times into the controller's range. From then
 * on Update evaluates both tracks at one common time and sets the local transform from them.
 */
#include "scene/nodes/HvKeyframedNode.h"

#include <algorithm>
#include <initializer_list>
#include <istream>
#include <memory>
#include <ostream>

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"

namespace {

// Reads count then that many keys of the track's classes into out (owned by
// the caller); false on a count the stream cannot hold, a type the track has
// no class for or a short key.
template <class Key>
bool ReadTrack(std::istream& in, std::vector<std::unique_ptr<Key>>& out, uint64_t minKeyBytes,
               std::initializer_list<uint32_t> accepted, const char* track)
{
    uint32_t n = 0;
    if (!ReadLE(in, n)) return false;
    // The count is checked against the bytes left before any key is created. Failbit is set as
    // well, so the stream itself reports the refusal and not just the return value.
    if (!HvStreamHolds(in, n, minKeyBytes)) {
        HvLog::Line("HvKeyframedNode: ", n, " ", track, " keys do not fit in the stream");
        in.setstate(std::ios::failbit);
        return false;
    }
    out.clear();
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t type = 0;
        if (!ReadLE(in, type)) return false;
        bool known = false;
        // HvKey::Create serves both tracks, so the type has to be accepted for this one first: a
        // key of type 2 is refused in the position track, which takes 1, 3 and 5.
        for (uint32_t a : accepted) known = known || a == type;
        std::unique_ptr<HvKey> key(known ? HvKey::Create(type) : nullptr);
        auto* typed = dynamic_cast<Key*>(key.get());
        if (!typed) {
            HvLog::Line("HvKeyframedNode: a ", track, " key of type ", type, " cannot be read");
            in.setstate(std::ios::failbit);
            return false;
        }
        // Ownership passes to out before the key's body is read. If Read then fails, the vector
        // still owns the half-read key and deletes it.
        key.release();
        out.emplace_back(typed);
        if (!typed->Read(in)) return false;
    }
    return true;
}

// Mirrors ReadTrack: the count, then each key's type ahead of its body, because the reader picks
// the class from the type.
template <class Key>
void WriteTrack(std::ostream& out, const std::vector<Key*>& keys)
{
    WriteLE(out, uint32_t(keys.size()));
    for (const Key* k : keys) {
        WriteLE(out, k->typeId);
        k->Write(out);
    }
}

// The caller owns the returned keys and must hand them to a track or delete them; the emptied
// vector no longer frees them.
template <class Key>
std::vector<Key*> Release(std::vector<std::unique_ptr<Key>>& owned)
{
    std::vector<Key*> raw;
    for (auto& k : owned) raw.push_back(k.release());
    owned.clear();
    return raw;
}

} // namespace

// Both tracks and the controller as a reader found them, before the node
// takes them.
struct HvKeyframedNode::Tracks {
    HvKeyframeController controller;
    uint32_t currentPosition = 0;
    uint32_t currentRotation = 0;
    // Unique pointers, so a read that returns halfway deletes the keys it has already built.
    std::vector<std::unique_ptr<HvPositionKey>> position;
    std::vector<std::unique_ptr<HvRotationKey>> rotation;
};

HvKeyframedNode::HvKeyframedNode() { HvNode::typeId = kTypeId; }

HvKeyframedNode::~HvKeyframedNode() { ClearTracks(); }

// Only the keys go. The current key indices keep their values, so a caller that needs them at zero
// must reset them, as BroadcastHook does.
void HvKeyframedNode::ClearTracks()
{
    for (HvPositionKey* k : positionKeys) delete k;
    for (HvRotationKey* k : rotationKeys) delete k;
    positionKeys.clear();
    rotationKeys.clear();
}

// Takes ownership of the keys passed in; a null array counts as empty whatever count says. A key
// may stand in a track only once, because ClearTracks deletes every entry. With A and B held and B
// and C passed in, A is deleted, B stays and C joins.
template <class Key>
void HvKeyframedNode::SetTrack(std::vector<Key*>& track, uint32_t& current, uint32_t count, Key* const* keys)
{
    std::vector<Key*> fresh(keys, keys + (keys ? count : 0));
    // Keys handed back in again stay; only the ones left out go.
    for (Key* k : track)
        if (std::find(fresh.begin(), fresh.end(), k) == fresh.end()) delete k;
    track = std::move(fresh);
    current = 0;
    if (track.empty()) return;
    // The held kinds report no times: the range then stays as it is.
    float first = startTime, last = endTime;
    // The first key prepares the whole track, so the new keys must already be in place. Here count
    // equals the track's size, since a null array has returned above.
    track[0]->Prepare(count, track.data(), first, last);
    WidenRange(first, last);
}

void HvKeyframedNode::SetPositionKeys(uint32_t count, HvPositionKey* const* keys)
{
    SetTrack(positionKeys, currentPositionKey, count, keys);
}

void HvKeyframedNode::SetRotationKeys(uint32_t count, HvRotationKey* const* keys)
{
    SetTrack(rotationKeys, currentRotationKey, count, keys);
}

// Without keys the call ends before EvaluateTime, so the controller is not consulted at all. An
// empty track leaves its half of the local transform alone, and UpdateTransform comes last so that
// it works from both new values.
void HvKeyframedNode::Update(float time)
{
    if (positionKeys.empty() && rotationKeys.empty()) return;
    const float t = EvaluateTime(time);
    if (!rotationKeys.empty()) {
        HvQuaternion q;
        HvEvaluateRotationTrack(q, rotationKeys.data(), RotationKeyCount(), t, currentRotationKey);
        SetLocalRotationFromQuaternion(q);
    }
    if (!positionKeys.empty()) {
        HvVector3 p;
        HvEvaluatePositionTrack(p, positionKeys.data(), PositionKeyCount(), t, currentPositionKey);
        SetLocalPosition(p);
    }
    UpdateTransform();
}

// The controller must be copied into the node before this call: SetTrack starts from the node's
// startTime and endTime, and a later copy would overwrite the range it has just widened.
void HvKeyframedNode::TakeTracks(Tracks& tracks)
{
    ClearTracks();
    std::vector<HvPositionKey*> position = Release(tracks.position);
    std::vector<HvRotationKey*> rotation = Release(tracks.rotation);
    if (!position.empty()) SetPositionKeys(uint32_t(position.size()), position.data());
    if (!rotation.empty()) SetRotationKeys(uint32_t(rotation.size()), rotation.data());
}

// ------------------------------------------------------------- stream form

bool HvKeyframedNode::Read(std::istream& in)
{
    NodePart part;
    Tracks tracks;
    // Everything goes into part and tracks first. The node changes from CommitNodePart onwards,
    // and a failure before that drops only the locals.
    if (!ReadNodePart(in, part, 0) || !tracks.controller.Read(in)) return false;
    if (!ReadLE(in, tracks.currentPosition) ||
        !ReadTrack(in, tracks.position, kMinPositionKeyBytes, {1, 3, 5}, "position"))
        return false;
    if (!ReadLE(in, tracks.currentRotation) ||
        !ReadTrack(in, tracks.rotation, kMinRotationKeyBytes, {2, 4}, "rotation"))
        return false;
    if (!CommitNodePart(part)) return false;
    // Set again after the commit, so the node has its own type id whatever the part carried.
    HvNode::typeId = kTypeId;
    static_cast<HvKeyframeController&>(*this) = tracks.controller;
    TakeTracks(tracks);
    // SetTrack zeroes the current key of a track it fills, so the stored indices have to go in
    // after TakeTracks.
    currentPositionKey = tracks.currentPosition;
    currentRotationKey = tracks.currentRotation;
    return true;
}

// The order must match Read: node, controller, then for each track its current key, count and
// keys. Failed writes in the tracks show up in the stream state tested at the end.
bool HvKeyframedNode::Write(std::ostream& out) const
{
    if (!HvNode::Write(out) || !HvKeyframeController::Write(out)) return false;
    WriteLE(out, currentPositionKey);
    WriteTrack(out, positionKeys);
    WriteLE(out, currentRotationKey);
    WriteTrack(out, rotationKeys);
    return static_cast<bool>(out);
}

bool HvKeyframedNode::ReadModelTracks(std::istream& in, Tracks& tracks)
{
    // The short form leaves playing and the owner flag as they are.
    tracks.controller = static_cast<const HvKeyframeController&>(*this);
    // This form carries no current key indices. ReadShort works on the copy in tracks, so a
    // failure leaves the node's own controller untouched.
    return tracks.controller.ReadShort(in) &&
           ReadTrack(in, tracks.position, kMinPositionKeyBytes, {1, 3, 5}, "position") &&
           ReadTrack(in, tracks.rotation, kMinRotationKeyBytes, {2, 4}, "rotation");
}

bool HvKeyframedNode::ReadAnimation(std::istream& in)
{
    Tracks tracks;
    if (!ReadModelTracks(in, tracks)) return false;
    static_cast<HvKeyframeController&>(*this) = tracks.controller;
    TakeTracks(tracks);
    // The node stands at its first keys before the first update.
    if (!positionKeys.empty()) SetLocalPosition(positionKeys[0]->value);
    if (!rotationKeys.empty()) SetLocalRotationFromQuaternion(rotationKeys[0]->rotation);
    return true;
}

bool HvKeyframedNode::ReadModelRecord(std::istream& in, int32_t count, int32_t extra)
{
    // What the group's record sets, put back when the tracks do not read.
    const HvString oldModelName = modelName;
    const HvString oldPropertyText = propertyText;
    const HvVector3 oldPosition = localPosition;
    const HvMatrix3 oldRotation = localRotation;
    const float oldScale = localScale;
    // The base class writes straight into the node, which is why the old values were saved first.
    // ReadAnimation needs no such undo, as it leaves the controller and keys alone when it fails.
    if (!HvNode::ReadModelRecord(in, count, extra)) return false;
    if (!ReadAnimation(in)) {
        modelName = oldModelName;
        propertyText = oldPropertyText;
        localPosition = oldPosition;
        localRotation = oldRotation;
        localScale = oldScale;
        return false;
    }
    return true;
}

// ------------------------------------------------------- scene-wide settings

void HvKeyframedNode::SetTimeMode(uint32_t value, bool recursive)
{
    // The node's own controller takes the value first, then HvNode's version gets it with the same
    // recursive flag. The other setters here follow the same pattern.
    startMode = value;
    HvNode::SetTimeMode(value, recursive);
}

void HvKeyframedNode::SetTimeRestart(uint8_t value, bool recursive)
{
    restartPending = value;
    HvNode::SetTimeRestart(value, recursive);
}

// Drops the animation for good: with both tracks empty, Update returns at once until new keys are
// set. The indices are zeroed here because ClearTracks does not touch them.
void HvKeyframedNode::BroadcastHook()
{
    ClearTracks();
    currentPositionKey = 0;
    currentRotationKey = 0;
    HvNode::BroadcastHook();
}

void HvKeyframedNode::SetTimeFlagA(uint8_t value)
{
    playing = value;
    HvNode::SetTimeFlagA(value);
}

void HvKeyframedNode::SetTimeFlagB(uint8_t value, bool recursive)
{
    held = value;
    HvNode::SetTimeFlagB(value, recursive);
}

void HvKeyframedNode::BroadcastHook2(bool value)
{
    // The rewind happens for true and false alike; value matters only to the HvNode call.
    Rewind();
    HvNode::BroadcastHook2(value);
}
