// The motion object's part of the soldier's stream: 66 values, little-endian,
// no header, then the motion manager's state.
//
// Reading checks every value (flags 0 or 1, posture 0 to 3, speed class 1 to
// 3, climb kind 0 to 2, timed-action phase 0 to 3, motion indices in the
// table, frame counts not negative, floats finite) and the manager's state;
// a record that fails anywhere changes nothing, the manager's state included.
#include <cmath>
#include <sstream>

#include "foundation/HvStreamIO.h"
#include "scene/animation/HvBone.h"
#include "scene/animation/IOrlMotionMgr.h"
#include "scene/animation/OrlMotionMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/MotionNames.h"

namespace {

// The field list in stream order, applied by one visitor for both ways.
template <class V, class M>
bool Fields(M& m, V&& v)
{
    return v.Int(m.posture, 0, 3) && v.Flag(m.postureChanging) && v.Flag(m.throwRelease) &&
           v.Int(m.longThrow, 0, 1) && v.Flag(m.throwInProgress) && v.Flag(m.upperBodyBlocked) &&
           v.Float(m.throwReleaseTime) && v.Float(m.throwTime) && v.Float(m.throwDuration) &&
           v.Float(m.throwHoldTime) && v.Flag(m.upperBodyHold) && v.Int(m.speedClass, 1, 3) && v.Flag(m.frozen) &&
           v.Flag(m.magazineSwapped) && v.Flag(m.reloadActive) && v.Int(m.reloadFrames, 0, INT32_MAX) &&
           v.Float(m.reloadTime) && v.Float(m.reloadDuration) && v.Flag(m.fullBodyBusy) && v.Float(m.aimYaw) &&
           v.Float(m.appliedPitch) && v.Float(m.aimPitch) && v.Flag(m.switchActive) && v.Flag(m.switchHolstering) &&
           v.Flag(m.switchDrawing) && v.Int(m.spareInt, INT32_MIN, INT32_MAX) &&
           v.Int(m.drawMotion, 0, kMotionNameCount - 1) && v.Int(m.holsterMotion, 0, kMotionNameCount - 1) &&
           v.Int(m.drawFrames, 0, INT32_MAX) && v.Int(m.holsterFrames, 0, INT32_MAX) && v.Float(m.drawTime) &&
           v.Float(m.holsterTime) && v.Float(m.drawDuration) && v.Float(m.holsterDuration) &&
           v.Flag(m.binocularsUp) && v.Flag(m.itemUseAActive) && v.Float(m.itemUseATime) &&
           v.Float(m.itemUseADuration) && v.Flag(m.itemUseAPending) && v.Flag(m.itemUseAPlaced) &&
           v.Flag(m.itemUseBActive) && v.Float(m.itemUseBTime) && v.Float(m.itemUseBDuration) &&
           v.Flag(m.itemUseBPlaced) && v.Flag(m.itemUseBRequested) && v.Flag(m.spareByte) &&
           v.Flag(m.altMotionSet) && v.Flag(m.fireHoldActive) && v.Float(m.fireHoldTime) &&
           v.Flag(m.requestedMotionPlaying) && v.Float(m.spareFloat) && v.Flag(m.spareFlag) &&
           v.Int(m.itemViewId, -1, INT32_MAX) && v.Flag(m.specialWalk) && v.Int(m.actionPhase, 0, 3) &&
           v.Flag(m.actionARequested) && v.Flag(m.actionAActive) && v.Float(m.actionAEnd) && v.Flag(m.actionAMark) &&
           v.Flag(m.actionAUnlock) && v.Float(m.actionAStart) && v.Flag(m.peeking) && v.Int(m.climbKind, 0, 2) &&
           v.Float(m.climbDuration) && v.Float(m.climbTime) && v.Int(m.actionAViewKind, 0, 11);
}

struct Writer {
    std::ostream& out;
    bool Flag(uint8_t v) { return WriteLE(out, v), true; }
    bool Int(int32_t v, int32_t, int32_t) { return WriteLE(out, v), true; }
    bool Float(float v) { return WriteLE(out, v), true; }
};

// Reads into the fields of a copy-to-be; each value is checked as it comes.
struct Reader {
    std::istream& in;
    bool Flag(uint8_t& v)
    {
        uint8_t x = 0;
        if (!ReadLE(in, x) || x > 1) return false;
        v = x;
        return true;
    }
    bool Int(int32_t& v, int32_t lo, int32_t hi)
    {
        int32_t x = 0;
        if (!ReadLE(in, x) || x < lo || x > hi) return false;
        v = x;
        return true;
    }
    bool Float(float& v)
    {
        float x = 0.0f;
        if (!ReadLE(in, x) || !std::isfinite(x)) return false;
        v = x;
        return true;
    }
};

// The 66 values as plain storage, so a read can be checked before it lands.
struct Record {
    int32_t posture, longThrow, speedClass, reloadFrames, spareInt, drawMotion, holsterMotion, drawFrames,
        holsterFrames, itemViewId, actionPhase, climbKind, actionAViewKind;
    uint8_t postureChanging, throwRelease, throwInProgress, upperBodyBlocked, upperBodyHold, frozen, magazineSwapped,
        reloadActive, fullBodyBusy, switchActive, switchHolstering, switchDrawing, binocularsUp, itemUseAActive,
        itemUseAPending, itemUseAPlaced, itemUseBActive, itemUseBPlaced, itemUseBRequested, spareByte, altMotionSet,
        fireHoldActive, requestedMotionPlaying, spareFlag, specialWalk, actionARequested, actionAActive, actionAMark,
        actionAUnlock, peeking;
    float throwReleaseTime, throwTime, throwDuration, throwHoldTime, reloadTime, reloadDuration, aimYaw,
        appliedPitch, aimPitch, drawTime, holsterTime, drawDuration, holsterDuration, itemUseATime, itemUseADuration,
        itemUseBTime, itemUseBDuration, fireHoldTime, spareFloat, actionAEnd, actionAStart, climbDuration, climbTime;
};

template <class A, class B>
void Copy(A& to, const B& from)
{
#define C(f) to.f = from.f;
    C(posture) C(longThrow) C(speedClass) C(reloadFrames) C(spareInt) C(drawMotion) C(holsterMotion) C(drawFrames)
    C(holsterFrames) C(itemViewId) C(actionPhase) C(climbKind) C(actionAViewKind) C(postureChanging) C(throwRelease)
    C(throwInProgress) C(upperBodyBlocked) C(upperBodyHold) C(frozen) C(magazineSwapped) C(reloadActive)
    C(fullBodyBusy) C(switchActive) C(switchHolstering) C(switchDrawing) C(binocularsUp) C(itemUseAActive)
    C(itemUseAPending) C(itemUseAPlaced) C(itemUseBActive) C(itemUseBPlaced) C(itemUseBRequested) C(spareByte)
    C(altMotionSet) C(fireHoldActive) C(requestedMotionPlaying) C(spareFlag) C(specialWalk) C(actionARequested)
    C(actionAActive) C(actionAMark) C(actionAUnlock) C(peeking) C(throwReleaseTime) C(throwTime) C(throwDuration)
    C(throwHoldTime) C(reloadTime) C(reloadDuration) C(aimYaw) C(appliedPitch) C(aimPitch) C(drawTime)
    C(holsterTime) C(drawDuration) C(holsterDuration) C(itemUseATime) C(itemUseADuration) C(itemUseBTime)
    C(itemUseBDuration) C(fireHoldTime) C(spareFloat) C(actionAEnd) C(actionAStart) C(climbDuration) C(climbTime)
#undef C
}

} // namespace

void HumanMotion::Write(std::ostream& out) const
{
    Fields(*this, Writer{out});
    if (motionMgr && motionMgr->skeleton) motionMgr->SaveState(out);
}

bool HumanMotion::Read(std::istream& in)
{
    Record r{};
    if (!Fields(r, Reader{in})) return false;
    if (motionMgr && motionMgr->skeleton) {
        // The manager's state lands only whole: a failed read puts back what
        // it held.
        std::stringstream before(std::ios::in | std::ios::out | std::ios::binary);
        motionMgr->SaveState(before);
        if (!motionMgr->LoadState(in)) {
            // The manager's read appends to the root's lists: empty them
            // before the old state goes back.
            motionMgr->skeleton->playback.Clear();
            motionMgr->skeleton->anchors.Clear();
            before.seekg(0);
            motionMgr->LoadState(before);
            return false;
        }
    }
    Copy(*this, r);
    if (motionMgr && motionMgr->skeleton) {
        motionMgr->ComputePose();
        motionMgr->SkinCurrent();
    }
    return true;
}
