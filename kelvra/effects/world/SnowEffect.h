// SnowEffect: 2,500 flakes falling slowly in a disc of radius 12 around the
// viewer, drifting along directions re-picked every 0.1 to 0.4 s, recycled at
// 15 above the viewer in their column when they reach the ground, and
// re-seeded ahead of the viewer's move when their column leaves the disc.
// Drawn as point sprites 0.06 wide from one dynamic buffer when the device
// has point sprites (a point-size cap above 1), else through a sprite-list
// node.
//
// Level 0 shows a third of the flakes at 0.55 to 0.75 a second, 1 half at
// 0.65 to 0.85, 2 all at 0.85 to 1.05; the shown count follows at 200 flakes
// a second.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/world/HvWeatherEffect.h"

class HvSpriteListNode;

class SnowEffect : public HvWeatherEffect {
public:
    static constexpr int32_t kFlakeCount = 2500;
    static constexpr float kRadius = 12.0f;
    static constexpr uint32_t kStride = 16;
    static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    static constexpr float kPointSize = 0.06f;
    static constexpr int32_t kDriftCount = 100;

    struct Flake {
        uint8_t active = 0;
        HvVector3 position{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
        float column[2] = {3.4028235e38f, 3.4028235e38f};
        float ground = 3.4028235e38f;
        float speed = 3.4028235e38f;
        HvVector3 direction{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    };

    explicit SnowEffect(HvRandom& random);
    ~SnowEffect() override;

    void SetLevel(int32_t level) override;
    void Render(const HvVector3& viewer, HvCamera* camera, float dt, float now) override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;

    bool PointSprites() const { return pointSprites_ != 0; }
    HvSpriteListNode* SpriteNode() const { return node_; }
    float MinSpeed() const { return minSpeed_; }
    float MaxSpeed() const { return maxSpeed_; }
    const std::vector<Flake>& Flakes() const { return flakes_; }
    const std::vector<HvVector3>& DriftDirections() const { return drift_; }

protected:
    void Spawn(float x, float y) override;

private:
    void CreateRenderObjects();
    // A flake in column (x, y) between the top and its ground, or inactive.
    void Seed(Flake& f, float x, float y, float top, bool fresh);

    std::vector<Flake> flakes_;
    float minSpeed_ = 0.85f, maxSpeed_ = 1.05f;
    uint8_t pointSprites_ = 0;
    HvSpriteListNode* node_ = nullptr;
    HvRenderStateSet* states_ = nullptr;
    float lastDrift_ = 0.0f;
    std::vector<HvVector3> drift_;
};
