// Element kinds for the tests: small classes of real kind numbers with one
// field of their own, installed in the kinds' table like a built kind.
#pragma once

#include <sstream>
#include <string>

#include "effects/HvEffectElement.h"
#include "foundation/HvStreamIO.h"

namespace effecttest {

template <uint32_t Kind>
class Element : public HvEffectElement {
public:
    using Class = HvEffectElementClass<Element, Kind>;
    Element() { elementKind = Kind; }
    // Body: value, owner's host id.
    bool ReadBody(std::istream& in) override { return ReadLE(in, value) && ReadLE(in, ownerId); }
    void WriteBody(std::ostream& out) const override
    {
        WriteLE(out, value);
        WriteLE(out, ownerId);
    }
    void OnRelease() override
    {
        HvEffectElement::OnRelease();
        value = 0;
        ++releases;
    }
    int32_t value = 0;
    static inline int32_t releases = 0;
    static inline int32_t updates = 0, draws = 0;
    static inline float lastTime = 0;

    static void Install()
    {
        static HvEffectKindOps ops = [] {
            HvEffectKindOps o = Class::DefaultOps();
            o.update = [](float ms, HvCamera*) {
                lastTime = ms;
                for (HvEffectElement* e = Class::Live().Head(); e; e = HvEffectElementList::Next(e)) ++updates;
            };
            o.draw = [](HvCamera*) {
                for (HvEffectElement* e = Class::Live().Head(); e; e = HvEffectElementList::Next(e)) ++draws;
            };
            return o;
        }();
        HvEffectKinds::Install(Kind, &ops);
    }
    static void Uninstall()
    {
        Class::ReleaseAll(false);
        HvEffectKinds::Install(Kind, nullptr);
    }
};

using Billboard = Element<4>;
using Halo = Element<14>;

// Bytes of a stream as a string, for fixtures built byte by byte.
inline std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

} // namespace effecttest
