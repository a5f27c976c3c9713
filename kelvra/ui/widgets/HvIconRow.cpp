/*
 * Draws rows of icons by building and drawing one quad again for each icon. Render puts the
 * position into currentRow and currentIcon, and BuildGeometry of the subclass reads them to place
 * the quad and pick its picture. Load turns the rectangles in use into texture coordinates
 * beforehand.
 */
#include "ui/widgets/HvIconRow.h"

#include "ui/components/HvColorTable.h"
#include "ui/widgets/HvWidgetKit.h"

using namespace HvWidgetKit;

HvColor HvIconRowBase::IconColour() const { return colourIds.empty() ? HvUIColors::kClear : ColourOf(*this, 0); }

void HvIconRowBase::Render()
{
    if (!GetSurface()) return;
    for (int32_t r = 0; r < RowCount(); ++r) {
        for (int32_t i = 0; i < CountOf(r); ++i) {
            currentRow = r;
            currentIcon = i;
            BuildGeometry();
            GetSurface()->Draw();
        }
    }
    // Back to 0, so a BuildGeometry called outside this loop builds the first icon.
    currentRow = currentIcon = 0;
}

bool HvTexturedQuad::Load(HvUILoad& load)
{
    if (!HvComponent::Load(load)) return false;
    if (!NeedRects(load, *this, 2)) return true;
    DivideRects(*this, 0, 2);
    return true;
}

void HvTexturedQuad::BuildGeometry()
{
    if (!GetSurface()) return;
    // Row 1 lies above row 0: with screenY 100, row 0 starts at 106 and row 1 at 100. Icon 3
    // starts 21 pixels right of screenX.
    const float l = float(screenX) + 7.0f * float(currentIcon), t = float(screenY) + 6.0f - 6.0f * float(currentRow);
    SetPixelQuad(*this, 0, l, t, l + 6, t + 6,
                 size_t(currentRow) < sourceRects.size() ? &sourceRects[size_t(currentRow)] : nullptr, IconColour());
    ++GetSurface()->verticesChanged;
}

bool HvTexturedRect::Load(HvUILoad& load)
{
    if (!HvComponent::Load(load)) return false;
    if (!NeedTextureForRects(load, *this)) return true;
    DivideRects(*this, 0, 1);
    return true;
}

void HvTexturedRect::BuildGeometry()
{
    if (!GetSurface()) return;
    const float l = float(screenX) + 14.0f * float(currentIcon), t = float(screenY) + 32.0f * float(currentRow);
    SetPixelQuad(*this, 0, l, t, l + float(width), t + float(height),
                 sourceRects.empty() ? nullptr : &sourceRects[0], IconColour());
    ++GetSurface()->verticesChanged;
}
