/*
 * Connects numeric widget types to code that creates the widgets: each table slot filled here
 * holds a function that makes one widget class.
 */
#include "ui/widgets/HvWidgetTypes.h"

#include <new>

#include "ui/widgets/HvChatBox.h"
#include "ui/widgets/HvDialog.h"
#include "ui/widgets/HvFramedText.h"
#include "ui/widgets/HvIconRow.h"
#include "ui/widgets/HvLineList.h"
#include "ui/widgets/HvPager.h"
#include "ui/widgets/HvPicture.h"
#include "ui/widgets/HvStatsGraph.h"

namespace {
template <class T>
HvComponent* Make()
{
    // Gives null when memory runs out instead of throwing, so the pointer needs a check before
    // use.
    return new (std::nothrow) T();
}
} // namespace

namespace HvWidgetTypes {
// The table must have at least 32 entries, because slot 31 is written. Slots not assigned here,
// such as 27 and 29, keep what they held.
void Register(HvComponentFactory::Constructor* t)
{
    t[4] = &Make<HvSprite>;
    t[9] = &Make<HvPager>;
    t[10] = &Make<HvPicture>;
    t[11] = &Make<HvTextureImage>;
    t[12] = &Make<HvTextureImageContainer>;
    t[13] = &Make<HvFramedText13>;
    t[14] = &Make<HvFramedText14>;
    t[15] = &Make<HvFramedText15>;
    t[16] = &Make<HvFramedText16>;
    t[17] = &Make<HvFramedText17>;
    t[18] = &Make<HvFramedText18>;
    t[19] = &Make<HvFramedText19>;
    t[20] = &Make<HvDialog>;
    t[21] = &Make<HvChatBox>;
    t[22] = &Make<HvTitledLineList>;
    t[23] = &Make<HvLineList>;
    t[24] = &Make<HvTextComponent24>;
    t[25] = &Make<HvStatsGraph>;
    t[26] = &Make<HvEditDialog>;
    t[28] = &Make<HvFramedText28>;
    t[30] = &Make<HvTexturedRect>;
    t[31] = &Make<HvTexturedQuad>;
}
} // namespace HvWidgetTypes
