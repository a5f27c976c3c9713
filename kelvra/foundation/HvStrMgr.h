// HvStrMgr: every text the game shows the player, in the player's language.
//
// Texts are found by a 32-bit id (top 12 bits: table, low 20 bits: index) in the
// tables of "strings.res", or by an 8-bit key in the keyed texts (from
// "strings.res", replaceable from "strings.txt"). Missing texts show as
// "NULL table=String, idx=<n>" and "!find key [<key>]", so a missing translation
// is visible on screen; an id whose table does not exist gives the first form
// too instead of reaching past the tables. A missing key is also named in the
// debug log, once per key, so a run can list the texts its content lacks.
//
// One instance, created by the game manager, reachable through Get() while it
// lives. Damaged files are reported to the debug log with the file name and the
// byte offset; what was read whole before the damage is kept.
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvMap.h"
#include "foundation/HvStringTable.h"
#include "foundation/HvWString.h"

#include <cstdint>
#include <istream>
#include <set>
#include <string>

class HvStrMgr {
public:
    HvStrMgr();
    virtual ~HvStrMgr();
    HvStrMgr(const HvStrMgr&) = delete;
    HvStrMgr& operator=(const HvStrMgr&) = delete;

    static HvStrMgr* Get();

    int32_t Initialize();
    bool IsInitialized() const { return initialized_; }
    HvStringTable* GetTable(int32_t i) const;
    int32_t GetTableCount() const { return tables_.Count(); }
    HvWString GetText(uint32_t id) const;
    HvWString FormatText(uint32_t id, const char16_t* a0 = nullptr, const char16_t* a1 = nullptr,
                         const char16_t* a2 = nullptr, const char16_t* a3 = nullptr, const char16_t* a4 = nullptr,
                         const char16_t* a5 = nullptr, const char16_t* a6 = nullptr, const char16_t* a7 = nullptr,
                         const char16_t* a8 = nullptr, const char16_t* a9 = nullptr) const;
    bool IsValidId(uint32_t id) const;
    HvWString GetTextByKey(const char* key) const;
    bool HasKey(const char* key) const;
    void ClearKeys();
    // Reads "strings.res"; a file that cannot be opened is logged and changes nothing.
    void Load(const char* fileName);
    // Load's reading step on a binary stream; name is used in the messages.
    // False when the stream was damaged (what was read whole is kept).
    bool Read(std::istream& in, const char* name);
    // Reads keyed texts from a text file ("strings.txt"): per line a key and a text.
    void LoadKeyText(const char* fileName);

private:
    HvArray<HvStringTable*> tables_;
    HvMap<HvWString, HvWString> keys_;
    bool initialized_ = false;
    mutable std::set<std::string> missingLogged_;
};
