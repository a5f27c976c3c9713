// Feeds a saved awareness state to the awareness manager's reader. Whatever
// comes in, the read must end without a crash, a read past the end or an
// allocation sized by an unchecked count; an accepted state must write and
// read back to the same size, and clearing must give every record back to
// the pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "sim/awareness/AwarenessMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AwarenessMgr* awareness = new AwarenessMgr(nullptr);
    const int32_t freeBefore = AwarenessMgr::Pool().FreeCount();
    const int32_t blocksBefore = AwarenessMgr::Pool().BlockCount();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    awareness->Read(in);
    if (!in.fail() && awareness->IsBuilt()) {
        std::ostringstream first;
        awareness->Write(first);
        std::istringstream again(first.str());
        awareness->Read(again);
        if (again.fail()) std::abort();
        std::ostringstream second;
        awareness->Write(second);
        if (second.str().size() != first.str().size()) std::abort();
    }
    awareness->Clear();
    // Records go back to the pool; a growth adds whole blocks of five.
    const int32_t grown = (AwarenessMgr::Pool().BlockCount() - blocksBefore) * 5;
    if (AwarenessMgr::Pool().FreeCount() != freeBefore + grown) std::abort();
    return 0;
}
