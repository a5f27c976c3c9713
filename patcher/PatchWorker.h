// CPatchWorker: the walk over the products registered for automatic
// patching, on the worker thread. For each subkey of HKLM
// "SOFTWARE\Oberane\DadeVAZuzud\" (in enumeration order, the client's own
// key "{AEDDF5A3-29CE-11D5-A8C2-000102246AAE}" moved last, a second later)
// that has an "ApplyDir", it calls the patch library with the product's key
// below "SOFTWARE\pocketsoft\rtpatch\DadeVAZuzud\client\" and reports the
// result; then it posts WM_PATCH_DONE to its dialog.
#pragma once

#include <string>
#include <vector>

#include "patcher/SimpleThread.h"

class CPatcherDlg;

constexpr const char* kProductsKey = "SOFTWARE\\Oberane\\DadeVAZuzud\\";
constexpr const char* kLibraryKey = "SOFTWARE\\pocketsoft\\rtpatch\\DadeVAZuzud\\client\\";
constexpr const char* kClientProductKey = "{AEDDF5A3-29CE-11D5-A8C2-000102246AAE}";

class CPatchWorker : public CSimpleThread {
public:
    void Run() override;

    // The names in the order the walk takes them: the first name equal to the
    // client's key in any letter case moves to the end, later ones stay.
    static std::vector<std::string> WalkOrder(std::vector<std::string> names);

    CPatcherDlg* m_pOwner = nullptr;
};

// The folder the product being patched is applied in (callback 4109); set
// and read only on the worker thread.
std::string& CurrentApplyFolder();
