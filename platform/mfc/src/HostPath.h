// Host path of a Windows-form path for the class library's file classes.
#pragma once

#include <string>

namespace mfc_detail {
std::string HostPath(const char* windowsPath, bool forWrite);
}
