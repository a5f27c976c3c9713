// Pooled elements given back and taken again start from the defaults: a
// projected light does not hand its type's projector mode and switches to the
// next light (the explosions' flashes and the shots' glows share the pool),
// nor a tracer its loop to the next shot.
#include <gtest/gtest.h>

#include "effects/EffectManager.h"
#include "effects/elements/HvProjectedLightElement.h"
#include "effects/elements/HvTracerElement.h"
#include "render/tests/RenderTestDevice.h"

TEST(ProjectedLightReuse, ATypesSwitchesDoNotOutliveItsLight)
{
    rendertest::CountingDevice device;
    EffectManager library;
    library.Initialize();
    EffectManager::LoadSharedResources();
    HvProjectedLightElement::Args a;
    a.end = HvVector3(0, 30, 0);
    auto* typed = static_cast<HvProjectedLightElement*>(EffectManager::CreateWith(6, 2, &a));
    ASSERT_NE(typed, nullptr);
    ASSERT_EQ(typed->skipBackFaces, 1u) << "type 2 skips back faces";
    HvProjectedLightElement::Class::ReleaseAll(false);
    HvProjectedLightElement* plain = HvProjectedLightElement::Create(a);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mode, 0);
    EXPECT_EQ(plain->skipBackFaces, 0u);
    EXPECT_EQ(plain->clipToVolume, 0u);
    HvProjectedLightElement::Class::ReleaseAll(false);
    library.Shutdown();
}

TEST(TracerReuse, ALoopDoesNotOutliveItsTracer)
{
    HvTracerElement::Args a;
    a.end = HvVector3(1, 0, 0);
    HvTracerElement* looping = HvTracerElement::Create(a);
    ASSERT_NE(looping, nullptr);
    looping->loop = 1;
    HvTracerElement::Class::ReleaseAll(false);
    HvTracerElement* next = HvTracerElement::Create(a);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->loop, 0);
    HvTracerElement::Class::ReleaseAll(false);
}
