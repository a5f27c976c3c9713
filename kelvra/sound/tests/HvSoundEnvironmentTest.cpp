// Reverb environment selection: the EAX environment and size sent per type.
#include "sound/device/HvSoundEnvironments.h"

#include "SoundDeviceFixture.h"

namespace {

using namespace soundtest;

class HvSoundEnvironmentTest : public SoundDeviceTest {
protected:
    DWORD SentEnvironment()
    {
        // No test expects 999, so a Get that writes nothing shows up as a mismatch. The -1 in
        // SentSize does the same.
        DWORD e = 999;
        device_.GetPropertySet()->Get(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ENVIRONMENT,
                                      nullptr, 0, &e, 4, nullptr);
        return e;
    }
    float SentSize()
    {
        float s = -1;
        device_.GetPropertySet()->Get(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ENVIRONMENTSIZE,
                                      nullptr, 0, &s, 4, nullptr);
        return s;
    }
    // Writes to the property set directly, past device_, so the type the device remembers stays as
    // it was.
    void Send(DWORD environment)
    {
        device_.GetPropertySet()->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ENVIRONMENT,
                                      nullptr, 0, &environment, 4);
    }
};

TEST_F(HvSoundEnvironmentTest, ForestThenPlainSendPlainWithTheirSizes)
{
    ASSERT_TRUE(Open());
    if (!device_.HasEax()) GTEST_SKIP() << "no EFX in this OpenAL";
    EXPECT_EQ(device_.GetEnvironment(), -1);
    // Type 15 has no EAX number of its own here: it goes out as environment 19 with size 75, and
    // type 19 as the same environment with size 100. Setting an EAX environment also resets its
    // size, so the size has to be sent after it.
    device_.SetEnvironment(15);
    EXPECT_EQ(SentEnvironment(), 19u);
    EXPECT_EQ(SentSize(), 75.0f);
    device_.SetEnvironment(19);
    EXPECT_EQ(SentEnvironment(), 19u);
    EXPECT_EQ(SentSize(), 100.0f);
    // The current type again sends nothing.
    Send(0);
    // The 0 planted above is a marker. Had the device sent type 19 again, 19 would be read back
    // instead.
    device_.SetEnvironment(19);
    EXPECT_EQ(SentEnvironment(), 0u);
    device_.SetEnvironment(10);
    EXPECT_EQ(SentEnvironment(), 10u);
    EXPECT_EQ(device_.GetEnvironment(), 10);
}

TEST_F(HvSoundEnvironmentTest, TypesEaxRefusesAreLoggedAndKept)
{
    ASSERT_TRUE(Open());
    if (!device_.HasEax()) GTEST_SKIP() << "no EFX in this OpenAL";
    log_.Text().clear();
    device_.SetEnvironment(36); // "Custom14": environment 36, past EAX 2.0's table
    EXPECT_EQ(device_.GetEnvironment(), 36);
    EXPECT_EQ(log_.Text(), "HvSoundMgr: Unable to set environmentE_INVALIDARG\n");
    log_.Text().clear();
    // The refused type was stored all the same, so it now counts as the current one. Nothing is
    // sent and no second line is logged.
    device_.SetEnvironment(36);
    EXPECT_EQ(log_.Text(), "");
}

TEST_F(HvSoundEnvironmentTest, TypesOutsideTheTableAreRefusedWithALine)
{
    ASSERT_TRUE(Open());
    device_.SetEnvironment(5);
    log_.Text().clear();
    // The table ends at 47, so 48 is the first type past it. -1 is refused too, although
    // GetEnvironment reports it when no type has been set.
    for (int32_t type : {48, -1, 1000}) {
        device_.SetEnvironment(type);
        EXPECT_EQ(device_.GetEnvironment(), 5) << type;
    }
    EXPECT_EQ(log_.Text(), "HvSoundMgrPC: environment type 48 is not one of 0-47\n"
                           "HvSoundMgrPC: environment type -1 is not one of 0-47\n"
                           "HvSoundMgrPC: environment type 1000 is not one of 0-47\n");
}

TEST_F(HvSoundEnvironmentTest, WithoutEaxOnlyTheTypeChanges)
{
    // The profile must be in place before Open, which is when the device looks for EAX. The last
    // field turns reverb off.
    dsound::SetDeviceProfile({DSCAPS_PRIMARYSTEREO, 48000, false});
    ASSERT_TRUE(Open());
    EXPECT_FALSE(device_.HasEax());
    device_.SetEnvironment(10);
    EXPECT_EQ(device_.GetEnvironment(), 10);
    // Initialize starts again from none.
    device_.Release();
    ASSERT_TRUE(device_.Initialize(false, false, false));
    EXPECT_EQ(device_.GetEnvironment(), -1);
}

TEST(HvSoundEnvironments, TableNamesAndMapping)
{
    EXPECT_STREQ(HvGetSoundEnvironment(0)->name, "GENERIC");
    EXPECT_STREQ(HvGetSoundEnvironment(10)->name, "HANGAR");
    EXPECT_STREQ(HvGetSoundEnvironment(23)->name, "Breezy_0");
    EXPECT_STREQ(HvGetSoundEnvironment(35)->name, "SHELL_SHOCK");
    EXPECT_EQ(HvGetSoundEnvironment(35)->eaxEnvironment, 21u);
    EXPECT_EQ(HvGetSoundEnvironment(35)->size, 0.8f);
    EXPECT_STREQ(HvGetSoundEnvironment(47)->name, "Custom25");
    EXPECT_EQ(HvGetSoundEnvironment(48), nullptr);
    // Types without a size are sent as themselves.
    for (int32_t t = 0; t < kHvSoundEnvironmentCount; ++t) {
        // Entries with a size may be sent under another number, as 35 is sent as 21, so they are
        // left out of this check.
        if (HvGetSoundEnvironment(t)->size == 0) {
            EXPECT_EQ(HvGetSoundEnvironment(t)->eaxEnvironment, uint32_t(t)) << t;
        }
    }
}

} // namespace
