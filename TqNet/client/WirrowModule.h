// The network library's own identification: the module version record it
// hands out through DllGetVersionInfo (taken back by DllReleaseVersionInfo),
// and the list of the service SDK modules linked into it with their versions.
//
// The record is the one every client library shares (Brasswick's
// ModuleVersionInfo, read field by field, its size field its real size); the
// network library adds as extended text two line breaks and the module list.
// The list text is bounded by its 1024-character work text; a list that would
// not fit is cut there, never written past.
#pragma once

#include "Brasswick/ModuleVersionInfo.h"

#include <cstdint>
#include <forward_list>

class CModuleVersionList {
public:
    struct Entry {
        char name[32]; // at most 31 characters, zero-terminated
        uint32_t version;
    };

    CModuleVersionList() = default;
    // The list keeps its tail: it stays where it was made.
    CModuleVersionList(const CModuleVersionList&) = delete;
    CModuleVersionList& operator=(const CModuleVersionList&) = delete;

    // Appends at the end; a longer name is cut to 31 characters.
    void Add(const char* name, uint32_t version);
    const Entry* First() const { return m_entries.empty() ? nullptr : &m_entries.front(); }
    const Entry* Last() const { return m_last; }
    uint32_t Count() const { return m_count; }
    // Entries in order.
    template <class F>
    void ForEach(F&& f) const
    {
        for (const Entry& e : m_entries) f(e);
    }

private:
    std::forward_list<Entry> m_entries;
    std::forward_list<Entry>::iterator m_tail = m_entries.before_begin();
    const Entry* m_last = nullptr;
    uint32_t m_count = 0;
};

// Appends the SDK modules of this library, in their fixed order.
void WirrowModuleVersions(CModuleVersionList& list);

// The module list output. Buffer and size both null: prints the list to the
// standard output, true. Buffer null, size given: stores the size the text
// needs, true. Buffer given, size null: nothing, true. Both given: writes the
// text, cut to what the size allows and always zero-terminated, and returns
// false when the size is below the needed size.
bool OutputModuleVersions(const CModuleVersionList& list, char* buffer, uint32_t* size);

extern "C" {
HRESULT DllGetVersionInfo(ModuleVersionInfo** info);
void DllReleaseVersionInfo(ModuleVersionInfo* info);
}
