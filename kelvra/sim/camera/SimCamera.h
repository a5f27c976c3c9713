// SimCamera: the one view of the simulation. Every tick it places the eye
// (position, look direction, up vector, field of view, room) by its mode:
// 0 first person, 1 third person (a boom behind the head), 2 cinema (fixed
// vantage points 8 units from the head, cut by rule), 3 chase and 4 ghost (the
// movable views, free or attached to an object). Shake, rumble and gun
// vibration are added on top. The simulation manager owns the one camera.
//
// Rules:
// - The followed human, the reticle human and the attached object are held by
//   object id and looked up every frame, never as pointers kept across frames:
//   an object that went away is simply not found, and message 71 (an object
//   deleted) drops the id at once. Without a target the placement step is
//   skipped and the eye stays where it is.
// - The room is a scene room; PlaceInMap sets it again for every new map.
// - Time comes from the clock manager: the game clock's frame step and game
//   time (zero without a clock).
// - Every Update hands the display its eye (position, direction, up, field
//   of view, room) and posts the sound listener (message 105). The eye room
//   is the room of the target's eye point (SimHuman::GetEyeRoom).
// - In first person the target's body model is hidden from PrepareFrame to
//   EndFrame; a body that was hidden already stays hidden.
// - The camera is the object attached to the display's world camera: the
//   constructor hands the display itself with its first eye, and the value
//   the display reads of its owner is the camera's mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/HvQuaternion.h"
#include "foundation/HvVector3.h"
#include "display/IOrlCameraOwner.h"
#include "framework/HvGameMessageProcessor.h"
#include "sim/camera/CameraScript.h"

class HvSimRoom;
class OrlDisplayMgr;
class OrlSimController;
class SimHuman;
class Inventory;

class SimCamera : public HvGameMessageProcessor, public IOrlCameraOwner {
public:
    enum Mode : int32_t { kFirstPerson = 0, kThirdPerson = 1, kCinema = 2, kChase = 3, kGhost = 4 };

    // The constants' defaults the camera reads.
    static constexpr float kDefaultFieldOfView = 1.5707964f;
    static constexpr float kCinemaFieldOfView = 1.8f;
    static constexpr float kZoomStep = 1.0f;
    static constexpr float kZoomLevelTolerance = 0.05f;
    static constexpr float kFieldOfViewRate = 1.0f;
    static constexpr float kBoomLength = 2.75f;
    static constexpr float kBoomRadius = 0.3f;
    static constexpr float kProbeHeight = 1.8f;
    static constexpr float kEyeAboveFloor = 0.15f;
    // The aim spread that opens the reticle's arms by one unit of spread.
    static constexpr float kReticleDivisor = 1500.0f;
    static constexpr float kNearZero = 1e-6f;
    // The cinema field of view narrows linearly from 5 to 15 units and would
    // reach 0 at about 20.6 units; it never goes below this (reached at 15).
    static constexpr float kCinemaMinFieldOfView = 0.9f;

    // Game messages the camera takes.
    static constexpr uint16_t kMsgDeleteObject = 71;
    static constexpr uint16_t kMsgViewObject = 24;
    static constexpr uint16_t kMsgToggleCamera = 104;
    static constexpr uint16_t kMsgExplosion = 391;
    static constexpr uint16_t kMsgGhostToggle = 477;
    static constexpr uint16_t kMsgListener = 105;

    struct Oscillator {
        float amplitudeA = 0.0f, periodA = 0.0f, amplitudeB = 0.0f, periodB = 0.0f;
    };

    // Looks an object up by id; the default asks the object manager. Tests
    // and tools install their own.
    using Resolver = OrlSimController* (*)(int32_t id);
    static void SetResolver(Resolver resolver);
    static OrlSimController* Resolve(int32_t id);

    // The byte the simulated humans read: 1 while chase or ghost is on.
    static inline uint8_t cameraDetached = 0;
    // The game state manager's observing flag as the camera sees it (the
    // installed session's observer flag, or the static below).
    static bool IsObserving();

    SimCamera();
    ~SimCamera() override;
    // What the display reads of the object attached to its world camera.
    uint32_t GetCameraOwnerValue() const override { return uint32_t(mode); }

    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;

    void SetMode(int32_t m);
    void ToggleCamera();
    // The followed human by id (-1 none); a new one starts a new cinema shot.
    void SetTargetId(int32_t id);
    int32_t GetTargetId() const { return targetId; }
    SimHuman* Target() const;
    static int32_t FireModeCode(const Inventory* inventory, int32_t slot);
    // The simulation tick's step.
    void Update();
    // The drawing step's three frame steps.
    void PrepareFrame();
    void DrawFrame();
    void EndFrame();
    // Message 105 to this machine's player: the sound listener's position and
    // direction (every Update).
    void PostListener();
    // After a map has loaded: the eye goes to the centre of the room at the
    // eye point, or of the scene's first room; false without rooms.
    bool PlaceInMap();
    void Turn(float delta);
    void Pitch(float delta);
    void Shake(float amplitude, float duration, float period);
    int32_t RumbleOn(float amplitude, float period, int32_t handle);
    void RumbleOff(int32_t handle);
    // The third-person boom from origin along unit d, length L.
    void PlaceBoom(const HvVector3& origin, const HvVector3& d, float length);
    // Cinema (mode 2) and chase/ghost (modes 3, 4) placement.
    void PlaceCinema();
    void PlaceMovable();
    // Message 499: attach to the object in view, or detach.
    void ToggleAttach();
    void ResetAttachOffset();

    // Presets and scripts (CameraScript.h holds the records and the file).
    void PressPreset(int32_t key);
    void StepBank(int32_t delta);
    bool SaveScript(const HvString& name);
    bool LoadScript(const HvString& name);

    // One of the camera's console commands (args without the command word);
    // output is the line the console prints, empty for none. False for a name
    // that is not the camera's.
    bool RunConsoleCommand(const std::string& name, const std::vector<std::string>& args, std::string& output);
    // The number of console records; the constructor asks for it so that the
    // records are linked into every program with a camera.
    static int32_t ConsoleCommandCount();

    // Zoom messages' effects.
    void ZoomBy(float delta);
    void ZoomToNextLevel(bool up);

    // Fields, defaults as constructed.
    int32_t targetId = -1;
    int32_t reticleHumanId = -1;
    uint8_t bodyHidden = 0;
    HvVector3 position;
    HvQuaternion rotation;
    HvSimRoom* room = nullptr;
    float fieldOfView = kDefaultFieldOfView;
    float targetFieldOfView = kDefaultFieldOfView;
    uint8_t extraViews = 0;
    float moveSpeed = 3.0f;
    float turnSpeed = 0.52359879f; // pi / 6
    uint8_t moveForward = 0, moveBackward = 0, moveLeft = 0, moveRight = 0, moveUp = 0, moveDown = 0;
    uint8_t offsetEditMode = 0;
    uint8_t presetRecording = 0;
    uint8_t attached = 0;
    int32_t attachedObjectId = -1;
    HvVector3 attachOffset;
    HvQuaternion attachRotation;
    int32_t mode = kFirstPerson;
    HvVector3 displacement;
    HvVector3 lookDirection{1.0f, 0.0f, 0.0f};
    HvVector3 upVector{0.0f, 0.0f, 1.0f};
    // The up vector handed to the display this frame.
    HvVector3 handedUp{0.0f, 0.0f, 1.0f};
    HvVector3 targetDirection{1.0f, 0.0f, 0.0f};
    float zoom = 1.0f;
    uint8_t observerNightVision = 0;
    uint8_t newShotNeeded = 1;
    float lastCutTime = 0.0f;
    int32_t lastShot = 6;
    HvVector3 lastLookPoint{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    uint8_t shakeActive = 0;
    float shakeRemaining = 0.0f, shakeDuration = 0.0f;
    Oscillator shakeOscillators[3];
    uint8_t rumbleActive = 0;
    int32_t rumbleHandle = 0;
    float rumbleAmplitude = 0.0f;
    int32_t rumbleCounter = 0;
    Oscillator rumbleOscillators[3];
    Oscillator gunVibration[3];
    // The offset-edit marker's place (the display shows it there).
    HvVector3 markerPosition;
    uint8_t markerShown = 0;
    // Observing without a session (tools and tests).
    static inline bool observing = false;

private:
    void PlaceFirstPerson(SimHuman& target);
    void HandReticle(OrlDisplayMgr& display, SimHuman* target);
    void AddOffsets(float frameTime, float gameTime);
    void KeyStep(const HvVector3& f, const HvVector3& s, const HvVector3& u, float speed, float dt);
    void TrackRoom(const HvVector3& from);
    void DrawOscillators(Oscillator (&o)[3], float amplitude, float period);
    void ApplyZoom();
    void DropId(int32_t id);
    OrlSimController* Attached() const;
    // The rotation without roll that looks along dir; the last one is kept
    // when dir has no horizontal part (straight above or below the target).
    void RebuildRotation(const HvVector3& dir);
};
