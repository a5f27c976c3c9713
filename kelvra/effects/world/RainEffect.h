// RainEffect: up to 4000 drops in a disc of radius 14 around the viewer that
// fall straight down onto the ground the world reports below them (10 below
// the viewer when it reports none) and are drawn each frame as thin streaks
// turned to the eye, in one dynamic vertex buffer with one draw. Drops that
// leave the disc come back in the half-disc ahead of the viewer's move; a
// jump of more than 14 places them all again. Every 400th landing of a drawn
// drop in front of the camera starts a splash ("rainsplash.qob", ten used in
// turn) that grows from 0.1 by 16 a second and goes at 4.
//
// Level 0 shows a quarter of the drops falling at 20 a second, 1 half at 25,
// 2 all at 30; the shown count follows at 200 drops a second.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/world/HvWeatherEffect.h"

class HvGeometryNode;

class RainEffect : public HvWeatherEffect {
public:
    static constexpr int32_t kDropCount = 4000;
    static constexpr float kRadius = 14.0f;
    static constexpr uint32_t kStride = 24;
    static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr uint32_t kColour = 0xFF808080u;
    static constexpr int32_t kSplashInterval = 400;
    static constexpr int32_t kSplashCount = 10;

    struct Drop {
        uint8_t active = 0;
        HvVector3 position{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
        float ground = 0.0f;
    };

    explicit RainEffect(HvRandom& random);
    ~RainEffect() override;

    void SetLevel(int32_t level) override;
    void Render(const HvVector3& viewer, HvCamera* camera, float dt, float now) override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;

    float FallSpeed() const { return fallSpeed_; }
    const std::vector<Drop>& Drops() const { return drops_; }
    int32_t LandingCounter() const { return landings_; }
    const std::vector<HvGeometryNode*>& Splashes() const { return splashes_; }
    void AddSplash(const HvVector3& position);

protected:
    void Spawn(float x, float y) override;

private:
    // A drop at (x, y) with its ground, somewhere between the top and the
    // ground, or inactive when its ground lies above the top.
    void Place(Drop& d, float x, float y, float top);
    void CreateDeviceObjects();

    std::vector<Drop> drops_;
    // The frame's drawn drops, in order, before their streaks are written.
    std::vector<HvVector3> drawn_;
    float fallSpeed_ = 30.0f;
    int32_t landings_ = 0;
    int32_t nextSplash_ = 0;
    std::vector<HvGeometryNode*> splashes_;
    HvRenderStateSet* states_ = nullptr;
};
