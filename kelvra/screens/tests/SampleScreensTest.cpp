// The sample content of the screens: what the generator writes is what is
// committed, and every screen of the sample "orl.res" finds the children it
// drives.
#include <gtest/gtest.h>

#include "SampleRoot.h"
#include "testing/SampleScreens.h"
#include "testsupport/ReadFile.h"

using namespace screentest;

namespace {

TEST(SampleScreens, CommittedFilesMatchTheGenerator)
{
    for (const sample::ContentFile& f : sample::ScreenFiles()) {
        const std::string committed = testsupport::ReadWholeFile(std::string(CORVANE_SAMPLE_DATA_DIR) + "/" + f.path);
        EXPECT_TRUE(committed == f.bytes) << f.path << ": run script/make-sample-content";
    }
}

class SampleScreenNames : public SampleRoot {};

TEST_F(SampleScreenNames, EveryScreenFindsTheChildrenItDrives)
{
    Load();
    EXPECT_EQ(LogCapture::Text().find("has no child"), std::string::npos) << LogCapture::Text();
    EXPECT_EQ(LogCapture::Text().find("lacks the group"), std::string::npos) << LogCapture::Text();
    for (const char* screen : {"MAIN", "TRAINING", "LOADING", "OPTIONS"}) EXPECT_NE(root.FindComponent(screen), nullptr) << screen;
}

} // namespace
