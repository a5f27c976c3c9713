// HvScreenRect: a rectangle on the screen in viewport pixels, shared by
// portals, cameras and room views. Four floats in this order: minX (left
// edge), maxX (right edge), minY (top edge), maxY (bottom edge). A new
// rectangle is empty: the minima at +FLT_MAX and the maxima at -FLT_MAX.
#pragma once

#include <cfloat>

class HvScreenRect {
public:
    HvScreenRect() = default;
    HvScreenRect(float left, float right, float top, float bottom) : minX(left), maxX(right), minY(top), maxY(bottom)
    {
    }
    HvScreenRect(const HvScreenRect&) = default;
    HvScreenRect& operator=(const HvScreenRect&) = default;
    virtual ~HvScreenRect() = default;

    bool operator==(const HvScreenRect& o) const
    {
        return minX == o.minX && maxX == o.maxX && minY == o.minY && maxY == o.maxY;
    }

    float minX = FLT_MAX;
    float maxX = -FLT_MAX;
    float minY = FLT_MAX;
    float maxY = -FLT_MAX;
};
