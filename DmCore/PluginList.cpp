#include "PluginList.h"

#include <cstring>
#include <string>

#include "markwell/Markwell.h"
#include "registry/Registry.h"

namespace {

const char* kShellKey = "SOFTWARE\\Oberane\\Tessary\\shell\\";

std::string Attribute(CMyXML& xml, const std::string& path, const char* name)
{
    return xml.GetAttributeText(path.c_str(), name);
}

using registry::ReadString;

bool ReadDword(HKEY key, const char* name, DWORD& out)
{
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return false;
    out = value;
    return true;
}

} // namespace

void CPluginTables::LoadPluginList()
{
    CMyXML xml;
    if (!xml.LoadLocal(ListFile())) return;
    for (int n = 0;; ++n) {
        const std::string path = "DmPluginsFile.plugins.plugin(" + std::to_string(n) + ")";
        if (!xml.GetElement(path.c_str())) break;
        const std::string sw = Attribute(xml, path, "cmdlineswitch");
        const std::string name = Attribute(xml, path, "name");
        const std::string guid = Attribute(xml, path, "guid");
        const std::string menu = Attribute(xml, path, "menuitem");
        if (sw.empty() || name.empty() || guid.empty()) continue;
        if (records_.count(CString(sw))) continue; // the first record of a switch stays
        auto record = std::make_unique<CPluginInfo>();
        record->m_bInMenu = menu.empty() || CString(menu).CompareNoCase("true") == 0;
        record->m_strCmdLineSwitch = sw;
        record->m_strName = name;
        record->SetClassId(guid.c_str());
        records_.emplace(CString(sw), std::move(record));
    }
}

CPluginInfo* CPluginTables::Find(const CString& commandLineSwitch) const
{
    auto it = records_.find(commandLineSwitch);
    return it == records_.end() ? nullptr : it->second.get();
}

int CPluginTables::BuildPluginMenu(const CLSID& classId, std::vector<PluginMenuEntry>& menu,
                                   const CString& languageCode)
{
    std::unique_ptr<CMyXML> texts;
    if (menuTexts_.empty()) {
        texts = std::make_unique<CMyXML>();
        if (!texts->LoadLocal(ListFile())) return -1;
    }
    HKEY shell = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kShellKey, 0, KEY_READ, &shell) != ERROR_SUCCESS) return 0;
    for (DWORD index = 0;; ++index) {
        char group[256] = {};
        DWORD groupSize = sizeof group;
        if (RegEnumKeyExA(shell, index, group, &groupSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY key = nullptr;
        if (RegOpenKeyExA(shell, group, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        std::string owner;
        CLSID ownerId{};
        if (!ReadString(key, "", owner) || !GuidFromString(owner.c_str(), &ownerId) ||
            memcmp(&ownerId, &classId, sizeof(CLSID)) != 0) {
            RegCloseKey(key);
            continue;
        }
        for (int i = 0;; ++i) {
            DWORD id = 0;
            if (!ReadDword(key, ("Id" + std::to_string(i)).c_str(), id)) break;
            std::string command;
            ReadString(key, ("Command" + std::to_string(i)).c_str(), command);
            menuCommands_.emplace(id, CString(command));
            if (texts) {
                const std::string path =
                    "DmPluginsFile.menu." + std::string(group) + "._" + std::to_string(id) + "." + languageCode.Str();
                menuTexts_.emplace(id, CString(texts->GetElementText(path.c_str())));
            }
            auto text = menuTexts_.find(id);
            if (text == menuTexts_.end()) continue;
            CString label = text->second;
            const int brace = label.Find('}');
            if (brace >= 0) label = label.Mid(brace + 1);
            if (!label.IsEmpty()) menu.push_back({id, text->second, label});
        }
        RegCloseKey(key);
    }
    RegCloseKey(shell);
    return 0;
}

void CPluginTables::PluginMenuCommand(UINT id, const char* argument, HWND buttonBar)
{
    auto it = menuCommands_.find(id);
    CString line = it == menuCommands_.end() ? CString() : it->second;
    line.Replace("%1", argument ? argument : "");
    pending_ = line;
    if (buttonBar) PostMessageA(buttonBar, WM_APP_RUN_COMMAND_LINE, 0, 0);
}
