#include "Ossary/QueueFolder.h"

#include <cstdlib>

#include "core/PathMapper.h"
#include "core/Types.h"

CString OssaryProfileRoot()
{
    // The application-information object of the configuration component is
    // not part of this build yet; without it the temporary folder is used.
    return CString();
}

CString OssaryTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    CString folder = tmp && *tmp ? CString(tmp) : CString("/tmp");
    if (folder.GetLength() > int(MAX_PATH) - 1) folder = "/tmp";
    const char last = folder[folder.GetLength() - 1];
    if (last != '/' && last != '\\') folder += '/';
    return folder;
}

void OssaryCreateAllDirectories(const CString& folder)
{
    const std::string& path = folder.Str();
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            const std::string prefix = path.substr(0, i);
            if (!prefix.empty() && prefix.back() != ':') core::CreateFolder(prefix);
        }
    }
}
