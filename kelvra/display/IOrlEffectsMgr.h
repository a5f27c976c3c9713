// IOrlEffectsMgr: what the game display asks of the effects manager, which
// lies above it: the passes of each frame and the release and restore of the
// effects' device objects around a device reset. The effects manager
// implements it and publishes itself here while it lives; without one
// published the display draws its frame with no effects.
//
// The frame calls, in this order: IsSceneSetUp (SetUpSceneEffects when it
// answers false) and UpdateEffects with the world camera; BeginNightVisionView;
// DrawEffects with the world camera, inside its draw; DrawLateEffects, then
// DrawWeather (with the engine fog forced on), with the world camera;
// EndNightVisionView; DrawScreenOverlays with the interface camera.
#pragma once

class HvCamera;

class IOrlEffectsMgr {
public:
    virtual bool IsSceneSetUp() const = 0;
    virtual void SetUpSceneEffects() = 0;
    virtual void UpdateEffects(HvCamera* camera) = 0;
    virtual void BeginNightVisionView() = 0;
    virtual void DrawEffects(HvCamera* camera) = 0;
    virtual void DrawLateEffects(HvCamera* camera) = 0;
    virtual void DrawWeather(HvCamera* camera) = 0;
    virtual void EndNightVisionView() = 0;
    virtual void DrawScreenOverlays(HvCamera* camera) = 0;
    // The camera the display's PrepareCamera hands over, once a frame.
    virtual void SetViewCamera(HvCamera* camera) = 0;

    // Around a device reset: the effect render objects are released with
    // the scene's buffers, the manager's own objects (weather, foliage) last;
    // the manager's are restored first.
    virtual void ReleaseRenderObjects() = 0;
    virtual void ReleaseDeviceResources() = 0;
    virtual void RestoreDeviceResources() = 0;

    // The published effects manager, or null.
    static IOrlEffectsMgr* Existing() { return s_instance; }
    static void Publish(IOrlEffectsMgr* manager) { s_instance = manager; }

protected:
    ~IOrlEffectsMgr() = default;

private:
    static inline IOrlEffectsMgr* s_instance = nullptr;
};
