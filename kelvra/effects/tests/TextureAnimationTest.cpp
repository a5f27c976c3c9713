// The texture and material animations on a mesh part: flip-book frames
// forwards and backwards, scroll and rotation of the coordinates, the clock
// of the material form, the guards for zero cycles and periods, and the
// part's link (the part's death gives the element back).
#include "effects/elements/TextureAnimationElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "effects/EffectManager.h"
#include "scene/geometry/HvMeshPart.h"

namespace {

// A part of four vertices at the unit square's corners.
std::unique_ptr<HvMeshPart> SquarePart()
{
    auto part = std::make_unique<HvMeshPart>();
    part->SetVertexCount(4);
    const HvTexCoord uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int32_t k = 0; k < 4; ++k) {
        part->Vertex(k).uv[0] = uv[k];
        part->Vertex(k).uv[1] = uv[k];
    }
    return part;
}

std::vector<void*> FourStates()
{
    static int slots[4];
    return {&slots[0], &slots[1], &slots[2], &slots[3]};
}

template <class E>
struct AnimFixture {
    AnimFixture() { E::SetTime(0.0f); }
    ~AnimFixture()
    {
        for (HvEffectElement* e = E::Live().Head(); e;) {
            HvEffectElement* next = HvEffectElementList::Next(e);
            E::Release(static_cast<E*>(e));
            e = next;
        }
    }
};

} // namespace

// Cycle 1000 ms, 4 frames: 250 ms a frame, from the first step; backwards
// with a negative cycle; the time offset shifts the phase; a negative
// elapsed time takes its magnitude.
TEST(TextureAnimation, FlipBookFrames)
{
    AnimFixture<HvTextureAnimElement> fixture;
    struct {
        float cycle, offset, age;
        int32_t frame;
    } rows[] = {{1000, 0, 0, 0},     {1000, 0, 249, 0},   {1000, 0, 250, 1},  {1000, 0, 499, 1},
                {1000, 0, 750, 3},   {1000, 0, 999, 3},   {1000, 0, 1000, 0}, {-1000, 0, 0, 3},
                {-1000, 0, 260, 2},  {-1000, 0, 510, 1},  {-1000, 0, 760, 0}, {1000, 250, 250, 0},
                {1000, 500, 250, 1}, {0, 0, 500, -1}};
    for (const auto& r : rows) {
        auto part = SquarePart();
        HvTextureAnimElement::SetTime(100.0f);
        HvTextureAnimElement* e = HvTextureAnimElement::Create(part.get(), r.offset);
        ASSERT_NE(e, nullptr);
        e->SetFlipBook(FourStates(), r.cycle);
        HvTextureAnimElement::SetTime(100.0f); // the first step starts the clock
        HvTextureAnimElement::SetTime(100.0f + r.age);
        EXPECT_EQ(e->ShownFrame(), r.frame) << r.cycle << " " << r.offset << " " << r.age;
        HvTextureAnimElement::Release(e);
    }
}

TEST(TextureAnimation, EmptyFrameListLeavesTheTextureAlone)
{
    AnimFixture<HvTextureAnimElement> fixture;
    auto part = SquarePart();
    HvTextureAnimElement* e = HvTextureAnimElement::Create(part.get(), 0.0f);
    e->SetFlipBook({}, 1000.0f);
    for (float t = 0.0f; t < 2000.0f; t += 100.0f) HvTextureAnimElement::SetTime(t);
    EXPECT_EQ(e->ShownFrame(), -1);
}

// Scroll and rotation of stage 0 (the part has one set of coordinates).
TEST(TextureAnimation, ScrollAndRotate)
{
    AnimFixture<HvTextureAnimElement> fixture;
    {
        auto part = SquarePart();
        part->texSetCount = 1;
        HvTextureAnimElement::SetTime(0.0f);
        HvTextureAnimElement* e = HvTextureAnimElement::Create(part.get(), 0.0f);
        e->SetCoordinates(0, 2000.0f, 0.0f); // U only
        e->SetFlipBook(FourStates(), 1000.0f); // its step starts the clock
        HvTextureAnimElement::SetTime(0.0f);
        HvTextureAnimElement::SetTime(500.0f);
        EXPECT_NEAR(e->uOffset, 0.25f, 1e-6f);
        EXPECT_NEAR(part->Vertex(1).uv[0].u, 1.25f, 1e-6f);
        EXPECT_EQ(part->Vertex(1).uv[0].v, 0.0f) << "a zero V period leaves V alone";
        for (float t = 520.0f; t <= 2100.0f; t += 20.0f) HvTextureAnimElement::SetTime(t);
        EXPECT_NEAR(e->uOffset, 0.05f, 1e-4f) << "wrapped once past 1";
        EXPECT_TRUE(std::isfinite(e->vOffset));
        HvTextureAnimElement::Release(e);
    }
    {
        auto part = SquarePart();
        HvTextureAnimElement::SetTime(0.0f);
        HvTextureAnimElement* e = HvTextureAnimElement::Create(part.get(), 0.0f);
        e->SetCoordinates(1, 4000.0f, 0.0f);
        e->SetFlipBook(FourStates(), 1000.0f);
        HvTextureAnimElement::SetTime(0.0f);
        HvTextureAnimElement::SetTime(1000.0f);
        // A quarter turn about (0.5, 0.5): (1, 0) goes to (1, 1), (0, 0) to (1, 0).
        EXPECT_NEAR(part->Vertex(1).uv[0].u, 1.0f, 1e-5f);
        EXPECT_NEAR(part->Vertex(1).uv[0].v, 1.0f, 1e-5f);
        EXPECT_NEAR(part->Vertex(0).uv[0].u, 1.0f, 1e-5f);
        EXPECT_NEAR(part->Vertex(0).uv[0].v, 0.0f, 1e-5f);
        HvTextureAnimElement::Release(e);
    }
}

TEST(TextureAnimation, WithoutFlipBookTheFirstStepIsNowPlusOne)
{
    AnimFixture<HvTextureAnimElement> fixture;
    auto part = SquarePart();
    HvTextureAnimElement* e = HvTextureAnimElement::Create(part.get(), 0.0f);
    e->SetCoordinates(0, 1000.0f, 1000.0f);
    HvTextureAnimElement::SetTime(99.0f);
    EXPECT_NEAR(e->uOffset, 0.1f, 1e-6f) << "(99 + 1) / 1000";
    HvTextureAnimElement::SetTime(149.0f);
    EXPECT_NEAR(e->uOffset, 0.15f, 1e-6f) << "then the frame's step";
}

TEST(TextureAnimation, OtherPartTypesGetFramesButNoCoordinates)
{
    AnimFixture<HvTextureAnimElement> fixture;
    auto part = SquarePart();
    part->typeId = 3;
    HvTextureAnimElement* e = HvTextureAnimElement::Create(part.get(), 0.0f);
    e->SetFlipBook(FourStates(), 1000.0f);
    e->SetCoordinates(0, 1000.0f, 1000.0f);
    HvTextureAnimElement::SetTime(0.0f);
    HvTextureAnimElement::SetTime(600.0f);
    EXPECT_EQ(e->ShownFrame(), 2);
    EXPECT_EQ(part->Vertex(1).uv[0].u, 1.0f);
}

TEST(TextureAnimation, ZeroPeriodsAreLeftAlone)
{
    AnimFixture<HvTextureAnimElement> fixture;
    auto part = SquarePart();
    HvTextureAnimElement* e = HvTextureAnimElement::Create(part.get(), 0.0f);
    e->SetCoordinates(1, 0.0f, 0.0f);
    for (float t = 0.0f; t < 500.0f; t += 50.0f) HvTextureAnimElement::SetTime(t);
    EXPECT_EQ(e->angle, 0.0f);
    EXPECT_NEAR(part->Vertex(2).uv[0].u, 1.0f, 1e-6f);
}

TEST(TextureAnimation, PartsDeathGivesTheElementBack)
{
    AnimFixture<HvTextureAnimElement> fixture;
    auto part = SquarePart();
    HvTextureAnimElement* e = HvTextureAnimElement::Create(part.get(), 0.0f);
    EXPECT_EQ(part->effect1, e);
    const int32_t live = HvTextureAnimElement::Live().Count();
    part.reset();
    EXPECT_EQ(HvTextureAnimElement::Live().Count(), live - 1);
    // A second element for one part replaces the first.
    auto other = SquarePart();
    HvTextureAnimElement* a = HvTextureAnimElement::Create(other.get(), 0.0f);
    HvTextureAnimElement* b = HvTextureAnimElement::Create(other.get(), 0.0f);
    EXPECT_FALSE(HvTextureAnimElement::Live().Contains(a));
    EXPECT_EQ(other->effect1, b);
}

// The material form: its clock is the library's (kind 0's step drives it),
// and its periods are milliseconds from the image's seconds as for kind 0.
TEST(MaterialAnimation, DrivenByTheLibrarysTime)
{
    AnimFixture<HvMaterialAnimElement> fixture;
    HvTextureAnimElement::Install();
    HvMaterialAnimElement::Install();
    auto part = SquarePart();
    part->texSetCount = 2;
    HvMaterialAnimElement* e = HvMaterialAnimElement::Create(part.get(), 0.0f);
    EXPECT_EQ(part->effect2, e);
    e->SetFlipBook(FourStates(), 1000.0f);
    e->SetCoordinates(0, 2000.0f, 0.0f);
    EffectManager library;
    library.Update(1000.0f, nullptr);
    library.Update(1500.0f, nullptr);
    EXPECT_EQ(e->ShownFrame(), 2);
    EXPECT_NEAR(part->Vertex(0).uv[0].u, 0.25f, 1e-6f) << "the first pair, whatever the sets";
    EXPECT_EQ(part->Vertex(0).uv[1].u, 0.0f);
    HvEffectKinds::Install(0, nullptr);
    HvEffectKinds::Install(1, nullptr);
}

TEST(MaterialAnimation, NegativeElapsedTakesItsMagnitude)
{
    AnimFixture<HvMaterialAnimElement> fixture;
    auto part = SquarePart();
    HvMaterialAnimElement::SetTime(0.0f);
    HvMaterialAnimElement* e = HvMaterialAnimElement::Create(part.get(), 600.0f);
    e->SetFlipBook(FourStates(), 1000.0f);
    HvMaterialAnimElement::SetTime(0.0f);
    HvMaterialAnimElement::SetTime(100.0f); // elapsed -500: |-0.5| of the cycle
    EXPECT_EQ(e->ShownFrame(), 2);
}
