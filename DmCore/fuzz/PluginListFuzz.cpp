// Plug-in list files: read one into the button bar's records and ask for
// the menu texts, never reading past the data.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DmCore/PluginList.h"
#include "testsupport/TempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const testsupport::TempFolder temp{"plugin-list-fuzz"};
    const std::string folder = temp.path + "/";
    FILE* f = std::fopen((folder + "DmPlugins.xml").c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    CPluginTables tables{CString(folder)};
    tables.LoadPluginList();
    for (const auto& [sw, record] : tables.Records())
        if (sw.IsEmpty() || record->m_strName.IsEmpty()) __builtin_trap();
    std::vector<PluginMenuEntry> menu;
    (void)tables.BuildPluginMenu(CLSID{}, menu, "en");
    tables.PluginMenuCommand(28500, "x", nullptr);
    return 0;
}
