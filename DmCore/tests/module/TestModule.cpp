// A library with the version pair every client module exports.
#include <cstdlib>
#include <cstring>

#include "Brasswick/ModuleVersionInfo.h"

extern "C" HRESULT DllGetVersionInfo(ModuleVersionInfo** info)
{
    client::ModuleVersionTexts texts{"TestModule.dll", "1.2.3.4"};
    texts.buildCounter = 77;
    HRESULT hr = client::MakeModuleVersionInfo(info, texts);
    // The extended text is written through *info, so it is added only once the helper has reported
    // success and left a block there.
    if (hr == 0 && *info) {
        (*info)->pszExtendedInfo = static_cast<char*>(std::malloc(6));
        // Six bytes cover five letters and the terminating zero.
        std::memcpy((*info)->pszExtendedInfo, "extra", 6);
    }
    return hr;
}

extern "C" void DllReleaseVersionInfo(ModuleVersionInfo* info) { client::FreeModuleVersionInfo(info); }
