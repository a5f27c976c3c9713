// Reads the bytes as the saved AI state. Damaged counts, vehicle kinds and
// behaviour chains must fail the stream and leave no companies; a state that
// reads must write a state that reads back to the same.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "ai/OrlAIMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OrlAIMgr* mgr = OrlAIMgr::GetInstance();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    mgr->Read(in);
    if (in.fail()) {
        if (mgr->GetCompanyCount() != 0) __builtin_trap();
    } else {
        std::ostringstream out;
        mgr->Write(out);
        std::istringstream again(out.str());
        const int32_t companies = mgr->GetCompanyCount();
        mgr->Read(again);
        if (again.fail() || mgr->GetCompanyCount() != companies) __builtin_trap();
        std::ostringstream out2;
        mgr->Write(out2);
        if (out2.str() != out.str()) __builtin_trap();
    }
    mgr->ClearCompanies();
    return 0;
}
