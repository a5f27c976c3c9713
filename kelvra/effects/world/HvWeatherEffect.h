// HvWeatherEffect: the base of the rain and the snow: the weather kind (0
// rain, 1 snow), an intensity level (0 light, 1 medium, 2 heavy; 2 when
// made), whether the particles have been placed around the viewer, and what
// rain and snow share: the shown count that moves towards a target by at most
// 200 particles a second, the disc around the viewer they live in, the ground
// below a particle, the dynamic vertex buffer and the texture states.
//
// Stream form: the level (32-bit, clamped to 0..2 on reading, and set through
// SetLevel), then what the subclass adds (rain and snow: the shown and the
// target count). The level leads the stream so that a restored weather keeps
// its intensity.
//
// Render skips a frame whose viewer or camera is not finite (the disc's
// rejection sampling would never end), and draws nothing while its vertex
// buffer is missing. Draws come from the generator handed in (the effects'
// own), never the game's shared one.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvVector3.h"
#include "effects/world/OrlWorldDraw.h"

class HvCamera;
class HvRandom;
class HvRenderStateSet;

class HvWeatherEffect {
public:
    static constexpr int32_t kRain = 0;
    static constexpr int32_t kSnow = 1;

    HvWeatherEffect(int32_t kind, HvRandom& random);
    virtual ~HvWeatherEffect();
    HvWeatherEffect(const HvWeatherEffect&) = delete;
    HvWeatherEffect& operator=(const HvWeatherEffect&) = delete;

    // Stores the level; the subclass derives its counts from it.
    virtual void SetLevel(int32_t level) = 0;
    // One frame around the viewer: dt the frame step and now the clock, in
    // seconds.
    virtual void Render(const HvVector3& viewer, HvCamera* camera, float dt, float now) = 0;
    virtual bool Read(std::istream& in);
    virtual bool Write(std::ostream& out) const;
    virtual void ReleaseDeviceObjects() = 0;
    virtual void RestoreDeviceObjects() = 0;

    int32_t Kind() const { return kind_; }
    int32_t Level() const { return level_; }
    bool Started() const { return started_ != 0; }
    int32_t ShownCount() const { return shown_; }
    int32_t TargetCount() const { return target_; }
    // Vertices the last frame wrote.
    uint32_t VerticesWritten() const { return written_; }
    bool HasVertexBuffer() const { return vertices_.Buffer() != nullptr; }

    // The shown count's move for a frame of dt seconds: trunc(200 dt), not
    // past the target.
    static int32_t StepTowards(int32_t shown, int32_t target, float dt);

protected:
    // The column top above the viewer, and the height the ground is probed from.
    static constexpr float kTop = 15.0f;
    static constexpr float kProbe = 900.0f;
    static bool Finite(const HvVector3& v);
    // The heading of the viewer's move since the last frame, as rain and snow
    // take it: the unit direction and distance of the move, or the camera's
    // forward and 0 when standing still; a move beyond radius respawns
    // (Spawn) and counts as none. The angle is against the x axis, signed.
    struct Heading {
        float x = 1.0f, y = 0.0f;
        float distance = 0.0f;
        float angle = 0.0f;
    };
    Heading TakeHeading(const HvVector3& viewer, const HvVector3& forward, float radius);
    virtual void Spawn(float x, float y) = 0;
    // A point uniform in the disc of radius r around (cx, cy).
    void PickInDisc(float cx, float cy, float r, float& x, float& y);
    // A point in the half-disc ahead of the heading, between r - distance and
    // r from the viewer.
    void PickAhead(const HvVector3& viewer, const Heading& h, float r, float& x, float& y);
    // The ground below (x, y) probed from 900 up, plus lift; viewer z - 10
    // when the world finds nothing.
    static float GroundBelow(float x, float y, float viewerZ, float lift);
    // Reads the shown and target counts, each clamped to 0..count.
    bool ReadCounts(std::istream& in, int32_t count);
    void WriteCounts(std::ostream& out) const;

    int32_t kind_;
    int32_t level_ = 2;
    uint8_t started_ = 0;
    HvVector3 viewer_;
    float centre_[2] = {0.0f, 0.0f};
    int32_t shown_ = 0;
    int32_t target_ = 0;
    uint32_t written_ = 0;
    HvRandom& random_;
    OrlDynamicVertices vertices_;
};

// The weather for a kind of message 401 (1 rain, 2 snow), or null.
HvWeatherEffect* HvMakeWeather(int32_t messageKind, HvRandom& random);
// The weather of a saved kind (0 rain, 1 snow), or null.
HvWeatherEffect* HvMakeSavedWeather(int32_t kind, HvRandom& random);
