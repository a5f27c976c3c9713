// The colour animation's keys laid into a part's packed colours, and the
// colour fade's timing, stream form and clearing.
#include "effects/elements/ColourAnimationElement.h"
#include "effects/elements/ColourFadeElement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "effects/EffectManager.h"
#include "effects/tests/EffectTestKinds.h"
#include "scene/geometry/HvMeshPart.h"

namespace {

// The three vertices share one colour, so a test may check whichever index it likes. The caller
// owns the part, and an element made on it lives no longer than the part does.
std::unique_ptr<HvMeshPart> ColouredPart(const HvVertexColour& c)
{
    auto part = std::make_unique<HvMeshPart>();
    part->SetVertexCount(3);
    for (int32_t k = 0; k < 3; ++k) part->Vertex(k).colour = c;
    return part;
}

// Live elements sit in a list shared by the whole program, so what one test leaves behind would
// still be stepped by SetTime in the next. TearDown empties it.
struct ColourKeys : ::testing::Test {
    void TearDown() override
    {
        for (HvEffectElement* e = HvColorAnimElement::Live().Head(); e;) {
            // The successor is read before the release, because the walk can't go on from an
            // element already given back.
            HvEffectElement* next = HvEffectElementList::Next(e);
            HvColorAnimElement::Release(static_cast<HvColorAnimElement*>(e));
            e = next;
        }
    }
};

} // namespace

// Keys black at 0 and white at 1000 ms over a vertex colour of (1, 0.5, 1,
// 1): the packed bytes at each age.
TEST_F(ColourKeys, BlendOfTheKeysTimesTheVertexColour)
{
    // A packed colour holds alpha, red, green and blue from the high byte down. Each byte is key
    // times vertex channel times 255, rounded, so green at half strength is the byte that differs.
    struct {
        float age;
        uint32_t packed;
    } rows[] = {
        {0, 0x00000000u},      // black: every channel, alpha too, at 0
        {250, 0x40402040u},    // 0.25 x 255 = 63.75 -> 64; green 0.125 x 255 = 31.9 -> 32
        {500, 0x80804080u},    // 127.5 -> 128 (to even); green 63.75 -> 64
        {1000, 0xFFFF80FFu},   // white; green 127.5 -> 128
        {1500, 0x00000000u},   // past the last key: the first key's colour
    };
    HvColorAnimElement::SetTime(0.0f);
    auto part = ColouredPart({1.0f, 0.5f, 1.0f, 1.0f});
    HvColorAnimElement* e = HvColorAnimElement::Create(part.get(), 0.0f);
    ASSERT_EQ(part->effect3, e);
    e->AddKey(0.0f, HvColor{0, 0, 0, 0});
    e->AddKey(1000.0f, HvColor{1, 1, 1, 1});
    e->duration = 1000.0f;
    // The last row's age of 1500 lies past the duration of 1000. Without keep the element would be
    // gone by then and the first key's colour never written.
    e->keep = 1;
    // The first step after creation starts the element's clock. Taking that step at 0 makes each
    // time in the loop equal to the age in its row.
    HvColorAnimElement::SetTime(0.0f);
    for (const auto& r : rows) {
        HvColorAnimElement::SetTime(r.age);
        EXPECT_EQ(part->Vertex(1).packed, r.packed) << r.age;
    }
}

TEST_F(ColourKeys, HalfRoundsToTheEvenNeighbour)
{
    auto part = ColouredPart({1, 1, 1, 1});
    HvColorAnimElement* e = HvColorAnimElement::Create(part.get(), 0.0f);
    // Half of 255 is 127.5, midway between 127 and 128, and the even one is 128 or 0x80. With a
    // single key there is nothing to blend towards, so the colour holds at all three times.
    e->AddKey(0.0f, HvColor{1.0f, 0.5f, 0.0f, 1.0f});
    e->keep = 1;
    for (float t : {0.0f, 300.0f, 5000.0f}) {
        HvColorAnimElement::SetTime(t);
        EXPECT_EQ(part->Vertex(0).packed, 0xFFFF8000u) << "alpha 255, red 255, green 128, blue 0 at " << t;
    }
}

TEST_F(ColourKeys, DelayTimingAndTheGuards)
{
    HvColorAnimElement::SetTime(0.0f);
    auto part = ColouredPart({1, 1, 1, 1});
    // A recognisable value that no blend wrote, so a write by an element without keys would show.
    part->Vertex(0).packed = 0x12345678u;
    HvColorAnimElement* none = HvColorAnimElement::Create(part.get(), 0.0f);
    none->duration = 100.0f;
    HvColorAnimElement::SetTime(0.0f); // its first step starts its clock
    HvColorAnimElement::SetTime(50.0f);
    EXPECT_EQ(part->Vertex(0).packed, 0x12345678u) << "no keys: the colours are left alone";
    // The limit is a delay of 0 plus a duration of 100, and 101 is past it. From here the pointer
    // is only compared with the list, not followed.
    HvColorAnimElement::SetTime(101.0f);
    EXPECT_FALSE(HvColorAnimElement::Live().Contains(none)) << "gone past delay + duration";
    EXPECT_EQ(part->effect3, nullptr);

    // Two keys at one time: the first of them, no division by zero.
    HvColorAnimElement* same = HvColorAnimElement::Create(part.get(), 200.0f);
    same->AddKey(0.0f, HvColor{0, 1, 0, 1});
    same->AddKey(0.0f, HvColor{1, 0, 0, 1});
    same->keep = 1;
    // This step starts the second element's clock at 101, so the next one, at 250, is an age of
    // 149.
    HvColorAnimElement::SetTime(101.0f);
    HvColorAnimElement::SetTime(250.0f);
    EXPECT_EQ(part->Vertex(0).packed, 0xFF00FF00u);
    part.reset();
    EXPECT_FALSE(HvColorAnimElement::Live().Contains(same)) << "the part's death gives it back";
}

// Delay 500, duration 1000: start values until 500, halfway at 1000, end
// values at 1500, gone at 1501 unless kept; alpha never changes.
TEST(ColourFade, TimingTable)
{
    // The f column is the share of the way from start to end values: at 1000 it is (1000 - 500) /
    // 1000 = 0.5. It also gives the values a kept element holds at 1501.
    struct {
        float age, f;
        bool live;
    } rows[] = {{0, 0, true}, {250, 0, true}, {1000, 0.5f, true}, {1500, 1, true}, {1501, 1, false}};
    for (bool keep : {false, true}) {
        for (const auto& r : rows) {
            HvColorFadeElement* e =
                HvColorFadeElement::Create(HvColor{0, 0, 0, 0.3f}, HvColor{1, 0.5f, 0.2f, 1}, 2.0f, 4.0f, 500.0f,
                                           1000.0f, keep);
            // The first update only sets the start, here 10 and not 0, so the table's ages are
            // counted from the element's own start and not from the clock's zero.
            e->Update(10.0f);
            e->Update(10.0f + r.age);
            // An ended element has already been given back, so its fields are read, and it is
            // released, only when the live list still holds it.
            const bool live = HvColorFadeElement::Live().Contains(e);
            EXPECT_EQ(live, r.live || keep) << r.age;
            if (live) {
                EXPECT_NEAR(e->colour.red, r.f, 1e-6f) << r.age;
                EXPECT_NEAR(e->colour.green, 0.5f * r.f, 1e-6f);
                EXPECT_NEAR(e->colour.blue, 0.2f * r.f, 1e-6f);
                EXPECT_EQ(e->colour.alpha, 0.3f);
                EXPECT_NEAR(e->scale, 2.0f + 2.0f * r.f, 1e-6f);
                HvColorFadeElement::Release(e);
            }
        }
    }
}

TEST(ColourFade, ZeroDurationGivesTheEndValues)
{
    HvColorFadeElement* e =
        HvColorFadeElement::Create(HvColor{0, 0, 0, 1}, HvColor{1, 1, 1, 1}, 1.0f, 3.0f, 0.0f, 0.0f, true);
    // One update is enough: with no delay and no duration the fade is complete at age 0, without
    // dividing by the duration. Keep leaves the element there to be read.
    e->Update(0.0f);
    EXPECT_EQ(e->colour.red, 1.0f);
    EXPECT_EQ(e->scale, 3.0f);
    HvColorFadeElement::Release(e);
}

TEST(ColourFade, StreamFixtureAndClearing)
{
    using effecttest::Bytes;
    std::string body;
    const float floats[15] = {0, 0, 0, 0.5f, 1, 1, 1, 1, 0.25f, 0.25f, 0.25f, 0.5f, 1, 2, 1.5f};
    for (float f : floats) {
        uint32_t w = 0;
        std::memcpy(&w, &f, 4);
        // The bytes are laid low one first by shifting, so the fixture is the same whatever the
        // byte order of the machine.
        for (int i = 0; i < 4; ++i) body.push_back(char(w >> (8 * i)));
    }
    body += Bytes({7, 0, 0, 0, 0, 0, 0xFA, 0x43, 1, 0, 0, 0x7A, 0x44, 0, 0, 0x20, 0x41}); // target 7, 500, keep, 1000, 10
    // Fifteen floats make 60 bytes and the tail adds 17, so the body is 77 bytes long. A field
    // added to the stream form fails here first.
    ASSERT_EQ(body.size(), size_t(HvColorFadeElement::kBodyBytes));
    // A count of 1, the head (kind 5, index 0, saved, serial 3), the body.
    const std::string head = Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0, 0});
    const std::string stream = Bytes({1, 0, 0, 0}) + head + body;
    // The reader for kind 5 must be in place before ReadAll is asked for that kind. The last line
    // of the test takes it out again.
    HvColorFadeElement::Install();
    std::istringstream in(stream, std::ios::binary);
    ASSERT_TRUE(HvEffectKinds::ReadAll(5, in, HvEffectReadCheck{0})) << "no definitions: any index is taken";
    ASSERT_EQ(HvColorFadeElement::Live().Count(), 1);
    auto* e = static_cast<HvColorFadeElement*>(HvColorFadeElement::Live().Head());
    EXPECT_EQ(e->colour.red, 0.25f);
    EXPECT_EQ(e->colour.alpha, 0.5f);
    EXPECT_EQ(e->endScale, 2.0f);
    EXPECT_EQ(e->targetId, 7);
    EXPECT_EQ(e->delay, 500.0f);
    EXPECT_EQ(e->keep, 1);
    EXPECT_EQ(e->startTime, 10.0f);
    // The start time of 10 came from the stream, so this is an age of 690: past the delay of 500
    // and 190 / 1000 into the fade. The colour moves on, but alpha doesn't go towards its end
    // value of 1.
    e->Update(700.0f);
    EXPECT_EQ(e->colour.alpha, 0.5f) << "a stored alpha stays";
    std::ostringstream out(std::ios::binary);
    HvColorFadeElement::Class::WriteAll(out);
    // The update has changed the current colour and scale, so only the count and the head are
    // compared byte for byte. For the body the length must do.
    const std::string expected = Bytes({1, 0, 0, 0}) + head;
    ASSERT_EQ(out.str().size(), stream.size());
    EXPECT_EQ(out.str().substr(0, expected.size()), expected);
    // Cleared with the other effects.
    EffectManager library;
    library.Reset(false);
    EXPECT_EQ(HvColorFadeElement::Live().Count(), 0);
    HvEffectKinds::Install(5, nullptr);
}
