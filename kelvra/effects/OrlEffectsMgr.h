// OrlEffectsMgr: the game's effects manager (manager id 34, "Effects"), the one
// owner of everything visual the game adds on top of the world: the effect
// library (EffectManager) it embeds, muzzle flashes, the screen overlays' state
// and the effect hosts. Created by the game manager, initialised by the UI
// manager and updated as its child; while it lives it is published to the
// display (IOrlEffectsMgr) and installed as the soldiers' and vehicles'
// effects (IHumanEffects, IVehicleEffects); Shutdown and the destructor take
// all three back.
//
// The frame (the display's calls): UpdateEffects (the library with the game
// time in milliseconds, muzzle flashes, the night-vision noise step), then the
// draw passes.
//
// PrepareMission runs once a mission (message 376); a full Reset (shutdown,
// message 38 from state category 3 to 6 or 7) undoes it. A partial Reset (the
// runnable broadcast) keeps the host-id counter, the pools and the effects
// flagged persistent.
//
// Saved part (inside a saved game, seventh), little-endian 32-bit words:
//   version (kSaveVersion), host-id counter, weather kind (-1 none, 0 rain,
//   1 snow) and the weather's own form, the library's form (eleven
//   families), cracked-glass count and forms, the rooms' holes (version 2:
//   the scene's room count, then each room's content node as
//   WriteModelHoles writes a tree), debris count, the noise time (float).
// Version 1, without the rooms' holes, still loads; a room count other than
// the scene's fails the load.
// The version word is new with this form: a saved game of the older,
// empty form does not load its effects part. A form this program cannot read
// (another version, a damaged weather, cracked glass or debris of a class
// this program does not make, debris beyond the pool, elements the library refuses) fails the load
// with a log line and the stream's failbit; nothing half-read is kept.
//
// The effect messages (OrlEffectMessages.cpp) are checked before they are
// read; the bullet holes live in the ring (OrlBulletHoles).
//
// Game message 402 (kind, descriptor index, direction): when there is a render
// scene holding a mission sky, the sky strikes lightning (HvSky::Strike);
// otherwise, or with parameters missing, nothing happens.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "display/IOrlEffectsMgr.h"
#include "effects/EffectManager.h"
#include "effects/HvEffectsMgr.h"
#include "effects/OrlBulletHoles.h"
#include "effects/OrlMuzzleFlashes.h"
#include "effects/OrlScreenOverlays.h"

class HvGameMessage;
class HvGeometryNode;
struct HvNamedLocator;
class HvProjectedLightElement;
class HvRoom;
class HvNode;
class HvSceneNode;
class HvWeatherEffect;
class IOrlSimController;
class BrassProjectile;
class DebrisProjectile;
class CrackedGlass;
class HvLight;
class OrlDynamicFoliage;
struct HvColor;

// What the game's options give the effects (filled from OrlOptions at start
// and on change).
struct OrlEffectsSettings {
    int32_t particleDetail = 1;
    int32_t bulletHoleMax = 200;
    int32_t shadowDetails = 1;
};

class OrlEffectsMgr : public IOrlEffectsMgr, public HvEffectsMgr {
public:
    static constexpr uint16_t kTypeId = 34;
    static constexpr uint16_t kMsgPrepareEffects = 376;
    static constexpr uint16_t kMsgSkyEvent = 402;
    static constexpr uint32_t kSaveVersion = 2;
    // The world's base-texture layer mode by day and under night vision.
    static constexpr uint32_t kDayBaseMode = 4;
    static constexpr uint32_t kNightBaseMode = 7;
    static constexpr int32_t kDebrisPool = 50;
    static constexpr int32_t kBrassPool = 30;

    // The single instance, made on the first call.
    static OrlEffectsMgr* GetInstance();
    // The instance, or null.
    static OrlEffectsMgr* Existing() { return s_instance; }
    // Same as GetInstance.
    static OrlEffectsMgr* Create() { return GetInstance(); }

    ~OrlEffectsMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Effects"; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    // The base's, then the library (types registered, shared resources), the
    // shared forces; the base's result.
    int32_t Initialize() override;
    // The runnable broadcast: a partial reset.
    void Reset(bool keep) override { Reset(keep, false); }
    void Shutdown() override;
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void OnStateChanging(HvGameMessage* message) override;

    void Reset(bool keep, bool full);
    void PrepareMission();
    bool IsMissionPrepared() const { return missionPrepared_ != 0; }

    // ---- IOrlEffectsMgr ----
    bool IsSceneSetUp() const override { return sceneSetUp_ != 0; }
    // The current scene's effects, on the first frame of a map: the dynamic
    // foliage of an outdoor room's "foliagesetup(...)" helper, the effects
    // the rooms' own helper points name (kept on partial resets, not saved),
    // then the particle detail applied.
    void SetUpSceneEffects() override;
    void UpdateEffects(HvCamera* camera) override;
    void BeginNightVisionView() override;
    void DrawEffects(HvCamera* camera) override;
    void DrawLateEffects(HvCamera* camera) override;
    void DrawWeather(HvCamera* camera) override;
    void EndNightVisionView() override;
    // The night-vision or binocular mask, then the white-out (the viewed
    // soldier's, from the simulation; SetWhiteOut for a program without one).
    void DrawScreenOverlays(HvCamera* view) override;
    void SetBinocularView(bool on) { binocular_ = on ? 1 : 0; }
    void SetWhiteOut(float level) { whiteOut_ = level; }
    void SetViewCamera(HvCamera* camera) override { viewCamera_ = camera; }
    // Nothing of its own: the lit effects' device buffers (projected lights,
    // spot lights) go back through the render device's release hooks, which
    // the display runs just before.
    void ReleaseRenderObjects() override {}
    // The weather's device buffers.
    void ReleaseDeviceResources() override;
    void RestoreDeviceResources() override;

    // The frame's work at a given game time and frame time (seconds).
    void UpdateEffectsAt(float gameTime, float frameTime, HvCamera* camera);

    // ---- hosts ----
    // Ids for the node and its group children that have none.
    void AssignHostIds(HvTransformNode* node);
    void RegisterHosts(HvTransformNode* node);
    void UnregisterHosts(HvTransformNode* node);
    uint32_t HostIdCounter() const { return hostCounter_; }
    // Releases the effect elements attached to the node and its group
    // children. An element of a kind the release does not list is detached
    // all the same, so the loop ends.
    void StopNodeEffects(HvTransformNode* node);

    // ---- texture-animated effects ----
    // A shot's tracer: projectile-effect type 0 from start to end, the width
    // as its scale, at speed units a second. Null when none is made.
    HvEffectElement* AddTracer(const HvVector3& start, const HvVector3& end, float width, const float colour[4],
                               float speed);

    // ---- queued shadows ----
    // A soldier's blob shadow for this frame: a (the floor point's offset
    // from the node), b (the floor normal), c and d (the feet's offsets).
    // DrawEffects draws the queue once and empties it. A request whose node
    // is destroyed before the draw is dropped (the manager watches the
    // node's attachments), a hidden node's request alone is skipped, and
    // without the shadow mesh (before PrepareMission, after a full Reset)
    // nothing is drawn.
    // The object's position is its scene node's (the simulation's place for
    // it), or without one its node's world position.
    struct HumanShadowRequest {
        HvNode* node = nullptr;           // watched
        HvSceneNode* object = nullptr;    // may be null
        HvVector3 a, b, c, d;
        HvVector3 Position() const;
    };
    void QueueHumanShadow(HvNode* node, const HvVector3& a, const HvVector3& b, const HvVector3& c,
                          const HvVector3& d, HvSceneNode* object = nullptr);
    void DrawHumanShadows(HvCamera* camera);
    int32_t QueuedHumanShadows() const { return humanShadows_.Count(); }
    const HumanShadowRequest& QueuedHumanShadow(int32_t i) const { return humanShadows_[i]; }
    // Shadows the last draw drew (a diagnostic for tests and statistics).
    int32_t HumanShadowsDrawn() const { return shadowsDrawn_; }
    HvGeometryNode* ShadowMesh() const { return shadowMesh_; }
    // The blob's eight drawn corners (and four more on the light direction)
    // in the mesh's frame, from the feet's offsets from the floor point: the
    // front half reaches 0.35 past the first foot and leans 0.2 along the
    // light, the back half 0.35 past the second and 0.1 against it, 0.35 to
    // each side of the feet's axis.
    static void ShadowCorners(const HvVector3& c, const HvVector3& d, const HvVector3& light, HvVector3 (&out)[12]);
    // The light the blobs lean away from (down and a little aside).
    static constexpr float kShadowLight[3] = {0.3f, 0.2f, -1.0f};
    static constexpr float kShadowLift = 0.02f;

    // A vehicle's shadow for this frame: the queued-light template (the
    // vehicle-shadow type, a stamp off the live list that is neither updated
    // by the library nor saved) is placed at the position and thrown along
    // the vehicle's down axis, length x width, onto the triangles of the
    // room (and the rooms behind its portals). The request carries values
    // only; the room is the map's, which outlives every frame. Without the
    // template (before PrepareMission, after a full Reset) nothing is drawn.
    struct VehicleShadowRequest {
        HvVector3 position;
        HvQuaternion orientation; // (0, 0, 0, 1)
        float length = 0.0f, width = 0.0f;
        uint32_t host = 0xFFFFFFFFu;
        HvRoom* room = nullptr;
    };
    // The template's reach down the vehicle's axis and its near distance.
    static constexpr float kVehicleShadowReach = 4.0f;
    static constexpr float kVehicleShadowNear = 0.1f;
    void QueueVehicleShadow(const HvVector3& position, const HvQuaternion& orientation, float length, float width,
                            uint32_t host, HvRoom* room);
    void DrawVehicleShadows(HvCamera* camera);
    int32_t QueuedVehicleShadows() const { return vehicleShadows_.Count(); }
    int32_t VehicleShadowsDrawn() const { return vehicleShadowsDrawn_; }
    HvProjectedLightElement* QueuedLightTemplate() const { return queuedLight_; }

    // ---- effects named by type (helper points, the soldiers' and vehicles'
    // lights) ----
    // The library family and kind an effect type (0 to 99) creates, as the
    // models' helper points map them: particle effects (family 1), billboards
    // (2), the spot light (7, kind 3), decals (0) and halos (10); family -1
    // for the types that create nothing (debris, casings, shock waves, any
    // value outside 0 to 99).
    struct EffectFamilyKind {
        int32_t family = -1;
        int32_t kind = 0;
    };
    static EffectFamilyKind FamilyOfEffectType(int32_t type);
    // The index of the type name (exact, case-sensitive), -1 for none.
    static int32_t FindEffectType(const char* name);
    // A soldier's light: the named type attached to node, pointing along
    // direction, with the eight values in the family's order (particle
    // effects: scale, delay, sustain, fade-in, fade-out in milliseconds,
    // value A, value B, flag; the spot light: width, height, near, far,
    // delay; halos: size, largest size, delay). Types of the other families
    // are no lights: none is made. The handle stays good until ReleaseLight
    // or a reset that releases the element; a handle the manager no longer
    // holds is ignored by SwitchLight and ReleaseLight.
    HvEffectElement* CreateNamedLight(HvTransformNode* node, const char* type, const HvVector3& direction,
                                      const float (&values)[8]);
    // Off hides the light (the particle system's node, the projector, the
    // halo); on shows it again.
    void SwitchLight(HvEffectElement* light, bool on);
    void ReleaseLight(HvEffectElement* light);
    bool HoldsLight(const HvEffectElement* light) const;
    // A vehicle gun's flash light: light type 0 at point in the room, thrown
    // straight down (the call names no direction), width, height, near and
    // far from the values, ending after the time in seconds.
    HvEffectElement* CreateFlashLight(const HvVector3& point, HvRoom* room, const float (&values)[4], float seconds);

    // ---- effects named by helper points ----
    // The texts of a helper's parameters: the k-th between the next "(" after
    // the previous "(" and the next ")" after the previous ")", until a pair
    // is missing (at most kMost).
    struct HelperParameters {
        static constexpr int32_t kMost = 8;
        std::string text[kMost];
        int32_t count = 0;
    };
    static HelperParameters ParseHelperParameters(const char* name);
    static float ParameterValue(const std::string& text);
    // The effect of the type at the helper, with the helper's parameters and
    // their defaults (seconds in the name, milliseconds to the elements):
    // particle effects (duration 1000, fade-in, fade-out, delay, scale, flag,
    // values A and B) and billboards (delay, scale; explosions × 1, 2, 4 by
    // size) on the helper's geometry node; the spot light (width 1, height 1,
    // near 0.1, far 100, the portal flag, delay; aimed 10 units along the
    // helper's z axis) and halos (size 1, largest 10, red, green, blue and
    // alpha 0 to 255, the directional flag, delay) on the node above it;
    // decals (width 1, height 1, near 0.1, far 10, delay) along its x axis.
    // The spot light and halos are endless.
    // A flag is set only by the text "1". keep and save become the
    // element's persistent and saved flags. Null when none is made (a type
    // of no family, a billboard kind the library lacks). above, when given,
    // is the node above the helper's geometry (else the geometry's parent).
    HvEffectElement* CreateModelHelperEffect(int32_t type, const HvNamedLocator& helper, HvRoom* room, bool keep,
                                             bool save, HvTransformNode* above = nullptr);
    // The effects that the helpers under node name after the tag ("[hl]"
    // the headlights' spot light and halo, "[eb]", "[d0]"): for each type in
    // the table's order, every helper whose name begins with tag + the
    // type's name (in any case). They are neither kept on a partial reset
    // nor saved: the vehicle starts them on its first run, after a load too.
    // Answers how many were made.
    int32_t StartNodeEffects(HvNode* node, const char* tag, HvRoom* room);
    // A one-off effect of the type (0 to 99) at the world point, turned from
    // (0, 0, 1) onto the direction: a particle effect at its natural length
    // or a billboard, at the scale (billboard sizes by type on top). Types of
    // the other families (spot lights and halos would never end, decals need
    // a surface) and values that are not finite make nothing.
    HvEffectElement* StartTypedEffect(int32_t type, const HvVector3& point, const HvVector3& direction,
                                      HvRoom* room, float scale);
    // A prop's model joins the effects: its nodes become effect hosts and,
    // when it is shown, the helpers its parts name start (those it had
    // running are stopped first, so registering again never doubles them);
    // a hidden (destroyed) model keeps what it carries, its wreck's look.
    // Releasing it stops them and forgets the hosts. Answers the effects made.
    // A registered model also takes the scorches of the explosions drawn
    // near it (message 391, ScorchRegisteredModels) until it is released or
    // the manager fully reset.
    int32_t RegisterModel(HvNode* model, HvRoom* room);
    void ReleaseModel(HvNode* model);
    // Every registered model scorched by an explosion of the kind at the
    // world point (ScorchModel); answers the geometries scorched.
    int32_t ScorchRegisteredModels(const HvVector3& point, int32_t kind);
    // Stops the effects on the model's groups and on their geometries, where
    // its helpers' particle effects and billboards hang.
    void StopModelEffects(HvNode* model);

    // ---- muzzle flashes ----
    void CreateMuzzleFlash(HvNode* owner, float intensity, float period, uint32_t cycleLimit,
                           const HvVector3& position, const HvQuaternion& orientation);
    void RemoveMuzzleFlash(HvNode* owner, bool deferred);
    OrlMuzzleFlashes& MuzzleFlashes() { return flashes_; }

    // ---- wind (the library's state) ----
    void SetFixedWind(bool on) { library_.SetFixedWind(on); }
    bool IsFixedWind() const { return library_.IsFixedWind(); }
    void SetWindStrength(float s) { library_.SetWindStrength(s); }
    float GetWindStrength() const { return library_.GetWindStrength(); }
    void SetWindDirection(float x, float y, float z) { library_.SetWindDirection(HvVector3(x, y, z)); }
    void GetWindDirection(HvVector3& out) const { out = library_.GetWindDirection(); }
    // The sound manager's weather: whether the mission has wind zones, and
    // the intensity it computes each frame while a mission is played.
    void SetWindZones(bool present) { windZones_ = present ? 1 : 0; }
    bool HasWindZones() const { return windZones_ != 0; }
    void SetWeatherIntensity(float intensity) { weatherIntensity_ = intensity; }
    float GetWeatherIntensity() const { return weatherIntensity_; }

    // ---- overlays' state ----
    bool IsNightVisionOn() const { return nightVisionOn_ != 0; }
    float NoiseTime() const { return overlays_.noiseTime; }
    // The noise texture's offset, kept in [0, 1) on each axis.
    const OrlScreenOverlays& Overlays() const { return overlays_; }

    // ---- settings ----
    void ApplySettings(const OrlEffectsSettings& settings) { settings_ = settings; }
    const OrlEffectsSettings& Settings() const { return settings_; }

    EffectManager& Library() { return library_; }
    void HandleSkyEvent(HvGameMessage* message);
    void HandlePrepareEffects(HvGameMessage*) { PrepareMission(); }

    // ---- effect messages (OrlEffectMessages.cpp) ----
    // The eighteen ids the manager takes, in registration order.
    static const uint16_t kEffectMessageIds[18];
    // Every message is checked before it is read (see OrlEffectMessages.cpp);
    // one that fails makes nothing. Counted for tests and diagnostics.
    uint32_t RefusedMessages() const { return refusedMessages_; }
    void HandleEffectMessage(HvGameMessage* message);
    // A hole at point and normal (the node's space) of surface s, through the
    // ring with the options' "BulletHoleMax".
    void PlaceBulletHole(const HvVector3& point, const HvVector3& normal, uint32_t surface, HvNode* node);
    OrlBulletHoles& BulletHoles() { return holes_; }

    // ---- holes and scorches on object models (OrlModelHoles.cpp) ----
    // A model tree's form: the hole count H and H records (surface from the
    // ring slot holding the hole, 0 for a hole no slot holds; the point 0.02
    // behind the quad, the normal), the dynamic flag and the first geometry
    // child's dynamic parts, the node's saved word when its flag34 is clear,
    // then each group child the same way. Holes are the tree's own
    // "bullethole" children (a deeper one is written with its group). The
    // read places the holes through the ring (its cursor moves) and fails on
    // a short stream, more than kMostModelHoles holes or kMostDynamicParts
    // parts, a part that does not read or whose positions its geometry lacks,
    // or a dynamic block with no geometry child to take it.
    static constexpr uint32_t kMostModelHoles = 4096;
    static constexpr uint32_t kMostDynamicParts = 256;
    void WriteModelHoles(std::ostream& out, HvNode* tree) const;
    bool ReadModelHoles(std::istream& in, HvNode* tree);
    // The geometry's dynamic parts (flag34 set): a count, then each in its
    // own form; read ones are added after the geometry's own parts.
    static void WriteDynamicParts(std::ostream& out, const HvGeometryNode* geometry);
    static bool ReadDynamicParts(std::istream& in, HvGeometryNode* geometry);
    // Takes the tree's holes off (each quad's reference given back) and
    // destroys its first geometry child's dynamic parts, in every group.
    void ClearModelHoles(HvNode* tree);
    // The holes of every room of the current scene (the saved part's block).
    void WriteRoomHoles(std::ostream& out) const;
    bool ReadRoomHoles(std::istream& in);
    // The bullet holes the last read of the rooms' holes met and placed.
    int32_t holesRead_ = 0, holesPlaced_ = 0;
    void ClearRoomHoles();
    // An explosion of kind 1 or 4 (radius 3) or 2 (radius 4) at the world
    // point scorches each geometry of the tree its sphere meets (not the
    // holes): a scorch decal laid on the node as a dynamic part. Answers how
    // many geometries a scorch was asked for.
    int32_t ScorchModel(HvNode* tree, const HvVector3& point, int32_t kind);
    void SetParticleDetail(int32_t level);
    // Replaces the weather (0 none and the rain sound off, 1 rain, 2 snow and
    // the rain sound off, other kinds none). Rain and snow draw from the
    // library's generator.
    void SetWeather(int32_t kind);
    // The weather's level 0, 1 or 2 (and the rain sound's, level + 1, for rain).
    void SetWeatherLevel(int32_t level);
    // The weather object's kind (0 rain, 1 snow), -1 for none.
    int32_t WeatherKind() const;
    HvWeatherEffect* Weather() const { return weather_; }
    // The spent cases (30 from PrepareMission; none after a full Reset).
    int32_t BrassCount() const { return int32_t(brass_.size()); }
    BrassProjectile* Brass(int32_t i) const { return brass_[size_t(i)].get(); }
    // The first case not flying, or null.
    BrassProjectile* FindFreeBrass() const;
    // Message 386's case from the object: a soldier's firearm or a gun, seen
    // by the impact camera; none with particle detail 0.
    void EjectCasing(IOrlSimController* object, int32_t slot);
    // The debris pieces (50 from PrepareMission; none after a full Reset).
    int32_t DebrisCount() const { return int32_t(debris_.size()); }
    DebrisProjectile* Debris(int32_t i) const { return debris_[size_t(i)].get(); }
    DebrisProjectile* FindFreeDebris() const;

    // A soldier's head effect: particle effect kind 49 at the position along
    // the direction, at scale 1.
    HvEffectElement* CreateParticleKind49(const HvVector3& position, const HvVector3& direction);

    // ---- effect-instance services (OrlEffectInstances.cpp): small steers
    // of effects already made. None keeps state; a null or non-finite
    // argument, a node without a particle system or controllers, changes
    // nothing and leaves the outputs as they were.
    // The first particle system under the node: its pair of values (carried
    // for the caller: the vehicles keep their dust levels there) and its
    // three colours.
    static void GetParticleSystemPair(HvNode* node, float& first, float& second);
    static void SetParticleSystemPair(HvNode* node, float first, float second);
    static void SetParticleColour(HvNode* node, const float (&colour)[4]);
    // Not yet placed: p becomes the start and current point. Placed: p is
    // in the owner's frame (the world without an owner) and the element and
    // its node move to its world point. Only the kinds at one point move
    // (billboard, particle effect, halo); the kinds drawn between two ends
    // or through a projector keep theirs.
    static void SetEffectPosition(HvEffectElement* effect, const HvVector3& p);
    static void SetEffectFlag(HvEffectElement* effect, uint8_t flag);
    // The node's first controller a spot light and a second one after it:
    // a = half its width (the cone's half spread), b = its far distance.
    static bool GetLightValues(const HvTransformNode* node, float& a, float& b);
    // The kind's timing field, in milliseconds (kinds 3, 4, 6, 7, 8 and 10
    // to 14); kinds 5 and 9 and others keep theirs.
    static void SetEffectDuration(HvEffectElement* effect, float seconds);
    // Every controller of the node, in order, is told the argument.
    static void NotifyControllers(HvTransformNode* node, int32_t argument);

    // ---- light selection ----
    // The strongest lights of the room for a moving object's node (at most
    // seven; the node's light list is replaced), its room's ambient light (or
    // the overlay light in its place when asked), the scene light when no
    // light reached it; the brightness 0 to 1 at the point. A sun is tested
    // along its reversed direction with the mask when asked (sunBlocked is
    // written), else sunBlocked is kept; a blocked sun is no candidate. The
    // node may be a group or a model (the menu soldier's body parts), or null
    // (only the brightness is wanted).
    float SelectLights(HvTransformNode* node, HvRoom* room, const HvVector3& point, int32_t wanted,
                       uint8_t& sunBlocked, uint32_t rayMask, bool testSun, bool overlay);
    // SelectLights for a soldier (the soldiers' ray mask, the overlay light
    // under night vision) or a vehicle (the vehicles' mask, no overlay),
    // asking for N lights when the carried ones are attached and one when
    // not. With countCarried and a carrier, every light hung directly under
    // the carrier's node adds luminance(diffuse) x its intensity to the
    // brightness (clamped to 0..1 after each), and with attachCarried joins
    // the node's light list after the room's.
    float SelectHumanLights(HvTransformNode* node, HvNode* carrier, bool attachCarried, bool countCarried,
                            HvRoom* room, const HvVector3& point, int32_t wanted, bool testSun, uint8_t& sunBlocked);
    float SelectVehicleLights(HvTransformNode* node, bool attachCarried, bool countCarried, HvNode* carrier,
                              HvRoom* room, const HvVector3& point, int32_t wanted, bool testSun, uint8_t& sunBlocked);
    // The white ambient light of a place no light reaches, and the grey one
    // that stands in for the room's ambient under night vision.
    HvLight* SceneLight() const { return sceneLight_.get(); }
    // The light of the map's glowing surfaces (made by SetUpSceneEffects
    // from the first room material of kind 6; none without one). It joins a
    // moving object's lights when the sun is among them.
    HvLight* MapLight() const { return mapLight_.get(); }
    HvLight* OverlayLight() const { return overlayLight_.get(); }
    static constexpr uint32_t kHumanRayMask = 16;
    static constexpr uint32_t kVehicleRayMask = 2072;

    // ---- dynamic foliage ----
    // The map's ground cover at the quality (0 to 2) and tint, replacing any
    // before; its types are added by the caller (a foliage without types
    // draws nothing). It takes the particle detail, is drawn in the first
    // pass around the drawn camera, goes and comes back with the device and
    // goes with every reset but the partial one.
    OrlDynamicFoliage* CreateFoliage(int32_t quality, const HvColor& tint);
    // The foliage tint from a room's first plain material's (kind 0) colour
    // (null: none): the colour plus (0, 0, 0, 1); black (or no material)
    // gives white, negative channels 0, channels over 1 all divided by the
    // largest; alpha 1.
    static HvColor FoliageTint(const HvColor* material);
    OrlDynamicFoliage* Foliage() const { return foliage_.get(); }

    // ---- cracked glass ----
    // A shot pane (the geometry node; hit and direction in its coordinates)
    // cracks, or with a positive force shatters at once. The pane is made an
    // effect host when it is none. False (nothing kept) when no crack can
    // be built from it.
    bool AddCrackedGlass(HvGeometryNode* pane, int32_t glassId, HvRoom* room, float force, float radius,
                         const HvVector3& hit, const HvVector3& direction);
    // A further hit on the pane's first cracked glass (pane coordinates).
    void HitCrackedGlass(int32_t glassId, const HvVector3& hit, const HvVector3& direction, float radius);
    // Whether the pane's cracked glass still holds shards in the pane.
    bool IsGlassCracked(int32_t glassId) const;
    // Whether the pane has a cracked glass at all.
    bool HasCrackedGlass(int32_t glassId) const;
    int32_t CrackedGlassCount() const { return int32_t(glass_.size()); }
    CrackedGlass* CrackedGlassAt(int32_t i) const { return glass_[size_t(i)].get(); }
    // The level of a weather intensity: 0 below 0.33, 2 above 0.67, else 1.
    static int32_t WeatherLevelOf(float intensity);
    // Whether a casing at object is seen from eye looking at lookAt with the
    // field of view: within 30 units and inside the view cone.
    static bool CasingInView(const HvVector3& eye, const HvVector3& lookAt, float fieldOfView,
                             const HvVector3& object);
    // The camera the impacts are culled by: the view camera, else the
    // display's main camera.
    HvCamera* ImpactCamera() const;

    // Fills the frame's night-vision state from the viewed soldier; a test or
    // a program without a simulation sets it directly.
    void SetNightVision(bool on) { nightVisionOn_ = on ? 1 : 0; }

private:
    OrlEffectsMgr();
    void Install();
    void Uninstall();
    bool ReadPart(std::istream& in);
    void StepNoise(float gameTime);
    static void SetBaseLayerMode(uint32_t mode);

    uint8_t sceneSetUp_ = 0;
    uint8_t missionPrepared_ = 0;
    uint32_t hostCounter_ = 0;
    EffectManager library_;
    OrlMuzzleFlashes flashes_;
    std::vector<std::unique_ptr<DebrisProjectile>> debris_;
    std::vector<HvNode*> registeredModels_; // not owned: each releases itself
    uint8_t nightVisionOn_ = 0;
    uint8_t windZones_ = 0;
    float weatherIntensity_ = 0.0f;
    OrlScreenOverlays overlays_;
    uint8_t binocular_ = 0;
    float whiteOut_ = 0.0f;
    HvCamera* viewCamera_ = nullptr;
    OrlEffectsSettings settings_;
    OrlBulletHoles holes_;
    uint32_t refusedMessages_ = 0;
    HvWeatherEffect* weather_ = nullptr; // owned
    std::vector<std::unique_ptr<BrassProjectile>> brass_;
    std::vector<std::unique_ptr<CrackedGlass>> glass_;
    std::unique_ptr<HvLight> sceneLight_, overlayLight_, mapLight_;
    HvArray<HvLight*> lightScratch_{1}; // SelectLights' list for a point (no node): kept, not made per call
    std::unique_ptr<OrlDynamicFoliage> foliage_;
    void DropWeather();
    void RegisterEffectMessages();
    void UnregisterEffectMessages();
    void MakeShadowMesh();
    void DropShadowRequests(const HvTransformNode* node);
    void UnwatchShadowNodes();
    struct ShadowWatch;
    ShadowWatch* shadowWatch_ = nullptr;
    HvArray<HumanShadowRequest> humanShadows_{1};
    HvGeometryNode* shadowMesh_ = nullptr;
    int32_t shadowsDrawn_ = 0;
    void CreateQueuedLightTemplate();
    void StopQueuedLightTemplate();
    HvArray<VehicleShadowRequest> vehicleShadows_{1};
    HvProjectedLightElement* queuedLight_ = nullptr; // a stamp, ours
    int32_t vehicleShadowsDrawn_ = 0;
    void DropReleasedLights();
    HvArray<HvEffectElement*> lights_{1}; // handed out by CreateNamedLight
    struct HumanFace;
    struct VehicleFace;
    HumanFace* human_ = nullptr;
    VehicleFace* vehicle_ = nullptr;
    bool installed_ = false;

    static inline OrlEffectsMgr* s_instance = nullptr;
};
