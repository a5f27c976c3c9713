/*
 * Keeps the game's texts in numbered tables and in a keyed map, and answers lookups from either.
 * Load reads a whole file into memory and hands it to Read, which appends tables and then adds
 * keyed texts; LoadKeyText fills the same map line by line. Id lookups only pick a table here and
 * leave the index to it, while key lookups end in the map. The constructor publishes the instance
 * for Get, and the destructor withdraws it.
 */
#include "foundation/HvStrMgr.h"

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvWTokenizer.h"

#include "core/MemoryStream.h"
#include "core/PathMapper.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

HvStrMgr*& Global()
{
    static HvStrMgr* mgr = nullptr;
    return mgr;
}

void LogCannotOpen(const char* fileName)
{
    if (HvLog* log = HvLog::Get()) {
        *log << "ERROR: cannot open " << fileName << " for read." << std::endl;
        log->Flush();
    }
}

void LogDamaged(const char* fileName, std::streamoff offset)
{
    if (HvLog* log = HvLog::Get()) {
        *log << "ERROR: " << fileName << " is damaged at byte " << offset << "; the rest is not read." << std::endl;
        log->Flush();
    }
}

bool ReadU32(std::istream& in, uint32_t& v)
{
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

} // namespace

HvStrMgr::HvStrMgr() : tables_(1)
{
    // The first live instance stays the shared one; a second constructed beside it is not returned
    // by Get.
    if (!Global()) Global() = this;
}

HvStrMgr::~HvStrMgr()
{
    // The manager owns its tables, so pointers handed out by GetTable die here.
    for (int32_t i = 0; i < tables_.Count(); ++i) {
        delete tables_[i];
        tables_[i] = nullptr;
    }
    if (Global() == this) Global() = nullptr;
}

HvStrMgr* HvStrMgr::Get() { return Global(); }

int32_t HvStrMgr::Initialize()
{
    initialized_ = true;
    return 0;
}

HvStringTable* HvStrMgr::GetTable(int32_t i) const { return i >= 0 && i < tables_.Count() ? tables_[i] : nullptr; }

HvWString HvStrMgr::GetText(uint32_t id) const
{
    // The shift leaves at most 4095, so the cast cannot turn negative. Id 0x00300005 asks table 3
    // for index 5.
    HvStringTable* t = GetTable(int32_t(id >> 20));
    return t ? t->GetText(id) : HvStringTable::MissingText(HvWString(u"String"), id & 0xFFFFF);
}

HvWString HvStrMgr::FormatText(uint32_t id, const char16_t* a0, const char16_t* a1, const char16_t* a2,
                               const char16_t* a3, const char16_t* a4, const char16_t* a5, const char16_t* a6,
                               const char16_t* a7, const char16_t* a8, const char16_t* a9) const
{
    const char16_t* const args[10] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9};
    HvStringTable* t = GetTable(int32_t(id >> 20));
    if (t) return t->FormatText(id, args);
    return HvStringTable::MissingText(HvWString(u"String"), id & 0xFFFFF);
}

bool HvStrMgr::IsValidId(uint32_t id) const
{
    HvStringTable* t = GetTable(int32_t(id >> 20));
    return t && t->IsValidIndex(id);
}

HvWString HvStrMgr::GetTextByKey(const char* key) const
{
    const HvWString* text = keys_.Get(HvWString(key));
    if (text) return *text;
    // insert reports true only for a key not yet in the set, so a text asked for again and again
    // gives a single log line.
    if (missingLogged_.insert(key ? key : "").second) HvLog::Line("HvStrMgr: no text for key [", key ? key : "", "]");
    return HvWString("!find key [") + HvWString(key) + "]";
}

bool HvStrMgr::HasKey(const char* key) const { return keys_.Contains(HvWString(key)); }

// Tables and the record of logged missing keys stay, so a key already reported is not reported
// again after a clear.
void HvStrMgr::ClearKeys() { keys_.Clear(); }

void HvStrMgr::Load(const char* fileName)
{
    std::ifstream file(core::ToHostPath(fileName ? fileName : ""), std::ios::binary);
    if (!fileName || !file) {
        LogCannotOpen(fileName ? fileName : "");
        return;
    }
    std::vector<char> bytes = HvReadRest<std::vector<char>>(file);
    core::MemoryInputStream in(bytes.data(), bytes.size());
    Read(in, fileName);
}

bool HvStrMgr::Read(std::istream& in, const char* name)
{
    std::streampos start = in.tellg();
    in.seekg(0, std::ios::end);
    std::streampos end = in.tellg();
    in.seekg(start);
    uint64_t size = start >= 0 && end > start ? uint64_t(end - start) : 0;
    // Every table takes at least 8 bytes and every keyed text 8.
    uint32_t tableCount = 0;
    bool ok = ReadU32(in, tableCount) && uint64_t(tableCount) * 8 <= size;
    for (uint32_t i = 0; ok && i < tableCount; ++i) {
        auto* table = new HvStringTable();
        // A table read only in part is dropped whole; tables appended before it stay. Until Append
        // succeeds nothing else owns the pointer, hence the delete.
        if (!table->Read(in) || tables_.Append(table) < 0) {
            delete table;
            ok = false;
        }
    }
    uint32_t keyCount = 0;
    ok = ok && ReadU32(in, keyCount) && uint64_t(keyCount) * 8 <= size;
    for (uint32_t i = 0; ok && i < keyCount; ++i) {
        HvWString key, text;
        if (!HvWString::Read(in, key) || !HvWString::Read(in, text)) {
            ok = false;
            break;
        }
        keys_.Insert(key, text); // a key already present keeps its first text
    }
    if (!ok) {
        // tellg gives -1 on a failed stream, so the error state is cleared before the position is
        // taken. Callers must go by the return value, not by the stream state.
        in.clear();
        LogDamaged(name ? name : "", std::streamoff(in.tellg()));
    }
    return ok;
}

void HvStrMgr::LoadKeyText(const char* fileName)
{
    std::ifstream in(core::ToHostPath(fileName ? fileName : ""), std::ios::binary);
    if (!fileName || !in) {
        LogCannotOpen(fileName ? fileName : "");
        return;
    }
    // Lines are read whole; the tokenizer drops a carriage return with the blanks.
    std::string line;
    while (std::getline(in, line)) {
        HvWTokenizer tokens{HvWString(line.c_str())};
        if (!tokens.HasMoreTokens()) continue;
        HvWString key = tokens.NextToken();
        if (key.StartsWith(u"//")) continue;
        if (!tokens.HasMoreTokens()) continue;
        HvWString text = tokens.NextToken();
        // A later line replaces an earlier one here, whereas Read keeps what is present, so texts
        // from this file win whichever of the two is loaded first.
        if (HvWString* existing = keys_.Get(key)) *existing = text;
        else keys_.Insert(key, text);
    }
}
