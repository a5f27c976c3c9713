// HvColorTable and HvColorTableMgr: the colour tables at the head of the UI
// resource file. Every UI colour is a 32-bit id: bits 20 to 31 pick the
// table, bits 0 to 15 the entry, bits 16 to 19 are ignored; 0xFFFFFFFF means
// none and callers test for it before the lookup.
//
// Stored colours keep 8 bits a channel: each channel is clamped to 0..1 (NaN
// becomes 0) so that no channel can spill into its neighbour, rounded to
// the nearest 255th, packed as ARGB and made back (0.5 reads back as 128/255).
//
// An id naming no table or entry gives the clear colour; each such id is
// logged once.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/ByteStream.h"
#include "foundation/HvWString.h"
#include "render/device/HvColor.h"

namespace HvUIColors {
// Set at program start: the background of components without a colour id,
// the text colour of a state without one, and the colour of text shadows.
extern const HvColor kClear;
extern const HvColor kWhite;
extern const HvColor kBlack;

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t Id(uint32_t table, uint32_t entry) { return table << 20 | (entry & 0xFFFF); }

// The 8-bit packed form of a colour (channels clamped first) and back.
uint32_t Pack(const HvColor& c);
HvColor Unpack(uint32_t argb);
} // namespace HvUIColors

class HvColorTable {
public:
    // A u32 colour count, then four f32 per colour. False on a count the bytes
    // left cannot hold or a short read; the table is then left empty.
    bool Read(core::ByteReader& in);

    std::vector<HvColor> entries;
    HvWString name{"Color"};
};

class HvColorTableMgr {
public:
    static HvColorTableMgr* Create();
    static HvColorTableMgr* Existing() { return s_instance; }
    static void Destroy();

    int32_t Initialize()
    {
        initialized_ = 1;
        return 0;
    }
    // A u32 table count, then the tables; all are appended, or none when the
    // bytes are short or a count runs past the end.
    bool Load(core::ByteReader& in);
    // Appends tables already read (the resource loader commits them this way).
    void Append(std::vector<std::unique_ptr<HvColorTable>> tables);
    // Entry (id & 0xFFFF) of table (id >> 20); a missing one gives fallback
    // (the clear colour by default) and one log line the first time.
    HvColor GetColor(uint32_t id, const HvColor& fallback = HvUIColors::kClear);
    int32_t GetTableCount() const { return static_cast<int32_t>(tables_.size()); }
    HvColorTable* GetTable(int32_t i) const
    {
        return i >= 0 && i < GetTableCount() ? tables_[static_cast<size_t>(i)].get() : nullptr;
    }

    // Reads a table count and the tables into out without touching the manager.
    static bool ReadTables(core::ByteReader& in, std::vector<std::unique_ptr<HvColorTable>>& out);

private:
    HvColorTableMgr() = default;

    std::vector<std::unique_ptr<HvColorTable>> tables_;
    std::set<uint32_t> loggedBadIds_;
    uint8_t initialized_ = 0;
    static inline HvColorTableMgr* s_instance = nullptr;
};

// The colour of an id through the manager; kNone, a missing manager and an
// id naming no colour give the fallback.
HvColor HvUIColor(uint32_t id, const HvColor& fallback);
