// CSize and CRect: the class library's size and rectangle values over the
// Windows records, with the few members their callers use. A rectangle's
// right and bottom lie outside it; it is empty when it has no width or no
// height.
#pragma once

#include "win/Win.h"

class CSize : public SIZE {
public:
    CSize() = default;
    CSize(LONG x, LONG y)
    {
        cx = x;
        cy = y;
    }
    bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
};

class CRect : public RECT {
public:
    CRect() = default;
    CRect(LONG l, LONG t, LONG r, LONG b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    CRect(const RECT& r) : RECT(r) {}
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    CSize Size() const { return {Width(), Height()}; }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    void SetRectEmpty() { left = top = right = bottom = 0; }
    bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};
