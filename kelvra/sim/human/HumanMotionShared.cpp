/*
 * Gives the motion handlers their channel and motion names as lasting strings, the progress-view
 * calls and the lookups of what a soldier holds. The strings are built on first use, so playing a
 * motion each frame allocates no name. ShowView stores the view's id in itemViewId, and HideView
 * hides by that id. The item helpers accept a null item.
 */
#include "sim/human/HumanMotionShared.h"

#include "data/InventoryItem.h"
#include "foundation/HvLog.h"
#include "foundation/HvLogOnce.h"

namespace humanmotion {

const HvString& MotionString(int32_t index)
{
    // The table is never freed, so references handed out stay valid to the end of the run.
    static const HvString* names = [] {
        HvString* table = new HvString[kMotionNameCount];
        for (int32_t i = 0; i < kMotionNameCount; ++i) table[i] = HvString(kMotionNames[i]);
        return table;
    }();
    // An index outside the table falls back to entry 0.
    return names[index >= 0 && index < kMotionNameCount ? index : 0];
}

const HvString& EmptyChannel()
{
    static const HvString empty;
    return empty;
}

void NoteIfMissing(const HumanMotion& m, int32_t motion)
{
    if (motion <= 0 || motion >= kMotionNameCount || !HumanMotion::GetSharedMotionTable() || m.FindMotion(motion))
        return;
    static HvLogOnce missing("HumanMotion: missing motions");
    HvLog* log = HvLog::Get();
    if (log && missing.First(kMotionNames[motion])) {
        *log << "HumanMotion: no motion " << kMotionNames[motion] << "; the motion playing goes on\n";
        log->Flush();
    }
}

bool ShowsViews(const SimHuman& h) { return h.IsPlayerControlled() || h.cameraViewed; }

void ShowView(HumanMotion& m, int32_t kind, float progress)
{
    IHumanProgressView* view = HumanMotion::GetProgressView();
    // A soldier who is no longer watched has the view hidden rather than left standing.
    if (!m.owner || !ShowsViews(*m.owner)) {
        HideView(m);
        return;
    }
    if (!view) return;
    m.itemViewId = view->ShowProgressView(progress, kind);
    view->SetViewVisible(true, m.itemViewId);
}

void HideView(HumanMotion& m)
{
    if (IHumanProgressView* view = HumanMotion::GetProgressView()) view->SetViewVisible(false, m.itemViewId);
}

InventoryItem* ItemInSlot(SimHuman& h, uint8_t slot) { return slot == 255 ? nullptr : h.GetInventoryItem(slot); }
InventoryItem* ItemInHand(SimHuman& h) { return ItemInSlot(h, SelectedSlot(h)); }
bool IsThrown(const InventoryItem* item) { return item && item->IsThrownItem(); }
bool IsHandHeld(const InventoryItem* item) { return item && item->IsHandHeldItem(); }

int32_t ItemClass(const InventoryItem* item)
{
    return IsHandHeld(item) ? static_cast<const HandHeldItem*>(item)->GetItemType() : -1;
}

int32_t* ItemCount(InventoryItem* item)
{
    // Null for an uncounted item, so callers must test before they dereference.
    if (!IsThrown(item) && !IsHandHeld(item)) return nullptr;
    return &static_cast<CountedItem*>(item)->count;
}

} // namespace humanmotion
