// The data tree reader on arbitrary bytes: it must never crash, and what it
// accepts must write back to a form that reads the same.
#include "connection/clDataSerialize.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4000000) return 0;
    clDataSerialize s;
    clDataList tree;
    if (!s.Deserialize(data, uint32_t(size), tree)) return 0;
    clDataBin once;
    if (!s.Serialize(tree, once)) std::abort();
    clDataList again;
    if (!s.Deserialize(once, again)) std::abort();
    clDataBin twice;
    s.Serialize(again, twice);
    if (once.size() != twice.size()) std::abort();
    if (!once.empty() && std::memcmp(once.data(), twice.data(), once.size()) != 0) std::abort();
    return 0;
}
