#include "shell/ShellIcons.h"

#include <sys/stat.h>

#include <string>

#include "core/PathMapper.h"

UINT ExtractIconExA(LPCSTR file, int index, HICON* large, HICON* small, UINT count)
{
    if (!file || !*file) return 0;
    // A host path is taken as it stands, a Windows path through the mapper.
    const std::string host = file[0] == '/' ? std::string(file) : core::ToHostPath(file);
    struct stat st {};
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    if (index == -1 && !large && !small) return 1;
    if (index != 0 || count == 0) return 0;
    HICON token = LoadIconA(nullptr, file);
    if (large) *large = token;
    if (small) *small = token;
    return 1;
}
