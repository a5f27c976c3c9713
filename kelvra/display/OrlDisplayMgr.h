// OrlDisplayMgr: the game's display manager (manager id 33, "Display").
//
// Created by the game manager with the game managers (GetInstance(gameArg)),
// initialised by the UI manager and updated as its child. One frame is
// BeginFrame, Render and EndFrame; the simulation camera hands the display
// its eye (SetCameraPosition, SetCameraDirection, SetCameraUp,
// SetFieldOfView, SetCameraRoom, SetFullViewport) and calls PrepareCamera
// and Render.
//
// Render: nothing in the state whose code is 7; the world camera applied with
// the engine fog forced on (when SetFog enabled it); the effects manager
// prepared and updated; the state manager's flag 0x20 stops the frame there.
// Then the sun sample (a sun sky, every 0.2 s of game time: the simulation
// manager's occlusion along the sun's direction), the sky updated with the
// clock's frame time; the effects' night-vision view begun; the scene drawn
// by the world camera (its visibility walk, then the draw, then the effects)
// between its begin- and end-draw hooks; fog off; the world camera applied
// again for the late effects and the sky's lens flare; the weather under
// the forced fog; the night-vision view ended; the interface camera applied
// for the effects' screen overlays; then, unless told to leave the HUD out
// or flag 0x20 is set, the message lines. The effects passes go through
// IOrlEffectsMgr and are skipped while none is published.
//
// EndFrame takes a screenshot requested by message 111 (one per frame,
// however many requests came) after logging the camera's position, then ends
// the frame on the device.
//
// A display mode change (ApplyDisplayOptions) and the focus messages 154 and
// 155 release the device-dependent resources, reset the device and restore
// them (ReleaseDeviceResources, RestoreDeviceResources); while a change runs,
// the focus messages start no second one.
//
// After the message lines (or the clock, in a multiplayer game that shows
// it): the HUD objects, the reticle, the name labels ("names"), the names over
// team-mates, the target label with its distance and the material display
// ("showtextureprops"). The HUD objects are the user interface's, reached
// through IOrlHudObjects; what the labels say of the humans, the options and
// the rules comes through the game's IOrlDisplayQueries; without either,
// their steps draw nothing. Texts go through the installed text output. The
// message lines are kept here, newest last, at most kMaxLines of them.
//
// Console switches ("names", "hidecorpse", "range", "showtextureprops",
// "togglereticule", "eviltwin") are process-wide (Switches()).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "foundation/HvArray.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "foundation/HvWString.h"
#include "render/device/HvColor.h"
#include "display/HvDisplayMgr.h"
#include "display/HvRoomRenderData.h"
#include "display/IOrlCameraOwner.h"
#include "display/IOrlDedServerScript.h"
#include "display/IOrlDisplayQueries.h"
#include "scene/animation/HvMotionPlayInfo.h"
#include "scene/nodes/HvTransformNode.h"
#include "framework/IOrlDisplayMgr.h"
#include "world/HvPolygonModel.h"

class HvFileName;
class HvGeometryNode;
class IOrlMotionMgr;
class OrlMotionMgr;
class HvNode;
class HvNodeInterface;
class HvRenderState;
class HvString;
class HvRoom;
class HvTransformNode;
class HvSky;

class OrlDisplayMgr : public HvDisplayMgr, public IOrlDisplayMgr {
public:
    static constexpr uint16_t kTypeId = 33;
    static constexpr int32_t kMaxLines = 20;
    static constexpr uint16_t kMsgScreenShot = 111, kMsgFillMode = 107, kMsgHudToggle = 112, kMsgFocusLost = 154,
                              kMsgFocusGained = 155, kMsgClock = 506, kMsgText = 478, kMsgOutOfGame = 68,
                              kMsgTimedMessage = 505;
    // The texts message 68 shows (table 38, entry 427).
    static constexpr uint32_t kTextOutOfGame = 39846315;
    // The field of view at which the zoom is 1: the game constants' default
    // field of view, pi / 2 (the constants object carries no field for it).
    static constexpr float kStandardFieldOfView = 1.5707964f;
    // Game time between two sun samples.
    static constexpr float kSunSampleInterval = 0.2f;
    // The simulation's ray flags for the sun sample.
    static constexpr uint32_t kSunSampleFlags = 16;
    static constexpr uint32_t kStateFlagNoHud = 0x20;
    static constexpr uint8_t kNoDrawState = 7;
    // The state group of a running game: leaving it remakes the HUD objects.
    static constexpr uint8_t kGameState = 6;

    struct Line {
        HvWString text;
        HvColor color;
    };

    // The timed message (505): one slot, the newest message replacing the
    // one before; it shows until its end on the game clock (milliseconds),
    // so a message of no seconds shows nothing.
    struct TimedMessage {
        HvWString text;
        uint32_t endMs = 0;
        bool set = false;
    };

    // The console commands' switches.
    struct DisplaySwitches {
        bool names = false;
        float namesRange = 250000.0f; // squared: 500 units
        bool corpseLabels = false;
        bool range = false;
        bool materials = false;
        bool reticle = true;
        bool evilTwin = false;
    };
    static DisplaySwitches& Switches();

    // The game's graphics options the display applies when it starts. The
    // options record is the game's (above the display): the game installs a
    // reader that fills this in; without one the display keeps its defaults.
    struct GameOptions {
        bool mipMapping = false;
        float mipMapLodBias = -0.5f; // clamped to -10..0 when applied
        int32_t textureDetail[4] = {2, 2, 2, 2}; // by performance class
        bool compressTextures = true;
        float gamma = 0.5f;
        // The display options' two model details (tree, character), 0 low to
        // 2 high; any other value is not applied.
        int32_t modelDetail[2] = {-1, -1};
        // The depth buffer's bits; 0 keeps what the device has.
        int32_t depthBits = 0;
        // The options' merged-batch flag: set, the merged batches bend every
        // frame (the batch switch off); clear, they bend by turns.
        bool mergedBatch = false;
    };
    using OptionsReader = bool (*)(GameOptions& out);
    static void SetOptionsReader(OptionsReader reader) { s_optionsReader = reader; }
    static OptionsReader GetOptionsReader() { return s_optionsReader; }

    static OrlDisplayMgr* GetInstance(int32_t gameArg = 0);
    static OrlDisplayMgr* Existing() { return s_instance; }

    ~OrlDisplayMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Display"; }
    // The engine's start (window, device, cameras) and its result; then the
    // game's options (ApplyGameOptions) and a fresh sun sample.
    int32_t Initialize(HINSTANCE instance, HINSTANCE previousInstance, int32_t showCommand,
                       bool forceWindowed) override;
    // The texture loader's mip-map setting, the mip-map bias of every texture
    // stage, the texture quality of the four performance classes (no reload),
    // the device's texture compression, and the gamma.
    void ApplyGameOptions(const GameOptions& options);
    int32_t RegisterHandlers() override;
    void OnGameCleared(HvGameMessage* message) override;
    // The engine's own hook, then the HUD is shown in every state but the
    // one whose code is 7.
    void OnStateChanging(HvGameMessage* message) override;

    // ---- the frame
    void Render(bool withoutHud);
    void EndFrame() override;
    bool IsScreenShotPending() const { return screenShotPending_; }
    bool IsHudEnabled() const { return hudEnabled_; }
    // The options screen hides the HUD while it is shown.
    void SetHudEnabled(bool on) { hudEnabled_ = on; }
    int32_t GetFillMode() const { return fillMode_; }

    // ---- display options and device resets
    // The batch switch first (on unless the options' merged-batch flag is
    // set; only with the game's options read). The tree detail sets the
    // instance groups' level mode (low: coarse, medium: by distance, high:
    // detailed) and the character detail goes to the simulation's human
    // detail setting; then the device is reset to width x height (the
    // options' colour depth and depth bits, vertical retrace on) unless that
    // is what it runs, and the display size and both cameras follow.
    void ApplyDisplayOptions(int32_t width, int32_t height);
    virtual void ReleaseDeviceResources();
    virtual void RestoreDeviceResources();
    bool IsModeChangeUnderWay() const { return modeChange_; }
    // The merged batches' update switch: on, each batch bends its parts only
    // every third frame, the batches taking turns (off at start).
    void ToggleBatchSwitch();
    void SetBatchSwitch(bool on);
    bool GetBatchSwitch() const;
    // The surface manager's quality record of a performance class (0 to 3);
    // with reload, that class's surfaces load again.
    void SetTextureQuality(uint32_t performanceClass, int32_t detailOption, bool reloadNow);

    // ---- camera operations (the world camera; nothing without it)
    // The world camera's zoom, 0 without a world camera; its field of view.
    float GetZoom() const;
    float GetFieldOfView() const;
    void SetCameraPosition(const HvVector3& position);
    // The node rotation: the quaternion's matrix, stored transposed.
    void SetCameraOrientation(const HvQuaternion& rotation);
    // A new angle also sets the zoom to tan(s / 2) / tan(angle / 2), s the
    // standard field of view; the same angle again changes nothing.
    void SetFieldOfView(float angle);
    // The view mode: the binocular view while the viewed soldier holds his
    // binoculars up, set by the simulation camera each frame; the effects
    // draw the binocular mask over it. The zoom is the field of view's.
    enum ViewMode : int32_t { kNormalView = 0, kBinocularView = 1 };
    void SetViewMode(int32_t mode) { viewMode_ = mode == kBinocularView ? kBinocularView : kNormalView; }
    int32_t GetViewMode() const { return viewMode_; }
    void SetAspect(float aspect);
    void SetCameraDirection(const HvVector3& direction);
    void SetCameraUp(const HvVector3& up);
    // The render room the eye stands in (the visibility walk starts there).
    void SetCameraRoom(HvRoom* room);
    void AttachCameraToScene();
    // True: the viewport covers the display and the aspect follows it; then,
    // either way, the camera's transform and projection are rebuilt.
    void SetFullViewport(bool full);
    // No scene, no room, at the origin, far plane 1000, identity rotation,
    // looking along +x; then rebuilt.
    void ResetCamera();
    // Applies the world camera, runs its scene's visibility walk for it and
    // hands it to the effects manager.
    void PrepareCamera();
    // A whole frame of the scene alone, every room drawn (no visibility walk,
    // no effects, no HUD), between the device's frame start and end.
    void RenderSceneOnly();
    // Position and rotation together, then the transform update.
    void SetCameraView(const HvVector3& position, const HvQuaternion& rotation);
    // The world camera's scene has a sky showing a sun (celestial kind 0).
    bool HasSun() const;
    // False for a point closer than 1 unit or behind the camera; else the
    // pixel rectangle of a unit square around it on a width x height target.
    bool ProjectToScreenRect(int32_t width, int32_t height, const float point[3], int32_t rect[4]) const;

    // ---- the frame's overlays and the HUD (OrlDisplayMgrOverlays.cpp)
    // The 27 material names by material type.
    static constexpr int32_t kMaterialCount = 27;
    static const char* const kMaterialNames[kMaterialCount];
    static constexpr uint16_t kMsgTeamNoticeA = 417, kMsgTeamNoticeB = 418, kMsgTargetNotice = 461,
                              kMsgNoticeTarget = 507;
    static constexpr float kTargetNoticeRange = 10.0f;
    // Set in a frame when the target label showed a team-mate's own name.
    bool WasPlayerNameShown() const { return playerNameShown_; }
    // The IFF state: 1 while the reticle is to take its IFF colour. Set by
    // each frame before the reticle is drawn (IffStateOf).
    uint8_t GetIffState() const { return iffState_; }
    // A friend under the reticle: with the IFF word at reticle or names (a
    // name level of at least 1), the object under the local player's reticle
    // is a living human of the local team. Nothing else is told apart: an
    // enemy, a corpse, a vehicle or a prop leave the reticle its own colour.
    static uint8_t IffStateOf(int32_t nameLevel, const IOrlDisplayQueries::Target* target);
    // The options' name level, lowered to the server's limit in a
    // multiplayer game; 0 without the game's queries.
    static int32_t NameLevel();
    // The camera overlay's and the item's operations, through the published
    // HUD objects; nothing (false) without them.
    void CreateCameraOverlay();
    void CameraOverlayCommand(uint32_t a, uint32_t b);
    // The simulation camera's per-frame reticle values: the command with the
    // value's float bits first and the flag second.
    void SetReticle(uint8_t flag, float value);
    void InvalidateCameraOverlay();
    void SetInventorySlotState(int32_t slot, int32_t state);
    // Only when id is the item's.
    void SetHudItemShown(bool shown, uint32_t id);
    void HudItemCommand(uint32_t a, uint32_t b);
    bool IsCameraOverlayIdle() const;
    bool IsCameraOverlayInState3() const;
    // The point through the world camera as fractions of the back buffer.
    bool ProjectToScreenFraction(const float point[3], float& x, float& y) const;
    // Unless flag 0x20 is set: the item's and the panels' device resources
    // back, the camera overlay rebuilt.
    void RestoreHudAfterReset();

    // ---- the object the world camera follows (not owned)
    void SetCameraOwner(IOrlCameraOwner* owner) { cameraOwner_ = owner; }
    IOrlCameraOwner* GetCameraOwner() const { return cameraOwner_; }
    // The owner's value; 0 without one.
    uint32_t GetCameraOwnerValue() const;
    void SetCameraView(IOrlCameraOwner* owner, const HvVector3& position, const HvQuaternion& rotation);

    void AddMessageLine(const HvWString& text, const HvColor& color);
    // A message line in that colour, or in yellow.
    void ShowMessage(const HvWString& text, const HvColor& color) { AddMessageLine(text, color); }
    void ShowMessage(const HvWString& text) { AddMessageLine(text, HvColor::Yellow); }
    int32_t GetMessageLineCount() const { return lineCount_; }
    // Line i from the oldest kept; null past the end.
    const Line* GetMessageLine(int32_t i) const { return i >= 0 && i < lineCount_ ? &lines_[i] : nullptr; }
    // The timed message shown now (by the game clock), or null.
    const TimedMessage* GetTimedMessage() const;
    // Once the interface shows timed messages in its own pop-up, the display
    // keeps recording them but no longer draws its stand-in text.
    void SetTimedMessageDrawnByInterface(bool on) { timedDrawnByInterface_ = on; }
    bool TimedMessageDrawnByInterface() const { return timedDrawnByInterface_; }

    // ---- models of inventory items
    // The model from the render device's model cache; null (and the log line
    // "InventoryItem: Could not load model " with the name) when it cannot be
    // loaded. The node takes the second flag (non-zero is set); highlighted,
    // it is marked, its parts turn white and it and its parts are drawn in
    // lighting mode 3, else in lighting mode 0.
    HvGeometryNode* LoadItemModel(const HvFileName& modelFileName, bool highlight, int32_t secondFlag) override;
    // Gives a model back to the model cache; null is ignored.
    void ReleaseItemModel(HvGeometryNode* model) override;

    // ---- motion managers
    // A motion manager for a figure the display shows (axis mode 2, source
    // scale 0.01) over the game's shared motion table, which the UI data
    // manager hands the display (none until then). The caller owns it.
    static OrlMotionMgr* CreateMotionManager();
    static void SetMotionTable(HvMotionTable* table) { s_motionTable = table; }
    static HvMotionTable* GetMotionTable() { return s_motionTable; }

    // ---- model operations
    // The first geometry child of node that has a "LeftHandPoint" anchors
    // the motion manager's hand bone there: the point carried by the holding
    // bone's world transform. False when no geometry child has the point.
    static bool PlaceAtLeftHandPoint(const HvNode& node, IOrlMotionMgr& target, const HvString& holdingBone,
                                     const HvString& handBone);
    // A model file loaded with the model-file loader; null when it fails.
    // The caller owns the tree.
    static HvNode* LoadModel(const HvString& fileName);
    // A new empty group node; null when it cannot be made.
    static HvNode* CreateNode();
    // Gives a model back to the render device's model cache; null is ignored.
    static void ReleaseModel(HvGeometryNode* model);
    // The first named point, child by child, of the node's geometry children
    // whose name contains name (case-sensitive; empty matches any): name
    // takes the point's whole name, position and rotation are copied out and
    // holder is the geometry node that holds the point. Group children are
    // searched the same way, depth first, only when recurse is set. False,
    // the outputs untouched, when no point matches.
    static bool FindNamedPoint(const HvNode& node, HvString& name, HvVector3& position, HvQuaternion& rotation,
                               HvTransformNode*& holder, bool recurse);
    // The node's parent, null for a root.
    static HvTransformNode* GetParentModel(const HvTransformNode& model) { return model.parent; }

    // ---- model state, marks, parts and texture aspect (OrlDisplayMgrModels.cpp)
    // A model handle is a group node's interface. "Own state" and the mark
    // belong to keyframed nodes (kind 7) alone; the recursive walks go into
    // the children that have children and leave shared instances (the node
    // flag set) alone.
    using PartVisitorA = void (*)(void* context, HvNodeInterface* part, uint32_t a, uint32_t b);
    using PartVisitorB = void (*)(void* context, HvNodeInterface* part);
    void SetPartVisitorA(PartVisitorA visitor) { partVisitorA_ = visitor; }
    void SetPartVisitorB(PartVisitorB visitor) { partVisitorB_ = visitor; }
    // The surface table's lookup (the display makes the table and destroys
    // it with itself) in the polygon models' group-hook form.
    static HvPolygonGroupHook GetMaterialLookup();
    // The render parts the polygon models' mirrored groups take their
    // polygons from (SurfaceTable::PolygonParts).
    static HvPolygonModelParts* GetPolygonParts();
    // The visitor (nothing while none is set) for each child of the model
    // that has children, in order.
    void VisitPartsA(void* context, HvNodeInterface* model, uint32_t a, uint32_t b) const;
    void VisitPartsB(void* context, HvNodeInterface* model) const;
    // The value to the attached object of every marked keyframed node below
    // the model that does not keep it away, and as the hidden flag of every
    // particle system set to be hidden by it; shared instances below the
    // model itself are skipped.
    static void ApplyToModel(HvNodeInterface* model, uint32_t value);
    static bool HasMarkedPart(HvNodeInterface* model);
    // Width / height of the texture of the model's own state (the larger of
    // that and value) and of its particle systems (replacing value); modes
    // other than 0 and 4 give the largest float.
    static void GetTextureAspect(HvNodeInterface* model, float& value);
    // The first group below the model, depth first, whose name contains name.
    static HvNodeInterface* FindPart(HvNodeInterface* model, const HvString& name);
    static HvNodeInterface* GetParentModel(HvNodeInterface* model);
    // Per keyframed node of the tree, in walk order: local position (3
    // floats), rotation (9), scale, state value (floats) and state byte, 57
    // bytes little-endian, with no count or tag.
    static constexpr uint32_t kModelStateBytes = 57;
    static void WriteModelState(std::ostream& out, HvNodeInterface* model);
    // Reads what WriteModelState writes for a tree of this shape. The form
    // has no count, so the read takes the tree's whole record first: a
    // stream too short for it (a save of another model) fails, sets the
    // stream's failbit and changes no node.
    static bool ReadModelState(std::istream& in, HvNodeInterface* model);

    // ---- night and alternate textures (OrlDisplayMgrModels.cpp)
    // Each part whose base texture has a night file ("<name>_night.hvb" in
    // the data folders) takes that texture, with the old state's three
    // parameters, and the draw value (its parts only); the node's device
    // buffers go first. Parts without one keep texture and draw value.
    static void UseNightTextures(HvGeometryNode* node, int32_t drawValue);
    // The night look of the simulation's moving models. The game draws them
    // in merged batches without hardware lighting, so the environment's
    // night reaches them through their night textures: a vehicle's tree and
    // a soldier's faces wear the night files while the current environment
    // is night, as the map's rooms do by day and night copies of the map.
    static bool IsNightEnvironment();
    // UseNightTextures on every geometry node of the tree, each keeping its
    // own draw value.
    static void UseNightTexturesInTree(HvNode* tree);
    // "<file name without extension>_night.hvb" when that file is in the
    // data folders, else the file name as given.
    static HvString NightTextureFile(const HvString& textureFile);
    // The same with the alternate texture its image's properties name (used
    // when their has-text flag is set), without releasing the buffers.
    static void UseAlternateTextures(HvGeometryNode* node, int32_t drawValue);

    // ---- textures on a model's parts (OrlDisplayMgrFaces.cpp)
    // The base-layer state of textureFile (character class, loaded now)
    // with the texture words of the first part of geometry whose texture is
    // named textureName, with one reference for the caller; null when no
    // part has that texture or the file cannot be loaded.
    static HvRenderState* MakeTextureState(HvGeometryNode* geometry, const HvString& textureFile,
                                           const HvString& textureName);
    HvRenderState* MakeHeadTextureState(HvGeometryNode* geometry, const HvString& textureFile) override;
    // The first part whose texture is textureName shows state (with the
    // "eviltwin" switch on, "eviltwin.hvb" with state's texture words
    // instead), and the geometry captures its states again; nothing for a
    // null state or when no part has that texture.
    void ReplaceTexture(HvGeometryNode* geometry, HvRenderState* state, const HvString& textureName) override;
    // ReplaceTexture with the name of the texture record shows.
    void ReplaceTextureByRecord(HvGeometryNode* geometry, HvRenderState* state, HvRenderState* record) override;
    void ReleaseTextureState(HvRenderState* state) override;

    // ---- the obstacle map overlay
    // The callback is kept and called by DrawObstacleMap; the view and the
    // size are accepted and not used (the overlay has no surface of its own).
    void RegisterMapCallback(MapDrawFn draw, void* map) override;
    void UnregisterMapCallback(void* map) override;
    void SetMapView(uint32_t, const float*) override {}
    void SetMapSize(uint32_t, int32_t, int32_t) override {}
    int32_t GetDisplayWidth() const override { return GetWidth(); }
    int32_t GetDisplayHeight() const override { return GetHeight(); }
    // The client point in screen coordinates; nothing without a window.
    void MoveCursorToClient(int32_t x, int32_t y) override;
    // Draws the registered map into pixels; false when none is registered.
    bool DrawObstacleMap(uint16_t* pixels, int32_t pitch);

    // ---- the dedicated-server script (the multiplayer screens')
    // The game hands the document over once; the display owns it from then
    // on. Without one, the operations below do nothing and answer false.
    void SetDedServerScript(std::unique_ptr<IOrlDedServerScript> script) { script_ = std::move(script); }
    IOrlDedServerScript* GetDedServerScript() const { return script_.get(); }
    // The document's Advance: its script mode (message 308 with its two
    // values) to the server's rules, then the next mission of the walk.
    bool PostScriptSettings(bool apply);
    // The name in the script folder (the game's queries give it; without
    // them the name's own folder); a file that is not there is replaced by
    // "default.ass" of the same folder.
    bool LoadDedServerScript(const HvFileName& fileName);
    // The name in the script folder, written there.
    bool SaveDedServerScript(const HvFileName& fileName);
    // The document built with the current multiplayer settings' next-map
    // type and repeat count, or with those given.
    void BuildScriptFromSettings(const HvArray<uint16_t>& missions, int32_t start);
    void BuildScript(int32_t nextMapType, int32_t repeatCount, const HvArray<uint16_t>& missions, int32_t start);
    // The document's loaded-script flag.
    void SetScriptFlag(bool loaded);
    bool GetScriptFlag() const;

    // ---- the rooms' render data (nothing fills it yet)
    HvRoomRenderData& RoomRenderData() { return roomRenderData_; }
    HvRoomRenderRecord* FindRoomRenderRecord(uint32_t renderRoom) override { return roomRenderData_.Find(renderRoom); }
    int32_t GetSectionCount(const HvRoomRenderRecord* record) const override
    {
        return HvRoomRenderData::SectionCount(record);
    }
    int32_t GetSubsectionCount(const HvRoomRenderRecord* record, int32_t section) const override
    {
        return HvRoomRenderData::SubsectionCount(record, section);
    }
    void SetSubsectionVariation(HvRoomRenderRecord* record, int32_t section, int32_t subsection,
                                int32_t variation) override
    {
        HvRoomRenderData::SetVariation(record, section, subsection, variation);
    }

protected:
    explicit OrlDisplayMgr(int32_t gameArg);

private:
    HvString recordName_; // ReplaceTextureByRecord's copy of the record's name

    void HandleGameMessage(HvGameMessage* message);
    void OnFillMode(HvGameMessage* message);
    void OnHudToggle(HvGameMessage* message);
    // A text id (from the string manager), or -1 with the text itself as the
    // second parameter: a yellow message line.
    void OnText(HvGameMessage* message);
    // 505: the timed message (its text, or its two texts in the objective
    // form) for the message's seconds.
    void OnTimedMessage(HvGameMessage* message);
    // Message 68: the out-of-game text line, then message 191, each to the
    // local player.
    void OnOutOfGame(HvGameMessage* message);
    HvSky* SceneSky() const;
    void SampleSun(HvSky& sky);
    void UpdateSky();
    void Fog(bool on);
    void DrawMessageLines();
    void DrawTimedMessage();
    // Frame steps 13 to 21: the HUD objects, the reticle, the labels and the
    // material display.
    void DrawOverlays();
    void DrawNameLabels();
    void DrawTeamMateNames();
    // The object under the reticle, asked once a frame; null without one.
    void DrawTargetLabel(const IOrlDisplayQueries::Target* target);
    void DrawMaterialDisplay();
    // Messages 221 to 226: a notice (417 or 418) per valid fire-team record.
    void PostTeamNotice(uint16_t notice, int32_t index);
    void PostTargetNotice();

    static inline OrlDisplayMgr* s_instance = nullptr;
    static inline OptionsReader s_optionsReader = nullptr;
    static inline HvMotionTable* s_motionTable = nullptr;
    // First, so that it is destroyed last of the fields, just before the
    // engine part.
    std::unique_ptr<IOrlDedServerScript> script_;
    int32_t gameArg_ = 0;
    Line lines_[kMaxLines];
    int32_t lineCount_ = 0;
    TimedMessage timed_;
    bool timedDrawnByInterface_ = false;
    int32_t fillMode_ = 2;
    bool hudEnabled_ = true;
    int32_t viewMode_ = kNormalView;
    bool screenShotPending_ = false;
    void LogShotPlace();
    float lastSkySampleTime_ = -100.0f;
    bool skySampled_ = false;
    bool clockShown_ = false;
    bool modeChange_ = false;
    bool playerNameShown_ = false;
    uint8_t iffState_ = 0;
    IOrlCameraOwner* cameraOwner_ = nullptr;
    PartVisitorA partVisitorA_ = nullptr;
    PartVisitorB partVisitorB_ = nullptr;
    MapDrawFn mapDraw_ = nullptr;
    void* map_ = nullptr;
    HvRoomRenderData roomRenderData_;
};
