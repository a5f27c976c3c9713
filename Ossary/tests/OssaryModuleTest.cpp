/*
 * Checks the module's exported version functions through the dynamic linker, then its registered
 * window message and a run-time class lookup by name.
 */
#include "Ossary/OssaryModule.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "Brasswick/ModuleVersionInfo.h"
#include "com/Com.h"
#include "mfc/CObject.h"
#include "win/Win.h"

namespace {

TEST(OssaryModule, VersionRecord)
{
    // Every client library exports these two names: a caller asks the module
    // for its own, as this test does.
    void* module = dlopen("libOssary.so", RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so null here means
    // the test program did not bring it in.
    ASSERT_NE(module, nullptr);
    auto get = reinterpret_cast<decltype(&DllGetVersionInfo)>(dlsym(module, "DllGetVersionInfo"));
    auto release = reinterpret_cast<decltype(&DllReleaseVersionInfo)>(dlsym(module, "DllReleaseVersionInfo"));
    ASSERT_TRUE(get && release);
    EXPECT_EQ(get(nullptr), E_POINTER);
    ModuleVersionInfo* info = nullptr;
    ASSERT_EQ(get(&info), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dwSize, sizeof(ModuleVersionInfo));
    EXPECT_STREQ(info->szFileName, "Ossary.dll");
    EXPECT_STREQ(info->szInternalName, "Ossary.dll");
    EXPECT_STREQ(info->szProductName, "Ossary.dll");
    EXPECT_STREQ(info->szComment, "No comment");
    EXPECT_STREQ(info->szDescription, "No description");
    EXPECT_STREQ(info->szFileVersion, "1.0.0.4");
    EXPECT_STREQ(info->szProductVersion, "0.0.0.0");
    EXPECT_STREQ(info->szCompanyName, "Oberane Inc.");
    EXPECT_EQ(info->pszExtendedInfo, nullptr);
    EXPECT_EQ(info->iValue1, 2);
    EXPECT_EQ(info->dwBuildCounter, 1u);
    EXPECT_EQ(info->iValue3, 0);
    EXPECT_EQ(info->iValue4, 0);
    // The record is released only after its last field is read. The null call must simply return,
    // and dlclose then gives back the reference dlopen took.
    release(info);
    release(nullptr);
    dlclose(module);
}

TEST(OssaryModule, WindowMessageIsTheRegisteredName)
{
    const UINT number = OssaryWindowMessage();
    // RegisterWindowMessage gives numbers from 0xC000 to 0xFFFF, and 0 on failure, so this bound
    // also catches a failed registration.
    EXPECT_GE(number, 0xC000u);
    EXPECT_EQ(number, RegisterWindowMessageA("{ec7ed183-4eeb-4d8e-b6bc-a49e7b2081e3}"));
    Ossary_AttachToResourceChain();
    EXPECT_NE(CRuntimeClass::FromName("CMessagePeerReqXFer"), nullptr);
}

} // namespace
