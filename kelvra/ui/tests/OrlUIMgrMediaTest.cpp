// The UI manager hands the screens their video players and takes them back.
#include <gtest/gtest.h>

#include "sound/video/HvMediaPlayerPC.h"
#include "ui/OrlUIMgr.h"

namespace {

TEST(OrlUIMgrMediaTest, HandsOutClosedPlayersAndDeletesThem)
{
    OrlUIMgr* ui = OrlUIMgr::GetInstance();
    HvMediaPlayer* first = ui->CreateMediaPlayer();
    HvMediaPlayer* second = ui->CreateMediaPlayer();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second) << "each screen gets its own";
    auto* pc = dynamic_cast<HvMediaPlayerPC*>(first);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->State(), 0u) << "closed until opened";
    EXPECT_FALSE(first->Open("no-such-video.mpg", nullptr));
    EXPECT_EQ(pc->State(), 0u);
    // Deleted through the interface (the sanitizer sees any leak or double
    // delete); none is nothing.
    ui->DestroyMediaPlayer(first);
    ui->DestroyMediaPlayer(second);
    ui->DestroyMediaPlayer(nullptr);
    ui->Release();
}

} // namespace
