// DirectX failures are logged by their symbolic names, and the call always fails.
#include "foundation/LogDirectXError.h"

#include <gtest/gtest.h>

#include "LogCapture.h"

namespace {

// The code is unsigned so that values such as 0x88780096 fit in the braces without narrowing; the
// test casts them to HRESULT.
struct Named {
    uint32_t code;
    const char* name;
};

class LogDirectXErrorNames : public testing::TestWithParam<Named> {};

TEST_P(LogDirectXErrorNames, WritesTheTextThenTheName)
{
    // The capture must exist before the call whose output it collects.
    LogCapture capture;
    EXPECT_FALSE(LogDirectXError("HvndMgr: Could not create DirectSound ", static_cast<HRESULT>(GetParam().code)));
    // The name follows the text directly, so the message brings its own trailing space.
    EXPECT_EQ(capture.Text(), std::string("HvndMgr: Could not create DirectSound ") + GetParam().name + "\n");
}

// 0x88780097 is one above DSERR_BUFFERLOST, so a near match must still give "Unknown".
INSTANTIATE_TEST_SUITE_P(Codes, LogDirectXErrorNames,
                         testing::Values(Named{0x88780096u, "DSERR_BUFFERLOST"}, Named{1, "S_FALSE"},
                                         Named{0, "S_OK"}, Named{0x80070057u, "E_INVALIDARG"},
                                         Named{0x88780064u, "DSERR_BADFORMAT"}, Named{0x80004005u, "E_FAIL"},
                                         Named{0x8007001Eu, "DIERR_INPUTLOST"},
                                         Named{0x88760868u, "D3DERR_DEVICELOST"},
                                         Named{0x12345678u, "Unknown"}, Named{0x88780097u, "Unknown"}));

TEST(LogDirectXError, WithoutALogOnlyFails)
{
    // The null text is passed only when no log is open.
    if (HvLog::Get()) GTEST_SKIP() << "a log is open";
    EXPECT_FALSE(LogDirectXError(nullptr, 0));
}

} // namespace
