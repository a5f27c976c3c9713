// HvStringTable: one numbered table of localised texts from "strings.res".
//
// A text id's low 20 bits index the table; an index past the end gives the
// visible missing-text message "NULL table=String, idx=<index>". Each entry keeps
// the 16-bit value stored with it, and the table keeps its extra texts; nothing
// here reads either.
//
// Byte form (little-endian): u32 entry count; per entry a wide string (i32
// count, that many 8-bit characters) and a u16 value; u32 extra count; that many
// wide strings. Read checks every count against the bytes left before
// allocating and fails, keeping what it read whole, on a short or bad record.
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvWString.h"

#include <cstdint>
#include <istream>

struct HvStringTableEntry {
    HvWString text;
    uint16_t value = 0;
};

class HvStringTable {
public:
    HvStringTable();
    virtual ~HvStringTable() = default;

    HvWString GetText(uint32_t id) const;
    bool IsValidIndex(uint32_t id) const;
    // '%' and a digit d is argument d (a null one adds nothing); "%%" is one
    // '%'; '%' and another character keeps both; a final '%' is dropped.
    HvWString FormatText(uint32_t id, const char16_t* const args[10]) const;
    // Reads one table record from a binary stream; false on a short or bad record.
    bool Read(std::istream& in);

    int32_t GetEntryCount() const { return entries_.Count(); }
    const HvStringTableEntry& GetEntry(int32_t i) const { return entries_[i]; }
    int32_t GetExtraCount() const { return extra_.Count(); }
    const HvWString& GetExtra(int32_t i) const { return extra_[i]; }
    const HvWString& GetName() const { return name_; }

    // The missing-text message for an index.
    static HvWString MissingText(const HvWString& name, uint32_t index);
    // True when a text holds a missing-text message anywhere (a formatted
    // text may carry one inside; a peer may have sent it as a plain text):
    // such a text is the log's, never a player's screen's.
    static bool HoldsMissingText(const char16_t* text);

private:
    HvArray<HvStringTableEntry> entries_;
    HvWString name_;
    HvWString secondName_;
    HvArray<HvWString> extra_;
};
