// The button bar's command lines (see PluginList.h and CommandLine.h).
#include <algorithm>
#include <cctype>

#include "Cenrick/ICoAppInfo.h"
#include "CommandLine.h"
#include "PluginList.h"

namespace {

constexpr DWORD kServerKinds = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// One text of the configuration component's application object; empty when
// it cannot be had.
CString AppText(HRESULT (ICoAppInfo::*get)(BSTR*))
{
    ICoAppInfo* app = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, kServerKinds, IID_ICoAppInfo,
                                reinterpret_cast<void**>(&app))) ||
        !app)
        return CString();
    BSTR text = nullptr;
    CString value;
    if (SUCCEEDED((app->*get)(&text))) value = com::AnsiFromBstr(text);
    SysFreeString(text);
    app->Release();
    return value;
}

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

void CPluginTables::OnCopyData(const COPYDATASTRUCT* data)
{
    if (!data || data->dwData != 1 || !data->lpData) return;
    // The block is the sender's for the call only: the text is copied, up to
    // its zero or the block's end, whichever comes first.
    const char* text = static_cast<const char*>(data->lpData);
    commandLine_ = CString(std::string(text, std::find(text, text + data->cbData, '\0')));
    if (links_.buttonBar) PostMessageA(links_.buttonBar, WM_APP_RUN_COMMAND_LINE, 0, 0);
}

LRESULT CPluginTables::OnProcessCommandLine(int startUp, const char* text)
{
    std::string line;
    if (text) {
        line = Lower(text);
    } else {
        // What follows the program's path, written in double quotes at the
        // start of the stored line: the last L - E - 2 characters.
        line = commandLine_.Str();
        const std::string exe = AppText(&ICoAppInfo::GetAppExeName).Str();
        if (!exe.empty() && Lower(line).find(Lower(exe)) != std::string::npos) {
            const size_t keep = line.size() >= exe.size() + 2 ? line.size() - exe.size() - 2 : 0;
            line = line.substr(line.size() - keep);
        }
    }
    std::vector<std::string> tokens;
    if (!client::SplitCommandLine(line, tokens)) return 0;
    for (const std::string& token : tokens) {
        if (relogPending_) break;
        if (token[0] == '-') HandlePluginSwitch(token, startUp, tokens);
        else if (token[0] == '+') HandleAccountSwitch(token);
    }
    return 0;
}

void CPluginTables::HandleAccountSwitch(const std::string& token)
{
    const std::string key = token.substr(0, token.find(' '));
    if (key == "+user") {
        user_ = client::TokenArguments(token);
    } else if (key == "+pswd") {
        password_ = client::TokenArguments(token);
        if (AppText(&ICoAppInfo::GetCurrentUser).CompareNoCase(user_) != 0) RelogAsUser();
    }
}

bool CPluginTables::FindPluginBySwitch(const CString& commandLineSwitch, CString& name, CString& classIdText) const
{
    const CPluginInfo* record = Find(commandLineSwitch);
    if (!record) return false;
    name = record->m_strName;
    classIdText = record->m_strClassId;
    return true;
}

int CPluginTables::HandlePluginSwitch(const std::string& token, int startUp, const std::vector<std::string>& tokens)
{
    const std::string name = client::TokenName(token);
    CString listName, classIdText;
    if (!FindPluginBySwitch(CString(name), listName, classIdText)) return 1;
    CPluginInfo* plugin = PluginByClsid(classIdText);
    if (!plugin) {
        CLSID id{};
        IUnknown* object = nullptr;
        if (!GuidFromString(classIdText, &id) ||
            FAILED(CoCreateInstance(id, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object))) ||
            !object)
            return 1;
        object->Release();
        auto record = std::make_unique<CPluginInfo>();
        record->m_strCmdLineSwitch = name;
        record->SetClassId(classIdText);
        record->SetHost(links_.host);
        record->m_strName = listName;
        plugin = record.get();
        EnterPlugin(FreeCommandId(), std::move(record));
    }
    if (startUp && name == "l" &&
        std::any_of(tokens.begin(), tokens.end(), [](const std::string& t) { return client::TokenName(t) == "f"; }))
        plugin->m_bEvent20Pending = true;
    std::string arguments = client::TokenArguments(token);
    if (!plugin->m_bCreated && !plugin->m_bLoading) {
        QueuePluginLoad(plugin);
        pendingArgs_.emplace(plugin->m_strClassId, CString(arguments));
    } else if (links_.host) {
        links_.host->Fire_Event(&plugin->m_clsid, kArgumentsEvent, reinterpret_cast<LONG_PTR*>(arguments.data()),
                                nullptr);
    }
    return 1;
}

void CPluginTables::RelogAsUser()
{
    std::string text = " +user " + user_.Str() + " +pswd " + password_.Str();
    // Plug-ins of the list that run or are loading start again in the next
    // session: their switches follow the account, one " -<switch>" each.
    for (const auto& [sw, listed] : records_) {
        const CPluginInfo* plugin = PluginByClsid(listed->m_strClassId);
        if (plugin && (plugin->m_bCreated || plugin->m_bLoading)) text += " -" + sw.Str();
    }
    relogPending_ = true;
    if (links_.logOff) links_.logOff();
    if (links_.hasMainWindow && links_.hasMainWindow() && links_.setMainCommandLine)
        links_.setMainCommandLine(CString(text));
}
