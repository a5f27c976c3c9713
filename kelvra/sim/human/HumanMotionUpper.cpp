// The upper body: what the arms do when the body motion leaves them free
// (hold or fire the weapon, carry an item, reload, switch items, raise the
// binoculars), and the two item uses with a progress view.
#include "data/InventoryItem.h"
#include "foundation/HvQuaternion.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/human/HumanMotionShared.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPolygonModel.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimScene.h"

using namespace humanmotion;

// Runs down a fixed order of precedence: item switch, reload, binoculars, carriage modes, then
// posture and weapon. The first three hand the arms to a helper and return, so the play step at
// the end is reached only when a plain motion index was picked.
void HumanMotion::SelectUpperBodyMotion()
{
    if (upperBodyHold || !owner) return;
    SimHuman& h = *owner;
    // These defaults stand when no case below matches, for example weapon type 5 while prone,
    // which plays 228.
    int32_t m = 228;
    float blend = 15.0f;
    uint8_t keep = 0;
    const float dt = FrameTime();

    // After a shot the arms stay in the firing stance for 1.3 seconds. The frame that finds the
    // time over drops the flag, and the next one sets the time back to 0.
    if (fireHoldActive && fireHoldTime > 1.3f) fireHoldActive = 0;
    else if (fireHoldActive) fireHoldTime += dt;
    else fireHoldTime = 0.0f;

    const int32_t t = h.GetWeaponType();
    const bool pistol = t == 0, rifle = t == 1 || t == 6 || t == 7 || t == 4;
    // altMotionSet moves weapon type 3 from the bolt branch to the sniper branch, so exactly one
    // of the two holds for it.
    const bool sniper = t == 2 || (t == 3 && altMotionSet), bolt = t == 3 && !altMotionSet;
    const InventoryItem* item = ItemInHand(h);
    const bool grenade = IsThrown(item);
    const int32_t cls = ItemClass(item);
    const bool binoculars = cls == 0, sensor = cls == 1 || cls == 3 || cls == 4 || cls == 5, pda = cls == 2;
    const uint16_t bits = MoveBits(h);
    // The previous frame's bits are joined in so that the frame on which the button is let go
    // still reaches UseBinoculars, which lowers them on that change.
    const uint8_t act = ActionBits(h) | PrevActionBits(h);

    if (NeedsItemSwitch()) {
        SwitchItem();
        return;
    }
    // Each call of Reload adds a frame to its clock, so while reloadChosen stays set this path
    // does not call it again.
    if (CanReload() && !reloadChosen) {
        reloadChosen = 1;
        Reload(t);
        return;
    }
    if (binoculars && (act & kUseItem)) {
        UseBinoculars();
        return;
    }
    bool chosen = false;
    if (h.IsCarriageMode(2)) {
        m = 45, keep = 1, chosen = true;
    } else if (h.IsCarriageMode(1)) {
        m = pistol ? ((bits & kForward) ? 74 : 75) : 397;
        keep = 1, chosen = true;
    } else if (specialWalk && (h.statusWord & 0x3FC000u) == 0) {
        m = h.IsCarriageMode(4) ? 52 : 53;
        keep = 1, chosen = true;
    } else if (h.IsCarriageMode(3)) {
        // The arms copy the whole-body motion here and the play step is passed over. During a
        // posture change or a sidestep motion 49 is played instead.
        if (!postureChanging && !(bits & (kSideLeft | kSideRight))) {
            if (currentMotion) {
                const HvString* l = BoneChannel(*this, kLBicep);
                const HvString* r = BoneChannel(*this, kRBicep);
                if (l) Mgr().BlendMotion(currentMotion->GetName(), 1, 0, 15.0f, *l, 0.0f, 0, 0.0f);
                if (r) Mgr().BlendMotion(currentMotion->GetName(), 1, 0, 15.0f, *r, 0.0f, 0, 0.0f);
            }
            return;
        }
        m = 49, chosen = true;
    }

    if (!chosen && posture != 3) {
        const bool fire = h.zoomed || (fireHoldActive && fireHoldTime < 1.3f);
        const bool moving = (bits & kMoveMask) && !h.IsCarriageMode(1) && !h.IsCarriageMode(4) && !h.IsCarriageMode(5);
        const bool firing = h.Firing();
        // A shot restarts the hold from 0, so steady fire never lets the firing stance run out
        // between rounds.
        auto startHold = [&] {
            fireHoldActive = 1;
            fireHoldTime = 0.0f;
        };
        if (bolt) {
            // FireSniper keeps the arms until boltReady is set again, even after the trigger is
            // let go.
            if (firing || !boltReady) {
                FireSniper();
                return;
            }
            if (posture == 2) m = 177;
            else if ((posture == 1 && (h.zoomed || (fireHoldActive && fireHoldTime < 1.6f))) ||
                     (posture == 0 && h.zoomed)) {
                m = SelectUprightRifleFireMotion();
                // 228 is the plain rifle stance; the bolt weapon has 239 in its place, while the
                // other motions are shared.
                if (m == 228) m = 239;
            } else m = 19;
        } else if (t == 5) {
            if (posture == 1) m = 27;
            else if (posture == 0) m = 26;
        } else if (pistol) {
            if (posture == 2) {
                // No blend, so the prone recoil starts at once.
                if (firing) m = 241, blend = 0.0f;
                else m = 20;
            } else if (posture == 1) {
                if (firing) {
                    m = altMotionSet ? 42 : moving ? SelectCrouchedPistolRecoilMotion() : 257;
                    startHold();
                } else if (fire) m = altMotionSet ? 42 : moving ? SelectCrouchedPistolFireMotion() : 256;
                else if (bits & kPeekLeft) m = 132;
                else if (bits & kPeekRight) m = 131;
                else m = altMotionSet ? 42 : 232;
            } else {
                if (firing) {
                    if (altMotionSet) m = 259;
                    else if (moving) m = SelectUprightPistolRecoilMotion(), blend = 5.0f;
                    else m = 252, blend = 5.0f;
                    startHold();
                } else if (fire) m = altMotionSet ? 42 : moving ? SelectUprightPistolFireMotion() : 231;
                else m = altMotionSet ? 42 : 232;
            }
        } else if (rifle || sniper) {
            if (posture == 2) m = firing ? 255 : 177;
            else if (posture == 1) {
                if (firing) {
                    m = moving ? SelectCrouchedRifleRecoilMotion() : 254;
                    blend = 5.0f;
                    startHold();
                } else if (fire) m = moving ? SelectCrouchedRifleFireMotion() : 229;
                else m = 156;
            } else {
                // A standing soldier with rifle type 1, still and without altMotionSet, plays 253
                // on the shot, 228 for the 1.3 seconds of the hold and then 2.
                if (firing) {
                    if (sniper) m = 237;
                    else if (altMotionSet) m = 260;
                    else m = moving ? SelectUprightRifleRecoilMotion() : 253, blend = 5.0f;
                    if (sniper) blend = 5.0f;
                    startHold();
                } else if (fire) m = altMotionSet ? 39 : moving ? SelectUprightRifleFireMotion() : 228;
                else if (sniper) m = 19;
                else if (altMotionSet) m = h.IsCarriageMode(1) ? 83 : h.streamValueA == 3 ? 39 : 40;
                else m = 2;
            }
        } else if (grenade) {
            m = posture == 2 ? 21 : (posture == 0 && altMotionSet) ? 41 : 14;
        } else if (binoculars) {
            if (posture == 2) m = 25;
            else if (bits & kPeekLeft) m = posture == 1 ? 130 : 119;
            else if (bits & kPeekRight) m = posture == 1 ? 129 : 118;
            else m = 15;
        } else if (sensor) {
            m = posture == 2 ? 23 : 17;
        } else if (pda) {
            m = posture == 2 ? 24 : 18;
        }
    }

    // The play step, with the weapon pull-up check.
    // The scene node's own test is the node's business; a soldier with a
    // node in the scene is checked.
    if (pullUpTimer > 0.75f && h.GetSceneNode()) {
        pullUpTimer = 0.0f;
        h.CheckObstruction();
        pullUpKind = h.currentState.flagD ? 3 : 0;
    }
    pullUpTimer += dt;
    // Only long guns are pulled up, and firing, zooming or lying prone suspends it even while the
    // obstruction lasts.
    if (pullUpKind != 0 && !h.Firing() && (rifle || sniper || bolt) && !h.zoomed && posture != 2) {
        PullUp(t);
        return;
    }
    pullUpPlaying = 0;
    PlayArms(*this, m, 1, 1, Blend(*this, blend), 0.0f, keep);
}

namespace {

// swap is the frame, at 60 a second, after which the reload counts as done even though the motion
// goes on.
struct ReloadChoice {
    int32_t motion;
    int32_t swap;
};

// Prone is tested before crouched, and altMotionSet matters only when standing. A standing type 1
// gets motion 243 with swap at frame 100, a prone one 242 at frame 50.
ReloadChoice ChooseReload(const HumanMotion& m, int32_t type)
{
    const bool prone = m.posture == 2, crouched = m.posture == 1;
    switch (type) {
    case 0: case 7:
        return {prone ? 240 : crouched ? 262 : m.altMotionSet ? 247 : 234, 30};
    case 1: case 5: case 6:
        if (prone) return {242, 50};
        if (crouched) return {261, 50};
        if (m.altMotionSet) return m.owner && m.owner->streamValueA == 3 ? ReloadChoice{249, 75} : ReloadChoice{258, 80};
        return {243, 100};
    case 2: case 3:
        return prone ? ReloadChoice{244, 40} : crouched ? ReloadChoice{261, 50} : ReloadChoice{243, 80};
    case 4:
        return prone ? ReloadChoice{251, 150} : crouched ? ReloadChoice{263, 100} : ReloadChoice{250, 130};
    default:
        return {235, 30};
    }
}

} // namespace

// Called once per frame while reloading: the first call starts the motion and sets the clock,
// later ones only advance it. The choice is made anew each time, so the swap frame follows the
// present posture.
void HumanMotion::Reload(int32_t weaponType)
{
    SimHuman& h = *owner;
    const ReloadChoice c = ChooseReload(*this, weaponType);
    h.reloadRequest = 0;
    const float blend = Blend(*this, 20.0f);
    if (!reloadActive) {
        int32_t frames;
        const HvMotion* own = FindMotion(c.motion);
        // Prone or standing still, the whole body plays the reload. On the move only the arms do,
        // which leaves the legs to the walking motion.
        if (posture == 2 || !Moving(h)) {
            PlayBody(*this, c.motion, 0, 1, blend);
            fullBodyBusy = 1;
            reloadOnArms = 0;
            const HvMotion* now = Mgr().GetActiveMotion(EmptyChannel());
            // The frame count is trusted only when the motion asked for is the one playing;
            // otherwise the 0 leads to the fallback below.
            frames = now == own ? Frames(now) : 0;
        } else {
            PlayArms(*this, c.motion, 0, 1, blend);
            reloadOnArms = 1;
            const HvString* r = BoneChannel(*this, kRBicep);
            const HvMotion* now = r ? Mgr().GetActiveMotion(*r) : nullptr;
            frames = own && now == own ? Frames(now) : 0;
        }
        // A reload motion the set lacks (or that did not start) is timed by
        // its swap frame: the weapon is still reloaded, never a null record
        // timed.
        if (frames <= 0) frames = c.swap;
        reloadActive = 1;
        magazineSwapped = 0;
        reloadFrames = frames;
        reloadTime = 0.0f;
        reloadDuration = float(reloadFrames) / 60.0f;
        if (ShowsViews(h)) ShowView(*this, 1, 0.0f);
        else HideView(*this);
    }
    // The swap is tested before the end because both can fall on one frame: with the fallback
    // length the two times are equal, and testing the end first would return without
    // CompleteReload. A swap at frame 50 comes after 0.83 seconds, and magazineSwapped keeps it to
    // one call.
    if (!magazineSwapped && reloadTime > float(c.swap) / 60.0f) {
        magazineSwapped = 1;
        h.CompleteReload();
    }
    if (reloadTime > reloadDuration) {
        reloadActive = 0;
        magazineSwapped = 0;
        reloadOnArms = 0;
        HideView(*this);
        return;
    }
    reloadTime += FrameTime();
    // The view runs 0.15 ahead of the clock: halfway through it shows 0.65, and near the end the
    // value passes 1.
    if (ShowsViews(h)) ShowView(*this, 1, reloadTime / reloadDuration + 0.15f);
    else HideView(*this);
}

// Works in two phases over many frames: the old item is put away, then the new one is drawn. Just
// one of switchHolstering and switchDrawing is set while it runs, and it says which clock
// advances.
void HumanMotion::SwitchItem()
{
    SimHuman& h = *owner;
    uint8_t* req = h.switchRequest;
    // A request for slot 1 with nothing in it is dropped, which also ends a switch under way.
    if (req[1] && !ItemInSlot(h, 1)) {
        req[1] = 0;
        switchActive = 0;
        switchDrawing = 0;
        return;
    }
    const float blend = Blend(*this, 15.0f);
    // On the starting call these are still the durations of the switch before, but that call
    // returns before total is used.
    const float total = drawDuration + holsterDuration;
    if (!switchActive) {
        uint8_t slot = 0;
        // With several requests set, the lowest slot wins.
        for (uint8_t i = 0; i < 4; ++i)
            if (req[i]) {
                slot = i;
                break;
            }
        int32_t holster = 335;
        // holster goes in as 335 and is read back after the call, so holsterMotion must be stored
        // afterwards.
        holsterFrames = SelectHolsterMotion(holster);
        holsterMotion = holster;
        drawFrames = SelectDrawMotion(slot);
        if (posture == 2 && drawMotion == 341) {
            req[1] = 0;
            req[0] = 0;
            return;
        }
        drawTime = holsterTime = 0.0f;
        drawDuration = float(drawFrames) / 60.0f;
        holsterDuration = float(holsterFrames) / 60.0f;
        PlayArms(*this, holster, 1, 1, blend);
        switchActive = 1;
        switchHolstering = 1;
        switchSlot = slot;
        if (ShowsViews(h)) ShowView(*this, 8, 0.0f);
        else HideView(*this);
        return;
    }
    // The phases overlap their motions: the item changes at 80 percent of the holster time and the
    // switch ends halfway through the draw. With 1.0 and 1.5 seconds that is 0.8 seconds, then
    // 0.75 more.
    if (switchHolstering && holsterTime > 0.8f * holsterDuration) {
        switchHolstering = 0;
        switchDrawing = 1;
        PlayArms(*this, drawMotion, 0, 1, blend);
        drawTime = 0.0f;
        h.SelectItem(switchSlot);
    } else if (switchDrawing && drawTime > 0.5f * drawDuration) {
        switchActive = 0;
        switchDrawing = 0;
        // Requests that came in during the switch are cleared too, so they do not start another.
        req[0] = req[1] = req[2] = req[3] = 0;
        HideView(*this);
        return;
    }
    const float dt = FrameTime();
    if (switchHolstering) {
        holsterTime += dt;
        drawTime = 0.0f;
    } else if (switchDrawing) {
        drawTime += dt;
        holsterTime = 0.0f;
    }
    if (ShowsViews(h) && total > 0.0f) {
        // Both phases share one scale. With 1.0 second to holster and 1.5 to draw, half a second
        // of holstering shows 0.2 and half a second of drawing shows 0.6.
        const float p = switchHolstering ? holsterTime / total : (drawTime + holsterDuration) / total;
        ShowView(*this, 8, p);
    } else if (!ShowsViews(h)) {
        HideView(*this);
    }
}

// Goes from raising to holding by looking at the motion on the left arm, as Update last read it
// back. Letting the button go is tested before either, so it can break off a raise halfway.
void HumanMotion::UseBinoculars()
{
    SimHuman& h = *owner;
    const float blend = Blend(*this, 10.0f);
    const bool prone = posture == 2;
    const HvString* neck = BoneChannel(*this, kNeck);
    if (!binocularsUp) {
        binocularsUp = 1;
        const int32_t m = prone ? 375 : 369;
        PlayArms(*this, m, 0, 1, blend);
        PlayOn(*this, neck, m, 0, 1, blend);
    } else if ((PrevActionBits(h) & kUseItem) && !(ActionBits(h) & kUseItem)) {
        binocularsUp = 0;
        PlayArms(*this, prone ? 376 : 370, 0, 1, blend);
    } else if (IsBinocularsRaiseMotion(leftArmMotion)) {
        const HvString* arm = BoneChannel(*this, kLBicep);
        const float t = arm ? Mgr().GetActiveFrame(*arm) : 0.0f;
        // The hold motion starts in the last 15 frames of the raise, leaving it room to blend in
        // before the raise runs out.
        if (t > float(Frames(leftArmMotion) - 15)) {
            const int32_t m = prone ? 377 : 16;
            PlayArms(*this, m, 0, 1, blend);
            PlayOn(*this, neck, m, 0, 1, blend);
        }
    } else if (IsBinocularsHoldMotion(leftArmMotion)) {
        const HvString& name = leftArmMotion->GetName();
        for (int32_t bone : {int32_t(kLBicep), int32_t(kRBicep), int32_t(kNeck)})
            if (const HvString* c = BoneChannel(*this, bone)) Mgr().BlendMotion(name, 0, 0, blend, *c, 0.0f, 0, 0.0f);
    }
}

// ---------------------------------------------------------------- item uses

namespace {

// The height above the hands from which the floor under a device is found.
constexpr float kDeviceProbeHeight = 1.75f;

struct UseChoice {
    int32_t motion;
    float duration;
};

// At 60 frames a second the durations come to 105 frames standing, 55 prone and 65 for any other
// posture.
UseChoice UseMotion(int32_t posture)
{
    if (posture == 0) return {371, 1.75f};
    if (posture == 2) return {22, 11.0f / 12.0f};
    return {373, 13.0f / 12.0f};
}

// The device's place and rotation from the hands and the floor under them;
// false when no level or floor lies there.
bool PlaceDevice(SimHuman& h, HvVector3& position, HvQuaternion& rotation)
{
    HvVector3 r, l;
    h.GetBoneWorldPosition(r, kRHand);
    h.GetBoneWorldPosition(l, kLHand);
    HvVector3 search = (r + l) * 0.5f;
    // The search starts above the hands, so a floor they touch or dip into still lies below the
    // point.
    search.z += kDeviceProbeHeight;
    HvSimScene* scene = HvSimScene::Get();
    HvSimLevel* level = scene ? scene->FindLevelAtPoint(search) : nullptr;
    if (!level) return false;
    float height = 0.0f;
    const HvFloorTriangle* floor = nullptr;
    if (!level->GetFloorHeightAt(search, height, floor)) return false;
    position = search;
    // The device sits 0.2 above the floor height found, while x and y stay midway between the
    // hands.
    position.z = height + 0.2f;
    // Without a plane for the floor the device stands upright, as on level ground.
    HvVector3 normal(0.0f, 0.0f, 1.0f);
    if (floor && floor->polygon && floor->polygon->plane)
        normal = HvVector3(floor->polygon->plane->a, floor->polygon->plane->b, floor->polygon->plane->c);
    const HvQuaternion tilt = HvQuaternionFromTwoVectors(HvVector3(0.0f, 0.0f, 1.0f), normal);
    // turn brings the device's x axis to the soldier's facing, and tilt lays its upright axis
    // along the floor's normal.
    const HvQuaternion turn = HvQuaternionFromTwoVectors(HvVector3(1.0f, 0.0f, 0.0f), h.currentState.facing);
    rotation = tilt * turn;
    return true;
}

// The parameters go in a fixed order of object id, slot, position and rotation as x, y, z, w,
// which the receiver has to read the same way. The message is released here whether or not a
// manager was there to post it.
void PostPlaced(SimHuman& h, const HvVector3& position, const HvQuaternion& rotation)
{
    HvGameMessage* msg = HvGameMessage::Create(442);
    if (!msg) return;
    msg->SetRecipientsRelation2(1);
    msg->AddParam(HvLong::Create(h.GetObjectId()));
    msg->AddParam(HvChar::Create(int8_t(SelectedSlot(h))));
    msg->AddParam(HvFloat3::Create(position));
    HvFloat4* q = HvFloat4::Create();
    q->value[0] = rotation.x;
    q->value[1] = rotation.y;
    q->value[2] = rotation.z;
    q->value[3] = rotation.w;
    msg->AddParam(q);
    if (HvGameMessageMgr* mgr = HvGameMessageMgr::Existing()) mgr->Post(msg, false);
    msg->Release();
}

// Places the device and uses up one unit; nothing placed without a floor.
void Place(SimHuman& h, InventoryItem* item)
{
    HvVector3 position;
    HvQuaternion rotation;
    // Returning here leaves the count as it was, so a failed placing costs no unit.
    if (!PlaceDevice(h, position, rotation)) return;
    // Only the owner's side posts the message, but the count goes down either way.
    if (h.IsLocallyOwned()) PostPlaced(h, position, rotation);
    if (int32_t* count = ItemCount(item)) *count -= HumanMotion::constants.deviceUseCount;
}

} // namespace

// Returns false when there is nothing to use: an empty hand or a count of 0. An item without a
// count passes. Otherwise it starts or advances the use and returns true.
bool HumanMotion::UseItemA()
{
    SimHuman& h = *owner;
    const float blend = Blend(*this, 15.0f);
    InventoryItem* item = ItemInHand(h);
    int32_t* count = ItemCount(item);
    if (!item || (count && *count == 0)) return false;
    // The button must have been up on the previous frame, so holding it down after a placing does
    // not begin a second one.
    if (!itemUseAActive && !(PrevActionBits(h) & kUseItem)) {
        itemUseAActive = 1;
        itemUseATime = 0.0f;
        itemUseAPending = 1;
        itemUseAPlaced = 0;
        const UseChoice c = UseMotion(posture);
        itemUseADuration = c.duration;
        PlayBody(*this, c.motion, 0, 1, blend);
        if (ShowsViews(h)) ShowView(*this, ItemClass(item) == 1 ? 7 : 3, 0.0f);
        else HideView(*this);
    } else if (itemUseATime > itemUseADuration && itemUseAPending && !itemUseAPlaced) {
        itemUseAActive = 0;
        itemUseAPending = 0;
        itemUseAPlaced = 1;
        Place(h, item);
        HideView(*this);
    }
    itemUseATime += FrameTime();
    if (ShowsViews(h)) ShowView(*this, ItemClass(item) == 1 ? 7 : 3, itemUseATime / itemUseADuration + 0.15f);
    else HideView(*this);
    return true;
}

// Works like UseItemA but does not look at the button: itemUseBPlaced alone prevents a new start
// once the device is down.
void HumanMotion::UseItemB()
{
    SimHuman& h = *owner;
    const float blend = Blend(*this, 15.0f);
    InventoryItem* item = ItemInHand(h);
    int32_t* count = ItemCount(item);
    if (!item || (count && *count == 0)) return;
    if (!itemUseBActive && !itemUseBPlaced) {
        itemUseBActive = 1;
        itemUseBTime = 0.0f;
        itemUseBPlaced = 0;
        const UseChoice c = UseMotion(posture);
        itemUseBDuration = c.duration;
        PlayBody(*this, c.motion, 0, 1, blend);
        if (ShowsViews(h)) ShowView(*this, 6, 0.0f);
        else HideView(*this);
    } else if (itemUseBTime > itemUseBDuration && !itemUseBPlaced) {
        itemUseBActive = 0;
        itemUseBPlaced = 1;
        Place(h, item);
    }
    itemUseBTime += FrameTime();
    if (ShowsViews(h)) ShowView(*this, 6, itemUseBTime / itemUseBDuration + 0.15f);
    else HideView(*this);
}

// Breaking off before the time is up places nothing and uses up no unit. itemUseBPlaced is left
// alone; while it is 0, the next UseItemB starts over with a fresh motion and duration.
void HumanMotion::CloseItemView()
{
    HideView(*this);
    itemUseBRequested = 0;
    itemUseBActive = 0;
    itemUseBTime = 0.0f;
    itemUseBDuration = 0.0f;
}
