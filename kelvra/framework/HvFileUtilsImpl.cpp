/*
 * Holds the single instance behind a function-local pointer; Destroy nulls it, so a later
 * GetInstance builds a fresh one and a repeated Destroy is harmless.
 */
#include "framework/HvFileUtilsImpl.h"

namespace {

HvFileUtilsImpl*& Instance()
{
    static HvFileUtilsImpl* instance = nullptr;
    return instance;
}

} // namespace

HvFileUtilsImpl* HvFileUtilsImpl::GetInstance()
{
    if (!Instance()) Instance() = new HvFileUtilsImpl();
    return Instance();
}

HvFileUtilsImpl* HvFileUtilsImpl::Existing()
{
    return Instance();
}

void HvFileUtilsImpl::Destroy()
{
    delete Instance();
    Instance() = nullptr;
}
