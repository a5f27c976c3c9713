// The screens' tests on the sample "orl.res": the message spy, the sample
// strings, the fake services, the screens' types registered, the root read
// and activated; screens opened by name as the root's navigation does.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "ScreenServicesFake.h"
#include "ScreenTestEnv.h"
#include "foundation/HvStrMgr.h"
#include "screens/OrlScreens.h"
#include "testsupport/TempFolder.h"
#include "ui/components/HvRootContainer.h"

namespace screentest {

class SampleRoot : public ::testing::Test {
protected:
    // The screens keep the player's settings (the registry store) and reports
    // per user: in a home of the case's own, never the run's or the user's.
    testsupport::TempHome userHome_{"corvane-screens-home"};
    void SetUp() override
    {
        OrlScreens::Register();
        std::ifstream in(std::string(CORVANE_SAMPLE_DATA_DIR) + "/strings.res", std::ios::binary);
        ASSERT_TRUE(strings.Read(in, "strings.res"));
    }
    void TearDown() override { OrlScreens::Unregister(); }
    void Load()
    {
        ASSERT_TRUE(root.LoadFromFile((std::string(CORVANE_SAMPLE_DATA_DIR) + "/orl.res").c_str(), false))
            << root.LastError();
        root.Initialize();
    }
    void Open(const char* screen, const char* opener = "")
    {
        HvGameMessage* m = HvGameMessage::Create(181);
        m->AddParam(HvUIStr::Create(HvWString(opener)));
        m->AddParam(HvUIStr::Create(HvWString(screen)));
        m->AddParam(HvBool::Create(*opener != 0));
        root.HandleGameMessage(m);
        m->Release();
    }
    void Close(const char* screen)
    {
        HvGameMessage* m = HvGameMessage::Create(182);
        m->AddParam(HvUIStr::Create(HvWString(screen)));
        root.HandleGameMessage(m);
        m->Release();
    }
    // Posts a message without parameters to the local player.
    void Post(uint16_t id)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        m->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
        spy.PostAndRelease(m);
    }
    template <class T>
    T* Find(const char* name)
    {
        return dynamic_cast<T*>(root.FindComponent(name));
    }

    Spy spy;
    LogCapture log;
    HvStrMgr strings;
    FakeServices services;
    HvRootContainer root;
};

} // namespace screentest
