/*
 * Finds the base folder for queue files, from a COM object or the environment, and reports failure
 * as an empty or default path.
 */
#include "Ossary/QueueFolder.h"

#include <cstdlib>

#include "Cenrick/ICoAppInfo.h"
#include "core/Types.h"

CString OssaryProfileRoot()
{
    ICoAppInfo* info = nullptr;
    const HRESULT created =
        CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                         IID_ICoAppInfo, reinterpret_cast<void**>(&info));
    if (FAILED(created) || !info) return CString();
    CString root;
    BSTR path = nullptr;
    if (SUCCEEDED(info->GetAppUserProfilePath(&path)) && path) root = CString(com::AnsiFromBstr(path));
    // Null is allowed here, so a failed call needs no separate branch.
    SysFreeString(path);
    info->Release();
    return root;
}

CString OssaryTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    CString folder = tmp && *tmp ? CString(tmp) : CString("/tmp");
    // Leaves room for the separator: 259 characters plus '/' make 260.
    if (folder.GetLength() > int(MAX_PATH) - 1) folder = "/tmp";
    const char last = folder[folder.GetLength() - 1];
    if (last != '/' && last != '\\') folder += '/';
    return folder;
}
