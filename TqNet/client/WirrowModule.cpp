#include "client/WirrowModule.h"

#include "com/Com.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kBegin = "--- Begin Module Version Output ---\r\n\r\n";
constexpr const char* kEnd = "\r\n--- End Module Version Output ---\r\n";
constexpr const char* kNone = " - no linked tq library. \r\n";
constexpr size_t kWorkText = 1024;
constexpr size_t kLineText = 255;

uint32_t NeededSize(const CModuleVersionList& list)
{
    if (list.Count() == 0) return 180;
    return 70 * (list.Count() % 256) + 150;
}

void Line(char (&line)[kLineText], const CModuleVersionList::Entry& e)
{
    std::snprintf(line, sizeof line, " - library: %s  -> version: %d\r\n", e.name, int(e.version));
}

// Appends as much of text as the work text still holds.
void Append(std::string& work, const char* text)
{
    const size_t room = kWorkText - 1 - work.size();
    work.append(text, std::min(room, std::strlen(text)));
}

} // namespace

void CModuleVersionList::Add(const char* name, uint32_t version)
{
    Entry e{};
    std::snprintf(e.name, sizeof e.name, "%s", name ? name : "");
    e.version = version;
    m_tail = m_entries.insert_after(m_tail, e);
    m_last = &*m_tail;
    ++m_count;
}

void WirrowModuleVersions(CModuleVersionList& list)
{
    list.Add("libtqclient", 1024);
    list.Add("libtqconnect", 1023);
    list.Add("libtqproxyclient", 1022);
    list.Add("libtqresult", 1023);
    list.Add("libtqsocket", 1023);
    list.Add("libtqutility", 1022);
}

bool OutputModuleVersions(const CModuleVersionList& list, char* buffer, uint32_t* size)
{
    if (!buffer && !size) {
        std::fputs("\n--- Begin Module Version Output ---\r\n\r\n", stdout);
        if (list.Count() == 0) std::fputs(kNone, stdout);
        list.ForEach([](const CModuleVersionList::Entry& e) {
            std::printf(" - library: %s  -> version: %d\r\n", e.name, int(e.version));
        });
        std::fputs("\r\n--- End Module Version Output ---\r\n\r\n", stdout);
        return true;
    }
    if (!buffer) {
        *size = NeededSize(list);
        return true;
    }
    if (!size) return true;
    std::string work;
    work.reserve(kWorkText);
    Append(work, kBegin);
    if (list.Count() == 0) Append(work, kNone);
    list.ForEach([&](const CModuleVersionList::Entry& e) {
        char line[kLineText];
        Line(line, e);
        Append(work, line);
    });
    Append(work, kEnd);
    if (*size > 0) {
        const size_t n = std::min<size_t>(work.size(), *size - 1);
        std::memcpy(buffer, work.data(), n);
        buffer[n] = '\0';
    }
    return NeededSize(list) <= *size;
}

extern "C" HRESULT DllGetVersionInfo(ModuleVersionInfo** info)
{
    const HRESULT hr = client::MakeModuleVersionInfo(info, {"Wirrow.dll", "1.0.0.5"});
    if (hr != S_OK) return hr;
    CModuleVersionList modules;
    WirrowModuleVersions(modules);
    uint32_t needed = 0;
    OutputModuleVersions(modules, nullptr, &needed);
    if (needed != 0) {
        // A failed allocation only leaves the extended text out.
        if (char* text = static_cast<char*>(std::malloc(needed + 4))) {
            std::memcpy(text, "\r\n\r\n", 4);
            OutputModuleVersions(modules, text + 4, &needed);
            (*info)->pszExtendedInfo = text;
        }
    }
    return S_OK;
}

extern "C" void DllReleaseVersionInfo(ModuleVersionInfo* info) { client::FreeModuleVersionInfo(info); }
