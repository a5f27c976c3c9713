// CModuleVersionList: the plain-text version report of the Version settings
// page. It collects version records handed to it and modules named by file,
// ProgID or class id, and builds the report by loading each module once per
// report, asking its exported DllGetVersionInfo for its record and handing the
// record back through DllReleaseVersionInfo.
//
// A module path is what the dynamic loader is given as it stands (a host
// path, or a bare name found on the loader's search path); modules named by
// ProgID or class id take the server file registered under
// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32, which must exist.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Brasswick/ModuleVersionInfo.h"
#include "com/Com.h"
#include "mfc/CString.h"

class CModuleVersionList {
public:
    CModuleVersionList() = default;
    virtual ~CModuleVersionList();
    CModuleVersionList(const CModuleVersionList&) = delete;
    CModuleVersionList& operator=(const CModuleVersionList&) = delete;

    // E_INVALIDARG for an empty or missing name; with a ProgID or class id,
    // the look-up's failure, or E_FAIL when the server key cannot be opened or
    // its file does not exist (nothing appended then).
    HRESULT AddModule(const char* name, const char* progId, const CLSID* clsid);
    // Appends a copy (with its own extended text; integers 3 and 4 are 0).
    HRESULT AddVersionRecord(const ModuleVersionInfo& record);
    // Replaces `text` with the report; always S_OK.
    HRESULT BuildReport(CString& text);

private:
    struct Module {
        std::string name;
        std::string path;
    };
    struct Record {
        ModuleVersionInfo info{};
        std::string extended;
        bool hasExtended = false;
    };
    static void AppendBlock(CString& text, const ModuleVersionInfo& info, const char* extended, bool withBuild);

    std::vector<std::unique_ptr<Record>> records_;
    std::vector<std::unique_ptr<Module>> modules_;
};
