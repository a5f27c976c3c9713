/*
 * Blends a colour and a scale from start to end values over time and keeps the current result in
 * public fields. Create or ReadBody fills an element, and the kind's update hook runs UpdateAll,
 * which steps each live element and lets it release itself when its time is over. ReadBody and
 * WriteBody have to keep the same field order, as the stream carries no field marks.
 */
#include "effects/elements/ColourFadeElement.h"

#include <cstdint>
#include <istream>
#include <ostream>

#include "foundation/HvStreamIO.h"

namespace {

bool CfReadColour(std::istream& in, HvColor& c)
{
    return ReadLE(in, c.red) && ReadLE(in, c.green) && ReadLE(in, c.blue) && ReadLE(in, c.alpha);
}

void CfWriteColour(std::ostream& out, const HvColor& c)
{
    WriteLE(out, c.red);
    WriteLE(out, c.green);
    WriteLE(out, c.blue);
    WriteLE(out, c.alpha);
}

} // namespace

HvColorFadeElement* HvColorFadeElement::Create(const HvColor& from, const HvColor& to, float scaleFrom, float scaleTo,
                                               float delayMs, float durationMs, bool keepIt)
{
    HvColorFadeElement* e = Class::Create();
    if (!e) return nullptr;
    // The current values begin as the start values, so a reader sees a sound colour and scale
    // before the first Update.
    e->startColour = e->colour = from;
    e->endColour = to;
    e->startScale = e->scale = scaleFrom;
    e->endScale = scaleTo;
    e->delay = delayMs;
    e->duration = durationMs;
    e->keep = keepIt ? 1 : 0;
    // Negative means not started; the first Update puts its own time here.
    e->startTime = -1.0f;
    return e;
}

void HvColorFadeElement::UpdateAll(float timeMs)
{
    for (HvEffectElement* e = Live().Head(); e;) {
        // Fetched before the step, since Update may release the element and unlink it.
        HvEffectElement* next = HvEffectElementList::Next(e);
        static_cast<HvColorFadeElement*>(e)->Update(timeMs);
        e = next;
    }
}

void HvColorFadeElement::Install()
{
    static const HvEffectKindOps ops = [] {
        HvEffectKindOps o = Class::DefaultOps();
        o.update = [](float ms, HvCamera*) { UpdateAll(ms); };
        // No definition makes colour fades, so a saved one names none: any
        // effect index is taken (the library restores only registered ones).
        o.readAll = [](std::istream& in, const HvEffectReadCheck&) {
            return Class::ReadAll(in, HvEffectReadCheck{INT32_MAX});
        };
        return o;
    }();
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::ColorFade), &ops);
}

void HvColorFadeElement::Update(float t)
{
    if (startTime < 0.0f) startTime = t;
    // The comparison is strict: with delay 100 and duration 400 the element still shows its end
    // values at age 500 and goes at the first step after that.
    if (!keep && duration + delay < t - startTime) {
        Release(this);
        return;
    }
    float f = 1.0f; // a duration of 0: the end values at once
    if (duration > 0.0f) {
        // Started at 1000 with delay 100 and duration 400, time 1300 gives x = 200 and f = 0.5, so
        // a red from 0.2 to 1.0 stands at 0.6. During the delay x is held at 0 and the start
        // values show.
        float x = t - startTime - delay;
        if (!(x > 0.0f)) x = 0.0f;
        if (x > duration) x = duration;
        f = x / duration;
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    }
    colour.red = startColour.red + (endColour.red - startColour.red) * f;
    colour.green = startColour.green + (endColour.green - startColour.green) * f;
    colour.blue = startColour.blue + (endColour.blue - startColour.blue) * f;
    scale = startScale + (endScale - startScale) * f;
}

bool HvColorFadeElement::ReadBody(std::istream& in)
{
    // Reading stops at the first field that fails, with the earlier ones already overwritten, so
    // an element whose read returned false is not fit for use.
    return CfReadColour(in, startColour) && CfReadColour(in, endColour) && CfReadColour(in, colour) &&
           ReadLE(in, startScale) && ReadLE(in, endScale) && ReadLE(in, scale) && ReadLE(in, targetId) &&
           ReadLE(in, delay) && ReadLE(in, keep) && ReadLE(in, duration) && ReadLE(in, startTime);
}

void HvColorFadeElement::WriteBody(std::ostream& out) const
{
    CfWriteColour(out, startColour);
    CfWriteColour(out, endColour);
    CfWriteColour(out, colour);
    WriteLE(out, startScale);
    WriteLE(out, endScale);
    WriteLE(out, scale);
    WriteLE(out, targetId);
    WriteLE(out, delay);
    WriteLE(out, keep);
    WriteLE(out, duration);
    // Saved as it stands: a negative value, from an element that was never stepped, makes the
    // clock start at the first Update after loading.
    WriteLE(out, startTime);
}

void HvColorFadeElement::OnRelease()
{
    // The target pointer is dropped so that a pooled element holds no link to its last target. The
    // keep flag, duration and start time are not reset here; Create and ReadBody both write them.
    delay = 0.0f;
    target = nullptr;
    targetId = -1;
    startScale = endScale = scale = 1.0f;
    startColour = endColour = colour = HvColor{1, 1, 1, 1};
    HvEffectElement::OnRelease();
}
