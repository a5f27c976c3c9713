// Icon rows: a picture stamped again and again in rows, as many times as the
// owner's counts say. HvTexturedQuad (type 31) draws up to two rows of 6 x 6
// icons 7 pixels apart, row 1 six pixels above row 0, row r with picture r;
// HvTexturedRect (type 30) up to four rows of icons of its own size, 14
// pixels apart and rows 32 pixels apart, all with picture 0. One draw of the
// one-quad surface per icon; counts start at 0 and a negative count draws
// nothing. Type 31 needs two source rectangles and a texture size.
#pragma once

#include <array>

#include "ui/components/HvComponent.h"

class HvIconRowBase : public HvComponent {
public:
    void Render() override;

    int32_t currentRow = 0;
    int32_t currentIcon = 0;

protected:
    virtual int32_t RowCount() const = 0;
    virtual int32_t CountOf(int32_t row) const = 0;
    HvColor IconColour() const;
};

class HvTexturedQuad : public HvIconRowBase {
public:
    void BuildGeometry() override;
    bool Load(HvUILoad& load) override;

    std::array<int32_t, 2> counts{0, 0};

protected:
    int32_t RowCount() const override { return 2; }
    int32_t CountOf(int32_t row) const override { return counts[size_t(row)]; }
};

class HvTexturedRect : public HvIconRowBase {
public:
    void BuildGeometry() override;
    bool Load(HvUILoad& load) override;

    std::array<int32_t, 4> counts{0, 0, 0, 0};

protected:
    int32_t RowCount() const override { return 4; }
    int32_t CountOf(int32_t row) const override { return counts[size_t(row)]; }
};
