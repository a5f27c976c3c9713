// The widgets' test surroundings: a drawer that records every surface drawn
// as quads in pixels (from the first and last vertex of each quad, the half
// pixel taken back) with their texture rectangles and colours, and a loader
// that reads one screen of records into a root, positioned and activated.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "UiTestEnv.h"
#include "ui/components/HvUISurface.h"

struct DrawnQuad {
    float l, t, r, b;     // pixels
    float s0, t0, s1, t1; // texture at the top-left and bottom-right vertex
    HvColor colour;       // of the top-left vertex
};

struct DrawnSurface {
    const HvUISurface* surface;
    std::vector<DrawnQuad> quads;
    std::vector<HvUIVertex> vertices;
};

class QuadRecorder {
public:
    QuadRecorder()
    {
        Drawn().clear();
        HvUISurface::SetDrawer(&Record);
    }
    ~QuadRecorder() { HvUISurface::SetDrawer(nullptr); }
    static std::vector<DrawnSurface>& Drawn()
    {
        static std::vector<DrawnSurface> drawn;
        return drawn;
    }
    static void Record(const HvUISurface& s)
    {
        DrawnSurface d{&s, {}, s.vertices};
        for (int32_t q = 0; q < s.DrawnQuads(); ++q) {
            const HvUIVertex& a = s.vertices[size_t(q) * 4];
            const HvUIVertex& z = s.vertices[size_t(q) * 4 + 3];
            d.quads.push_back({a.x * 640 + 0.5f, a.y * 480 + 0.5f, z.x * 640 + 0.5f, z.y * 480 + 0.5f, a.s, a.t, z.s,
                               z.t, a.colour});
        }
        Drawn().push_back(std::move(d));
    }
    void Clear() { Drawn().clear(); }
    const std::vector<DrawnSurface>& drawn() const { return Drawn(); }
};

// Reads a file holding one screen into a fresh root: true when read.
inline bool LoadScreen(HvRootContainer& root, const uires::Node& screen,
                       const std::vector<uires::Colour>& colours = {})
{
    uires::File f;
    f.tables = {colours};
    f.groups = 1;
    f.root.Add(screen);
    const std::vector<uint8_t> b = uires::Write(f);
    return root.LoadFromBytes(b.data(), b.size(), false);
}

inline void ExpectColour(const HvColor& got, const HvColor& want, const std::string& what)
{
    EXPECT_NEAR(got.red, want.red, 2e-3) << what;
    EXPECT_NEAR(got.green, want.green, 2e-3) << what;
    EXPECT_NEAR(got.blue, want.blue, 2e-3) << what;
    EXPECT_NEAR(got.alpha, want.alpha, 2e-3) << what;
}
