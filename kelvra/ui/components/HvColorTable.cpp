/*
 * Turns stored colours into tables and answers colour ids from them. Reading is staged: the bytes
 * are parsed into separate tables, and these join the single shared manager only when all of them
 * were good. Lookups go from HvUIColor to the manager to a table, and a failure at any step gives
 * the caller's fallback. Before Create and after Destroy there is no manager, which HvUIColor
 * treats as one more such failure.
 */
#include "ui/components/HvColorTable.h"

#include <cmath>

#include "foundation/HvLog.h"

namespace HvUIColors {
const HvColor kClear{0, 0, 0, 0};
const HvColor kWhite{1, 1, 1, 1};
const HvColor kBlack{0, 0, 0, 1};

namespace {
// Rounds rather than truncates: 0.8 gives 204.
uint32_t Channel(float v)
{
    if (!(v > 0.0f)) return 0; // NaN and negatives
    if (v >= 1.0f) return 255;
    return static_cast<uint32_t>(std::lround(v * 255.0f));
}
} // namespace

uint32_t Pack(const HvColor& c)
{
    return Channel(c.alpha) << 24 | Channel(c.red) << 16 | Channel(c.green) << 8 | Channel(c.blue);
}

HvColor Unpack(uint32_t argb)
{
    HvColor c;
    c.red = float(argb >> 16 & 0xFF) / 255.0f;
    c.green = float(argb >> 8 & 0xFF) / 255.0f;
    c.blue = float(argb & 0xFF) / 255.0f;
    c.alpha = float(argb >> 24) / 255.0f;
    return c;
}
} // namespace HvUIColors

bool HvColorTable::Read(core::ByteReader& in)
{
    entries.clear();
    const uint32_t count = in.U32();
    // A colour takes 16 bytes. Dividing the bytes left avoids the overflow that count * 16 could
    // have, and the test precedes reserve so that a bad count cannot ask for a huge allocation.
    if (!in.Ok() || count > in.Remaining() / 16) {
        in.Fail();
        return false;
    }
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        HvColor c;
        c.red = in.F32();
        c.green = in.F32();
        c.blue = in.F32();
        c.alpha = in.F32();
        // Packing and unpacking at once snaps the channels to their 8-bit steps, so later
        // comparisons and draws see the same value.
        entries.push_back(HvUIColors::Unpack(HvUIColors::Pack(c)));
    }
    if (!in.Ok()) entries.clear();
    return in.Ok();
}

HvColorTableMgr* HvColorTableMgr::Create()
{
    if (!s_instance) s_instance = new HvColorTableMgr();
    return s_instance;
}

void HvColorTableMgr::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

bool HvColorTableMgr::ReadTables(core::ByteReader& in, std::vector<std::unique_ptr<HvColorTable>>& out)
{
    out.clear();
    const uint32_t count = in.U32();
    // Each table needs at least its own count.
    if (!in.Ok() || count > in.Remaining() / 4) {
        in.Fail();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        auto table = std::make_unique<HvColorTable>();
        if (!table->Read(in)) {
            out.clear();
            return false;
        }
        out.push_back(std::move(table));
    }
    return true;
}

bool HvColorTableMgr::Load(core::ByteReader& in)
{
    std::vector<std::unique_ptr<HvColorTable>> tables;
    if (!ReadTables(in, tables)) return false;
    Append(std::move(tables));
    return true;
}

// New tables go behind the existing ones, so ids already in use keep their meaning while the new
// file's tables start at the old count.
void HvColorTableMgr::Append(std::vector<std::unique_ptr<HvColorTable>> tables)
{
    for (auto& t : tables) tables_.push_back(std::move(t));
}

HvColor HvColorTableMgr::GetColor(uint32_t id, const HvColor& fallback)
{
    // Id 0x00300002 means table 3, entry 2. The shift leaves at most 4095, so the cast cannot turn
    // negative.
    const HvColorTable* table = GetTable(static_cast<int32_t>(id >> 20));
    const uint32_t entry = id & 0xFFFF;
    if (table && entry < table->entries.size()) return table->entries[entry];
    if (loggedBadIds_.insert(id).second)
        HvLog::Line("HvColorTableMgr::GetColor() no colour for id ", id, " (table ", id >> 20, ", entry ", entry, ")");
    return fallback;
}

HvColor HvUIColor(uint32_t id, const HvColor& fallback)
{
    // Tested before the lookup, or "no colour" would be logged as a bad id.
    if (id == HvUIColors::kNone) return fallback;
    HvColorTableMgr* mgr = HvColorTableMgr::Existing();
    if (!mgr) return fallback;
    return mgr->GetColor(id, fallback);
}
