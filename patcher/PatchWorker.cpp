#include "patcher/PatchWorker.h"

#include <strings.h>

#include "Brasswick/CRegistry.h"
#include "patch/DadeVAZuzud.h"
#include "patcher/PatcherDlg.h"

std::string& CurrentApplyFolder()
{
    static std::string folder;
    return folder;
}

std::vector<std::string> CPatchWorker::WalkOrder(std::vector<std::string> names)
{
    for (auto it = names.begin(); it != names.end(); ++it) {
        if (strcasecmp(it->c_str(), kClientProductKey) != 0) continue;
        std::string client = std::move(*it);
        names.erase(it);
        names.push_back(std::move(client));
        break;
    }
    return names;
}

void CPatchWorker::Run()
{
    CPatcherDlg* dlg = m_pOwner;
    dlg->m_nPatchStatus = static_cast<int32_t>(kPatchWalked);
    std::vector<std::string> names;
    {
        CRegistry products(HKEY_LOCAL_MACHINE, kProductsKey, false, KEY_READ);
        CStringList list;
        if (products.IsOpen()) products.EnumKeys(&list);
        for (POSITION p = list.GetHeadPosition(); p;) names.push_back(list.GetNext(p).Str());
    }
    CRegistry product(HKEY_LOCAL_MACHINE, kProductsKey, false, KEY_READ);
    CString productName; // keeps the last name read: a key without one shows the one before
    for (const std::string& name : WalkOrder(std::move(names))) {
        CurrentApplyFolder().clear();
        product.SetPath((std::string(kProductsKey) + name).c_str());
        CString folder;
        if (!product.ReadString("ApplyDir", &folder)) continue;
        CurrentApplyFolder() = folder.Str();
        if (strcasecmp(name.c_str(), kClientProductKey) == 0) Hooks().sleep(1000);
        const std::string keyPath = std::string(kLibraryKey) + name;
        const int result = DadeVAZuzud32(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, &PatchCallback, dlg);
        product.ReadString("", &productName);
        if (dlg->ShowPatchError(result, productName.Str())) dlg->m_bUpdateFailed = true;
    }
    product.CloseKey();
    PostMessageA(dlg->GetSafeHwnd(), WM_PATCH_DONE, 0, 0);
}
