// The per-bone playback, pose, aims, limb anchors, skinning and volume tests.
#include "scene/animation/HvBone.h"

#include "foundation/HvMath.h"
#include "foundation/HvStreamIO.h"
#include "scene/geometry/HvGeometryNode.h"

#include <cmath>

namespace {

// Frames left before the motion's last frame, counted from frame 0: a motion of 31 frames at frame
// 24 has 6 left. An entry without a motion has none left.
float Remaining(const HvMotionPlayInfo& r)
{
    return r.motion ? static_cast<float>(r.motion->GetFrameCount() - 1) - r.frame : 0.0f;
}

// Cuts a one-shot motion's cross-blend to the whole frames that follow its start. With 31 frames
// and a start at 10.5, at most 31 - 10 - 1 = 20 blend frames remain. A looping motion keeps its
// blend length, as it does not run out.
void LowerBlend(HvMotionPlayInfo& r)
{
    if (r.looping || !r.motion) return;
    const float most = static_cast<float>(r.motion->GetFrameCount()) - std::floor(r.startFrame) - 1.0f;
    if (r.blendFrames > most) r.blendFrames = most;
}

// Leaves the entry waiting, with both clocks on the start frame; UpdateList decides when it
// becomes active. It clears startAtOnce, so StartBlend has to set that flag after this call.
void Fill(HvMotionPlayInfo& r, HvMotion* motion, uint8_t looping, float blendFrames, float startFrame,
          float fadeLength)
{
    r.motion = motion;
    r.looping = looping;
    r.blendFrames = blendFrames;
    r.startFrame = r.frame = r.blendClock = startFrame;
    r.fadeLength = fadeLength;
    r.startAtOnce = 0;
    r.active = 0;
}

// Mixes the two samples around the current frame by fraction. Fails when there is no first sample
// or when either sample has no rotation for the bone; without a next sample the first one is used
// as it is.
bool SampleRotation(const HvMotionPlayInfo& r, int32_t bone, HvQuaternion& out)
{
    if (!r.sample || !r.sample->GetRotation(bone, out)) return false;
    if (r.nextSample) {
        HvQuaternion n;
        if (!r.nextSample->GetRotation(bone, n)) return false;
        HvQuaternion::Slerp(out, out, n, r.fraction);
    }
    return true;
}

} // namespace

// Folds the active entries from newest to oldest. Each older rotation is turned toward the result
// so far by the weight of the newer entry, so a newest weight of 0.25 gives a quarter newest and
// three quarters older motion. The oldest entry's own weight is not used. One active entry that
// cannot be sampled fails the whole list, and out is then left untouched.
bool HvSampleListRotation(const HvMotionPlayList& list, int32_t boneIndex, HvQuaternion& out)
{
    HvQuaternion result;
    float carried = 0.0f;
    bool any = false;
    for (const HvMotionPlayInfo* r = list.tail; r; r = r->prev) {
        if (!r->active) continue;
        HvQuaternion s;
        if (!SampleRotation(*r, boneIndex, s)) return false;
        HvQuaternion::Slerp(result, s, result, carried);
        // Kept for the next older entry, which has to give way by this share.
        carried = r->weight;
        any = true;
    }
    if (any) out = result;
    return any;
}

// The same newest-to-oldest fold as for rotations, done with linear mixing. No bone index is
// needed because each sample holds a single root position.
bool HvSampleListRootPosition(const HvMotionPlayList& list, HvVector3& out)
{
    HvVector3 result;
    float carried = 0.0f;
    bool any = false;
    for (const HvMotionPlayInfo* r = list.tail; r; r = r->prev) {
        if (!r->active) continue;
        if (!r->sample) return false;
        HvVector3 s = r->sample->rootPosition;
        if (r->nextSample) s += (r->nextSample->rootPosition - s) * r->fraction;
        result = s + (result - s) * carried;
        carried = r->weight;
        any = true;
    }
    if (any) out = result;
    return any;
}

// ---------------------------------------------------------------- starting

// A bone that was not playing starts an empty list that fades in over the
// motion it inherits.
void HvBone::BeginList(float blendFrames)
{
    if (playbackOn) return;
    playbackOn = 1;
    blendingOut = 0;
    playback.Clear();
    // The weight is the share of the inherited motion: 1 shows only that motion, 0 only this
    // bone's own list. UpdateList brings it down to 0 over blendTime frames.
    blendWeight = 1.0f;
    blendTime = blendFrames;
}

// Queues a motion behind the one now playing; it waits until UpdateList finds the older motion
// close enough to its end.
void HvBone::StartMotion(HvMotion* motion, uint8_t looping, float blendFrames, float startFrame, float fadeLength)
{
    // Must come before BeginList, which raises the weight to 1 for a newly started list. In the
    // other order the fade-in would be lost.
    blendWeight = 0.0f;
    BeginList(blendFrames);
    HvMotionPlayInfo* r = playback.tail;
    // A tail entry that is still waiting is reused, so a later request replaces it instead of
    // queueing behind it. An identical request leaves it alone.
    if (r && !r->active) {
        if (r->motion == motion && r->looping == looping && r->blendFrames == blendFrames &&
            r->startFrame == startFrame)
            return;
        r->Reset();
    } else {
        r = playback.Append();
        if (!r) return;
    }
    Fill(*r, motion, looping, blendFrames, startFrame, fadeLength);
    LowerBlend(*r);
}

// Starts a motion at the next update without waiting for the older one to run down. With keep set
// to 1, nothing is added when the newest active entry already plays this motion.
void HvBone::StartBlend(HvMotion* motion, uint8_t looping, float blendFrames, uint8_t blendOption, float startFrame,
                        uint8_t keep, float fadeLength)
{
    blendWeight = 0.0f;
    if (keep == 1) {
        const HvMotionPlayInfo* newest = playback.NewestActive();
        if (newest && newest->motion == motion) return;
    }
    BeginList(blendFrames);
    HvMotionPlayInfo* r = playback.tail;
    if (r && !r->active) {
        r->Reset();
    } else {
        r = playback.Append();
        if (!r) return;
    }
    Fill(*r, motion, looping, blendFrames, startFrame, fadeLength);
    r->startAtOnce = 1;
    // A nonzero option makes UpdateList start blending the whole list out in the same update that
    // activates this entry.
    r->blendOption = blendOption;
    LowerBlend(*r);
}

// ---------------------------------------------------------------- advancing

void HvBone::AdvanceTree(float timeStep, int32_t stepMode, uint8_t forward)
{
    // Covers this bone, its later siblings and everything below them. Children are visited even
    // when their parent plays nothing, because any bone may have a list of its own.
    for (HvBone* b = this; b; b = b->nextSibling) {
        if (b->playbackOn && b->UpdateList(timeStep, stepMode, forward)) {
            // An ended list is emptied here and not inside UpdateList. From then on PoseTree gives
            // the bone the motion it inherits.
            b->playbackOn = 0;
            b->playback.Clear();
            b->blendWeight = 0.0f;
        }
        if (b->firstChild) b->firstChild->AdvanceTree(timeStep, stepMode, forward);
    }
}

// True when the list has ended.
bool HvBone::UpdateList(float timeStep, int32_t stepMode, uint8_t forward)
{
    float step;
    if (stepMode == 1) {
        if (!playback.head) return false;
        const float f = playback.head->frame;
        step = forward ? std::floor(f + 0.9f) - f : std::floor(f - 1.1f) - f;
    } else {
        // Turns seconds into frames, the unit of the clocks and blend lengths below: 0.1 seconds
        // at a rate of 30 is 3 frames. Steps longer than 600 seconds count as 600.
        step = (timeStep > 600.0f ? 600.0f : timeStep) * frameRate;
        if (!forward) step = -step;
    }
    const float advance = std::fabs(step);

    // Runs from oldest to newest, so the older neighbour has already moved when a waiting entry
    // checks how much of it remains.
    for (HvMotionPlayInfo* r = playback.head; r; r = r->next) {
        if (!r->active) {
            const HvMotionPlayInfo* older = r->prev;
            // A waiting entry starts when told to, when nothing is before it, or when the older
            // motion has no more frames left than the blend needs. With 6 frames left and a blend
            // of 8 it starts now.
            if (r->startAtOnce || !older || Remaining(*older) <= r->blendFrames) {
                r->active = 1;
                r->frame = r->blendClock = r->startFrame;
            }
        } else {
            // These flags count only in the update that activates the entry.
            r->startAtOnce = 0;
            r->blendOption = 0;
        }
        if (!r->active || !r->motion) continue;
        if (forward == 1) {
            r->frame += advance;
            // The blend has its own clock because frame jumps back when a loop wraps, which would
            // otherwise restart the blend.
            r->blendClock += advance;
        }
        // Once the blend is complete the older entries no longer show, so they are dropped and the
        // last one's motion is remembered. Holding the clock at the end keeps the weight at 1:
        // start 10, blend 8 and clock 18.5 give clock 18. A blend of 0 frames is complete at once.
        if (r->blendClock - r->startFrame >= r->blendFrames) {
            while (playback.head != r) {
                previousMotion = playback.head->motion;
                playback.RemoveFirst();
            }
            r->blendClock = r->startFrame + r->blendFrames;
        }
        const float last = static_cast<float>(r->motion->GetFrameCount() - 1);
        if (r->frame > last) {
            // Looping goes back by the last frame number: with 31 frames, 31.5 becomes 1.5. The
            // check on last keeps a single-frame motion out of the loop below, which would never
            // end when subtracting 0. Far overruns go through fmod first to keep that loop short.
            if (r->looping && last > 0.0f) {
                if (r->frame > 4.0f * last) r->frame = std::fmod(r->frame, last);
                while (r->frame > last) r->frame -= last;
            } else {
                r->frame = last;
            }
        }
        // A zero-length blend takes full weight at once and avoids dividing by zero.
        r->weight = r->blendFrames == 0.0f ? 1.0f : (r->blendClock - r->startFrame) / r->blendFrames;
        const int32_t whole = static_cast<int32_t>(std::floor(r->frame));
        r->sample = r->motion->GetSample(whole);
        // The second sample lies one sample interval later, and fraction tells how far the frame
        // has moved between the two.
        r->nextSample = r->motion->GetSample(whole + r->motion->GetFramesPerSample());
        r->fraction = r->motion->SampleFraction(r->frame);
    }

    const HvMotionPlayInfo* newestActive = playback.FindLastActive();
    const HvMotionPlayInfo* newest = playback.tail;
    // The list starts to fade out when its last entry is an active one-shot with no more than
    // fadeLength frames left. With 31 frames and a fade of 10 that is from frame 20 on. A waiting
    // entry at the tail holds this off, since another motion is still to come.
    if (newestActive && ((newest->active && !newest->looping && Remaining(*newest) <= newest->fadeLength) ||
                         newestActive->blendOption))
        blendingOut = 1;

    // While blending out, the weight climbs back to 1, where only the inherited motion shows and
    // the list ends. A step of 3 frames with a fade of 10 adds 0.3. Without a fade length, or with
    // a zero blend on the newest active entry, this happens in one update.
    if (blendingOut) {
        if (newestActive && newestActive->blendFrames == 0.0f) blendWeight = 1.0f;
        else if (newest && newest->fadeLength > 0.0f) blendWeight += step / newest->fadeLength;
        else blendWeight = 1.0f;
        if (blendWeight >= 1.0f) {
            playbackOn = 0;
            return true;
        }
    } else if (blendTime == 0.0f) {
        blendWeight = 0.0f;
    } else {
        // Fading in: 3 frames of a blendTime of 12 take 0.25 off the inherited share. The zero
        // case above avoids the division and shows the bone's own list at once.
        blendWeight -= step / blendTime;
        if (blendWeight < 0.0f) blendWeight = 0.0f;
    }
    return false;
}

// ---------------------------------------------------------------- posing

void HvBone::PoseTree(const HvMotionPlayList* list, const HvMotionPlayList* other, float weight, uint8_t scaleFlag,
                      const HvVector3& scale)
{
    // Parents are posed before their children, because PoseBone builds a child's world transform
    // from the parent's finished one.
    for (HvBone* b = this; b; b = b->nextSibling) {
        const HvMotionPlayList* l = list;
        const HvMotionPlayList* o = other;
        float w = weight;
        // A bone with its own list makes that the main one and turns the list it inherited into
        // the one it is mixed with. Its subtree inherits this pair. The copies are made per
        // sibling, so one bone's list does not reach the next sibling.
        if (b->playbackOn) {
            o = list;
            l = &b->playback;
            w = b->blendWeight;
        }
        b->PoseBone(l, o, w, scaleFlag, scale);
        if (b->firstChild) b->firstChild->PoseTree(l, o, w, scaleFlag, scale);
    }
}

// Builds the bone's local rotation and position, then its world transform. With an empty list or a
// failed sample it returns before changing anything, so the bone keeps its last pose and pending
// overrides wait for the next call.
void HvBone::PoseBone(const HvMotionPlayList* list, const HvMotionPlayList* other, float weight, uint8_t scaleFlag,
                      const HvVector3& scale)
{
    if (!list || list->count == 0) return;
    HvQuaternion pose;
    if (!HvSampleListRotation(*list, boneIndex, pose)) return;
    HvVector3 position;
    const bool overridden = positionOverridePending != 0;
    // A one-time override comes first, then the fixed offset from the parent. Only a bone without
    // a parent takes its position from the motion.
    if (overridden) position = positionOverride;
    else if (parent) position = localPosition;
    else if (!HvSampleListRootPosition(*list, position)) return;

    HvQuaternion otherPose;
    // Here weight is the share of the other list. If that list cannot be sampled, the main pose
    // stands unmixed.
    if (weight > 0.0f && other && HvSampleListRotation(*other, boneIndex, otherPose))
        HvQuaternion::Slerp(pose, pose, otherPose, weight);
    // Applied after the mix, so the override also wins over the inherited motion in proportion to
    // its weight.
    if (rotationOverrideWeight > 0.0f) HvQuaternion::Slerp(pose, pose, rotationOverride, rotationOverrideWeight);
    poseRotation = pose;
    worldRotation = pose;
    positionOverridePending = 0;

    scaleOn = scaleFlag;
    effectiveScale = scale;
    // The offset is scaled before it is rotated, so the factors act along the parent's axes.
    if (scaleFlag) position = HvVector3(position.x * scale.x, position.y * scale.y, position.z * scale.z);
    if (scaleOverrideOn) {
        position = HvVector3(position.x * scaleOverride.x, position.y * scaleOverride.y,
                             position.z * scaleOverride.z);
        scaleOn = 1;
        // Both scales multiply: 2 from the caller and an override of 3 give 6. SkinTree later
        // reads scaleOn and effectiveScale to scale the vertices.
        effectiveScale = scaleFlag ? HvVector3(scaleOverride.x * scale.x, scaleOverride.y * scale.y,
                                               scaleOverride.z * scale.z)
                                   : scaleOverride;
    }
    if (parent) {
        // The offset is turned by the parent's world rotation; the parent's position is added
        // further down, after the rotations.
        parent->worldRotation.RotateVector(position, position);
        worldRotation = parent->worldRotation * poseRotation;
    }
    if (preRotationPending) {
        // Multiplying from the left turns the bone about the world axes, and from the right, as
        // below, about its own axes. Both rotations are used once and leave the bone's position
        // alone.
        worldRotation = preRotation * worldRotation;
        preRotationPending = 0;
    }
    if (postRotationPending) {
        worldRotation = worldRotation * postRotation;
        postRotationPending = 0;
    }
    if (parent) position += parent->worldPosition;
    worldPosition = position;
    // Must follow each change of worldRotation; ApplyAim and LoadState call it for the same
    // reason.
    ComputeInverseTerms();
    for (HvBoneAttachment* a : attachments) {
        if (!a || !a->mount) continue;
        a->worldPosition = worldPosition + a->mount->offset;
        a->worldRotation = worldRotation * a->mount->rotation;
    }
}

// ---------------------------------------------------------------- skinning

void HvBone::SkinTree(int32_t skinIndex, float& radius, const HvVector3& rootPosition)
{
    // Raises radius to the farthest bone distance from rootPosition. It never lowers it, so the
    // caller sets the starting value.
    for (HvBone* b = this; b; b = b->nextSibling) {
        const float distance = rootPosition.Distance(b->worldPosition);
        if (distance > radius) radius = distance;
        if (skinIndex >= 0 && skinIndex < b->skinCount) {
            const HvBoneSkin& s = b->skins[skinIndex];
            if (s.mesh && s.localPositions) {
                // Rotation matrix of the world rotation, divided by its
                // squared length.
                const HvQuaternion& q = b->worldRotation;
                const float n2 = q.NormSquared();
                // Scaling by the squared length lets the quaternion be of any length. A zero
                // quaternion gives k = 0 and with it the identity matrix.
                const float k = n2 > 0.0f ? 2.0f / n2 : 0.0f;
                const float xx = q.x * q.x * k, yy = q.y * q.y * k, zz = q.z * q.z * k;
                const float xy = q.x * q.y * k, xz = q.x * q.z * k, yz = q.y * q.z * k;
                const float wx = q.w * q.x * k, wy = q.w * q.y * k, wz = q.w * q.z * k;
                const float r00 = 1.0f - yy - zz, r01 = xy - wz, r02 = xz + wy;
                const float r10 = xy + wz, r11 = 1.0f - xx - zz, r12 = yz - wx;
                const float r20 = xz - wy, r21 = yz + wx, r22 = 1.0f - xx - yy;
                const HvVector3 t = b->worldPosition;
                const bool scaled = b->scaleOn != 0;
                const HvVector3 sc = b->effectiveScale;
                HvVector3* out = s.mesh->positions.Data();
                const uint32_t vertexCount = static_cast<uint32_t>(s.mesh->positions.Count());
                const int32_t n = s.vertexIndices.Count();
                const uint32_t* indices = s.vertexIndices.Data();
                // If there are fewer weights than indices, no weights are used and this weighted
                // skin adds nothing to the mesh.
                const float* weights = s.weighted && s.weights.Count() >= n ? s.weights.Data() : nullptr;
                // Component by component, in floats: a vector built whole and
                // copied out is read back with one 8-byte load over two 4-byte
                // stores, which stalls store forwarding on every vertex.
                const HvVector3* local = s.localPositions.get();
                for (int32_t i = 0; i < n; ++i) {
                    const uint32_t v = indices[i];
                    if (v >= vertexCount) continue;
                    float px = local[i].x, py = local[i].y, pz = local[i].z;
                    // Scale comes before rotation, along the bone's own axes, and the translation
                    // comes last.
                    if (scaled) {
                        px = px * sc.x;
                        py = py * sc.y;
                        pz = pz * sc.z;
                    }
                    // These world coordinates hide the quaternion products of the same names
                    // above, which are no longer needed here.
                    const float wx = r00 * px + r01 * py + r02 * pz + t.x;
                    const float wy = r10 * px + r11 * py + r12 * pz + t.y;
                    const float wz = r20 * px + r21 * py + r22 * pz + t.z;
                    HvVector3& o = out[v];
                    // Weighted vertices are sums over several bones, so the mesh positions must be
                    // zero before the walk starts. Unweighted ones are simply overwritten.
                    if (s.weighted) {
                        if (weights) {
                            const float weight = weights[i];
                            o.x += wx * weight;
                            o.y += wy * weight;
                            o.z += wz * weight;
                        }
                    } else {
                        o.x = wx;
                        o.y = wy;
                        o.z = wz;
                    }
                }
            }
        }
        if (b->firstChild) b->firstChild->SkinTree(skinIndex, radius, rootPosition);
    }
}

// ---------------------------------------------------------------- overrides and aims

void HvBone::SetScaleOverride(const HvVector3& scale, uint8_t subtree)
{
    // Takes effect at the next PoseBone and stays on afterwards, unlike the one-time position
    // override. With subtree set, each bone below gets the same factor for its own offset, so the
    // factors do not multiply down the chain.
    scaleOverrideOn = 1;
    scaleOverride = scale;
    if (!subtree) return;
    for (HvBone* c = firstChild; c; c = c->nextSibling) c->SetScaleOverride(scale, 1);
}

const HvBone* HvBone::NearestPlaying() const
{
    for (const HvBone* b = this; b; b = b->parent)
        if (b->playbackOn) return b;
    return nullptr;
}

// Uses the nearest list at or above this bone, mixing from oldest to newest: a velocity of 2 at
// weight 1, then 6 at weight 0.25, gives 3. The frame rate then turns a per-frame value into one
// per second. The result is zero when no such list is found.
void HvBone::GetVelocity(HvVector3& out) const
{
    out = HvVector3::kZero;
    const HvBone* b = this;
    while (b && b->playback.count == 0) b = b->parent;
    if (!b) return;
    for (const HvMotionPlayInfo* r = b->playback.head; r; r = r->next) {
        if (!r->active || !r->motion) continue;
        HvVector3 v;
        r->motion->GetRootVelocity(v);
        out = out * (1.0f - r->weight) + v * r->weight;
    }
    if (b->scaleOverrideOn)
        out = HvVector3(out.x * b->scaleOverride.x, out.y * b->scaleOverride.y, out.z * b->scaleOverride.z);
    out *= b->frameRate;
}

// Handles a whole row of siblings before going deeper. An aim moves the bones below it, so a child
// has to aim from the place its parent's aim has put it.
void HvBone::ApplyAimsTree(uint8_t scaleFlag, const HvVector3& scale)
{
    for (HvBone* b = this; b; b = b->nextSibling) b->ApplyAim(scaleFlag, scale);
    for (HvBone* b = this; b; b = b->nextSibling)
        if (b->firstChild) b->firstChild->ApplyAimsTree(scaleFlag, scale);
}

void HvBone::ApplyAim(uint8_t scaleFlag, const HvVector3& scale)
{
    if (!aimPending) return;
    aimPending = 0;
    // Aiming needs a parent and exactly one child, since the direction to that child is what gets
    // turned. The request is used up even when it cannot be carried out.
    if (!parent || !firstChild || firstChild->nextSibling) return;
    const HvVector3 toTarget = aimTarget - worldPosition;
    if (std::fabs(toTarget.x) <= 1e-6f && std::fabs(toTarget.y) <= 1e-6f && std::fabs(toTarget.z) <= 1e-6f) return;
    HvQuaternion q;
    q.FromTwoVectors(firstChild->worldPosition - worldPosition, toTarget);
    // The turn is found from world directions, so it multiplies from the left.
    worldRotation = q * worldRotation;
    ComputeInverseTerms();

    // The bones below still stand where the old rotation put them, so the child's subtree is posed
    // again with the nearest playing list, or the root's when nothing plays.
    const HvBone* playing = firstChild->NearestPlaying();
    const HvBone* root = this;
    while (root->parent) root = root->parent;
    if (!playing) playing = root;
    const float weight = playing->blendWeight;
    const HvMotionPlayList* other = nullptr;
    if (weight != 1.0f && playing->parent) {
        if (const HvBone* above = playing->parent->NearestPlaying()) other = &above->playback;
    }
    firstChild->PoseTree(&playing->playback, other, weight, scaleFlag, scale);
}

// ---------------------------------------------------------------- limb anchors

void HvBone::SetLimbAnchor(const HvVector3& point, float duration)
{
    HvLimbAnchor* newest = anchors.tail;
    if (newest && newest->active && std::fabs(newest->point.x - point.x) <= 1e-6f &&
        std::fabs(newest->point.y - point.y) <= 1e-6f && std::fabs(newest->point.z - point.z) <= 1e-6f) {
        // The same point again only changes the duration. With a duration of 0 a new anchor is
        // added instead, which reaches full weight at the next AdvanceAnchors.
        newest->duration = duration;
        if (duration != 0.0f) return;
    }
    HvLimbAnchor* a = anchors.Append();
    if (!a) return;
    a->active = 1;
    a->point = point;
    a->duration = duration;
    a->elapsed = 0.0f;
}

// Makes the newest anchor inactive, after which AdvanceAnchors counts its elapsed time back down
// and removes it at zero. The newest anchor is returned even if it was released before, and null
// if there is none.
HvLimbAnchor* HvBone::ReleaseLimbAnchor(float duration)
{
    HvLimbAnchor* newest = anchors.tail;
    if (newest && newest->active) {
        newest->active = 0;
        newest->duration = duration;
    }
    return newest;
}

// Reads the world positions left by PoseTree and only stores aims, so it belongs after posing and
// before ApplyAimsTree.
void HvBone::AdvanceAnchorsTree(float timeStep)
{
    for (HvBone* b = this; b; b = b->nextSibling) b->AdvanceAnchors(timeStep);
    for (HvBone* b = this; b; b = b->nextSibling)
        if (b->firstChild) b->firstChild->AdvanceAnchorsTree(timeStep);
}

void HvBone::AdvanceAnchors(float timeStep)
{
    if (anchors.count == 0) return;
    HvVector3 target = worldPosition;
    const float step = timeStep * frameRate;
    // Starting at the bone's current position, each anchor from oldest to newest pulls the target
    // toward its point by its weight; 3 of 12 frames elapsed gives 0.25. The next pointer is taken
    // first because the anchor may be removed.
    for (HvLimbAnchor* a = anchors.head; a;) {
        HvLimbAnchor* next = a->next;
        float weight;
        if (a->active) {
            a->elapsed += step;
            // At full weight the target lies on this anchor's point whatever came before, so older
            // anchors can go.
            if (a->elapsed >= a->duration) {
                a->elapsed = a->duration;
                weight = 1.0f;
                while (anchors.head != a) anchors.RemoveFirst();
            } else {
                weight = a->elapsed / a->duration;
            }
        } else {
            a->elapsed -= step;
            if (a->elapsed <= 0.0f || a->duration <= 0.0f) {
                while (anchors.head != next) anchors.RemoveFirst();
                a = next;
                continue;
            }
            weight = a->elapsed / a->duration;
        }
        target += (a->point - target) * weight;
        a = next;
    }

    HvBone* p = parent;
    HvBone* g = p ? p->parent : nullptr;
    // The limb is made of this bone, its parent and its grandparent; without all three there is
    // nothing to bend.
    if (!g) return;
    const float la = p->localPosition.Length();
    const float lb = localPosition.Length();
    const HvVector3 toRoot = g->worldPosition - target;
    const float d = toRoot.Length();
    p->aimTarget = target;
    p->aimPending = 1;
    g->aimPending = 1;
    // The target is out of reach, or lies on the grandparent and gives no direction. Both bones
    // then aim straight at it.
    if (la + lb <= d || d == 0.0f) {
        g->aimTarget = target;
        return;
    }
    // The elbow: at distance b from the target and a from G, in the plane of
    // the line G-target and P's current position, on P's side.
    const HvVector3 dir = toRoot * (1.0f / d);
    // The law of cosines: upper length 4, lower length 3 and distance 5 give x = (25 - 16 + 9) /
    // 10 = 1.8 and h = 2.4. The absolute value below keeps the root's argument from going negative
    // when the target is too near for the two lengths.
    const float x = (d * d - la * la + lb * lb) / (2.0f * d);
    const float h = HvFastSqrt(std::fabs(lb * lb - x * x));
    const HvVector3 foot = target + dir * x;
    HvVector3 side = p->worldPosition - foot;
    // Removing the part along the line leaves the direction in which the limb already bends. If
    // the parent lies on the line there is no such direction, and the aim falls on the foot
    // itself.
    side -= dir * side.Dot(dir);
    const float sideLength = side.Length();
    g->aimTarget = sideLength > 1e-6f ? foot + side * (h / sideLength) : foot;
}

// ---------------------------------------------------------------- volumes

namespace {

bool PlaneY(const HvVector3& o, const HvVector3& d, float y, HvVector3& hit)
{
    if (std::fabs(d.y) <= kHvFloatEpsilon) return false;
    // Height 5, direction -2 and plane 1 give t = 2. A nearly level ray is refused above because
    // this division would blow up.
    const float t = (y - o.y) / d.y;
    hit = o + d * t;
    return true;
}

// Every point HitsVolume can answer, in the bone's frame: on the side wall
// within D of the axis through the bottom's x and z and between the bottom
// and top heights; on the end caps within the radius of the bone's own axis
// (the bottom cap measured with its height). D is the radius, 1 % and 1 mm
// more for the approximate root, and more at long range, where the side
// test's discriminant loses bits in float: it lets through lines up to
// D^2 = r^2 + k |w|^2 away, |w| the ray origin's distance from the bone's
// origin (k is about 1e-6; 1e-5 is taken). All these points lie within
// sqrt(R2) of the origin, R2 = 2 (cx^2 + cz^2 + D^2) + max(yb^2, yt^2); the
// line's distance gets a slack s for its own rounding. The turn into the
// bone's frame keeps lengths, so the line's distance from the origin is the
// same in both frames. (sqrt(R2) + s)^2 is bounded without a root by
// R2 + s (R2 + 1) + s^2, as sqrt(R2) <= (R2 + 1) / 2.
inline bool Reaches(const HvBoneVolume& v, const HvVector3& origin, const HvRay& ray)
{
    const float r = v.capsuleRadius * 1.01f + 1e-3f;
    const float yb = std::fabs(v.capsuleBottom.y), yt = std::fabs(v.capsuleTop.y);
    const float y = (yb > yt ? yb : yt) + 1e-3f;
    const float cx = v.capsuleBottom.x, cz = v.capsuleBottom.z;
    const HvVector3 w = origin - ray.origin;
    const float reach2 = 2.0f * (cx * cx + cz * cz + r * r + 1e-5f * w.LengthSquared()) + y * y;
    // The cross product's squared length is the line's squared distance from the bone times the
    // squared direction length. Multiplying the bound by the latter avoids a division and lets the
    // direction have any length.
    const HvVector3 c = w.Cross(ray.direction);
    const float slack = 1e-3f + 4e-6f * (std::fabs(w.x) + std::fabs(w.y) + std::fabs(w.z));
    const float bound = reach2 + slack * (reach2 + 1.0f) + slack * slack;
    // A NaN anywhere keeps the full test.
    return !(c.LengthSquared() > bound * ray.direction.LengthSquared());
}

} // namespace

// A cheap first test: false rules out a hit, while true only means that HitsVolume has to decide.
bool HvBone::MayReach(const HvRay& ray) const { return volume && Reaches(*volume, worldPosition, ray); }

// On a hit, h is the point in the bone's frame and q its distance from the axis as a share of the
// radius, 1 on the side wall.
bool HvBone::HitsVolume(const HvRay& ray, HvVector3& h, float& q) const
{
    if (!volume || volume->capsuleRadius < 0.0f) return false;
    HvVector3 o, d;
    ToBoneFrame(o, ray.origin - worldPosition);
    ToBoneFrame(d, ray.direction);
    const float r = volume->capsuleRadius;
    const float yb = volume->capsuleBottom.y;
    const float yt = volume->capsuleTop.y;
    bool hit = false;

    if (std::fabs(1.0f - d.y) <= 1e-6f) {
        bool plane = false;
        if (o.y < 0.0f && ray.direction.y > 0.0f) plane = PlaneY(o, d, yb, h);
        else if (o.y > yt && ray.direction.y < 0.0f) plane = PlaneY(o, d, yt, h);
        if (plane && h.LengthSquared() <= r * r) {
            hit = true;
            q = HvFastSqrt(h.LengthSquared()) / r;
        }
    } else {
        const float cx = volume->capsuleBottom.x, cz = volume->capsuleBottom.z;
        const float px = o.x - cx, pz = o.z - cz;
        const float A = d.x * d.x + d.z * d.z;
        const float B = 2.0f * (px * d.x + pz * d.z);
        const float C = px * px + pz * pz - r * r;
        // Intersects the ray with an endless upright cylinder, using x and z alone. Radius 1, px =
        // -3 and a direction along x give A = 1, B = -6, C = 8, so disc is 4 and the crossings are
        // at t = 2 and 4.
        const float disc = B * B - 4.0f * A * C;
        if (A > 0.0f && disc >= 0.0f) {
            const float root = HvFastSqrt(disc);
            const float t1 = (-B - root) / (2.0f * A);
            const float t2 = (-B + root) / (2.0f * A);
            if (!(t1 < 0.0f && t2 < 0.0f)) {
                const HvVector3 p1 = o + d * t1;
                const float y2 = o.y + t2 * d.y;
                // If both crossings lie past the same end, the stretch inside the endless cylinder
                // misses the volume.
                if (!((p1.y < yb && y2 < yb) || (p1.y > yt && y2 > yt))) {
                    // The height of the first crossing picks the surface: below the bottom the ray
                    // can only enter through the bottom cap, above the top through the top cap,
                    // and in between it meets the wall.
                    if (p1.y < yb) {
                        if (PlaneY(o, d, yb, h) && h.LengthSquared() <= r * r) {
                            hit = true;
                            q = HvFastSqrt(h.LengthSquared()) / r;
                        }
                    } else if (p1.y <= yt) {
                        h = p1;
                        hit = true;
                        q = 1.0f;
                    } else if (PlaneY(o, d, yt, h)) {
                        const float s = h.x * h.x + (h.y - yt) * (h.y - yt) + h.z * h.z;
                        if (s <= r * r) {
                            hit = true;
                            q = HvFastSqrt(s) / r;
                        }
                    }
                }
            }
        }
    }
    return hit;
}

// Returns the first hit found, not the nearest: this bone, then its siblings, then its children.
// The outputs are written only on a hit, and the point is in the frame of the bone named by
// hitBone.
bool HvBone::HitTest(const HvRay& ray, int32_t& hitBone, float& ratio, HvVector3& point, uint8_t childFlag,
                     uint8_t siblingFlag) const
{
    if (!volume || volume->capsuleRadius < 0.0f) return false;
    HvVector3 h;
    float q = 0.0f;
    const bool hit = Reaches(*volume, worldPosition, ray) && HitsVolume(ray, h, q);
    if (hit) {
        hitBone = boneIndex;
        ratio = q;
        point = h;
        return true;
    }
    if (siblingFlag == 1 && nextSibling && nextSibling->HitTest(ray, hitBone, ratio, point, childFlag, 1))
        return true;
    if (childFlag == 1 && firstChild) return firstChild->HitTest(ray, hitBone, ratio, point, 1, 1);
    return false;
}

void HvBone::GetVolumeNormal(HvVector3& out, const HvVector3& p) const
{
    if (!volume) {
        out = HvVector3::kZero;
        return;
    }
    // Heights are compared in the bone's frame, so p should be a point as HitTest returns it. At
    // or past an end the normal is that cap's, straight up or down.
    if (p.y > volume->capsuleBottom.y && p.y < volume->capsuleTop.y) {
        if (p.x == 0.0f && p.z == 0.0f) {
            out = HvVector3::kYAxis;
        } else {
            out = p;
            out *= 1.0f / p.Length();
        }
    } else if (p.y >= volume->capsuleTop.y) {
        out = HvVector3::kYAxis;
    } else {
        out = HvVector3(0.0f, -1.0f, 0.0f);
    }
}

// Adds bone positions only, not volumes or skin, for this bone, its later siblings and all below.
// The box grows from whatever it already holds.
void HvBone::AddToBounds(HvBoundingBox& box) const
{
    for (const HvBone* b = this; b; b = b->nextSibling) {
        box.AddPoint(b->worldPosition);
        if (b->firstChild) b->firstChild->AddToBounds(box);
    }
}

// Keeps the two fields reciprocal: 0.04 seconds gives a rate of 25. A time of 0 gives rate 0, at
// which timed updates no longer move the frames.
void HvBone::SetFrameTime(float seconds)
{
    frameTime = seconds;
    frameRate = seconds != 0.0f ? 1.0f / seconds : 0.0f;
}

// ---------------------------------------------------------------- saved state

bool HvBone::SaveState(std::ostream& out) const
{
    worldPosition.Write(out);
    poseRotation.Write(out);
    worldRotation.Write(out);
    WriteLE(out, playbackOn);
    WriteLE(out, frameRate);
    WriteLE(out, frameTime);
    WriteLE(out, defaultFrameTime);
    WriteLE(out, blendingOut);
    WriteLE(out, blendTime);
    WriteLE(out, blendWeight);
    playback.Write(out);
    anchors.Write(out);
    return static_cast<bool>(out);
}

// Reads straight into the members, so a failure partway leaves the earlier ones already replaced.
bool HvBone::LoadState(std::istream& in, const HvMotionTable* motions)
{
    if (!worldPosition.Read(in) || !poseRotation.Read(in) || !worldRotation.Read(in) || !ReadLE(in, playbackOn) ||
        !ReadLE(in, frameRate) || !ReadLE(in, frameTime) || !ReadLE(in, defaultFrameTime) ||
        !ReadLE(in, blendingOut) || !ReadLE(in, blendTime) || !ReadLE(in, blendWeight))
        return false;
    // The inverse terms are not in the stream and are rebuilt from the rotation just read.
    ComputeInverseTerms();
    return playback.Read(in, motions) && anchors.Read(in);
}
