// The status popup's clip: where it comes from, where the skin puts it, how it
// plays and stops.
#include "Limner/StatusPopup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "Limner/Limner.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "ui/Animate.h"
#include "CorvaneBuildPaths.h"

namespace {

const std::string kGolden = LIMNER_GOLDEN_DIR;

class StatusPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application's root, as a client folder lays it out (the mapper
        // finds "Images\Status.avi" in other letter case).
        std::filesystem::create_directories(folder.path + "/images");
        std::filesystem::copy_file(LIMNER_STATUS_CLIP, folder.path + "/images/status.avi");
        Skin(R"(<entry key="private_layout.animate_position" x="12" y="9"/>
    <entry key="private_layout.animate_size" cx="40" cy="38"/>)");
        root = (folder.path + "/").c_str();
        SetStatusPopupRootSource([this](CString* r) {
            ++asked;
            *r = root;
            return true;
        });
    }
    void TearDown() override
    {
        GetStatusPopupManager()->Close();
        SetStatusPopupRootSource(nullptr);
        LimnerCleanup(nullptr);
    }
    void Skin(const std::string& entries)
    {
        std::ofstream(folder.path + "/layout.xml", std::ios::binary | std::ios::trunc)
            << "<limner><dialog id=\"9997\">" << entries << "</dialog></limner>";
        ASSERT_NE(LimnerInit((folder.path + "/layout.xml").c_str(), (folder.path + "/").c_str(), nullptr), 0);
    }
    HWND Clip()
    {
        GetStatusPopupManager()->Show("Waiting for the service", true, false, nullptr, 804, 0, 0, nullptr);
        HWND popup = GetStatusPopupManager()->GetPopupWindow();
        return popup ? GetDlgItem(popup, IDC_STATUS_ANIMATION) : nullptr;
    }
    RECT Placed(HWND clip)
    {
        RECT r, p;
        GetWindowRect(clip, &r);
        GetWindowRect(GetParent(clip), &p);
        return RECT{r.left - p.left, r.top - p.top, r.right - r.left, r.bottom - r.top};
    }

    testsupport::WindowDriver driver;
    testsupport::TempFolder folder;
    CString root;
    int asked = 0;
};

TEST_F(StatusPopupTest, TheClipPlaysEndlesslyWhereTheSkinPutsIt)
{
    HWND clip = Clip();
    ASSERT_NE(clip, nullptr);
    char cls[32] = {};
    GetClassNameA(clip, cls, sizeof cls);
    EXPECT_STREQ(cls, "SysAnimate32");
    EXPECT_EQ(asked, 1);
    const RECT at = Placed(clip);
    EXPECT_EQ(std::vector<LONG>({at.left, at.top, at.right, at.bottom}), std::vector<LONG>({12, 9, 40, 38}));
    EXPECT_TRUE(SendMessageA(clip, ACM_ISPLAYING, 0, 0));
    EXPECT_EQ(ui::AnimateFrame(clip), 0);
    EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(GetParent(clip)), kGolden + "/status_popup_clip.png", 0));
    // Eight frames at 125 ms, from the first to the last, round and round.
    std::vector<int> frames;
    for (int i = 0; i < 9; ++i) {
        driver.Advance(125);
        frames.push_back(ui::AnimateFrame(clip));
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));

    // Stopped, it shows its first frame and stays there; restarted, it plays.
    GetStatusPopupManager()->StopAnimation();
    driver.Advance(500);
    EXPECT_EQ(ui::AnimateFrame(clip), 0);
    EXPECT_FALSE(SendMessageA(clip, ACM_ISPLAYING, 0, 0));
    GetStatusPopupManager()->RestartAnimation();
    EXPECT_TRUE(SendMessageA(clip, ACM_ISPLAYING, 0, 0));
    driver.Advance(125);
    driver.Advance(125);
    EXPECT_EQ(ui::AnimateFrame(clip), 2);
}

TEST_F(StatusPopupTest, NoRootNoClipAndTheTemplatesPlaceWithoutASkinEntry)
{
    struct Case {
        const char* what;
        StatusPopupRootSource source;
    } cases[] = {
        {"nothing installed", nullptr},
        {"no answer", [](CString*) { return false; }},
        {"an empty answer", [](CString* r) {
             *r = "";
             return true;
         }},
        {"a root without the clip", [this](CString* r) {
             *r = (folder.path + "/images/").c_str();
             return true;
         }},
    };
    for (Case& c : cases) {
        SetStatusPopupRootSource(c.source);
        HWND clip = Clip();
        ASSERT_NE(clip, nullptr) << c.what;
        EXPECT_EQ(ui::AnimateFrame(clip), -1) << c.what;
        EXPECT_FALSE(SendMessageA(clip, ACM_ISPLAYING, 0, 0)) << c.what;
        GetStatusPopupManager()->RestartAnimation(); // nothing to play: no harm
        GetStatusPopupManager()->Close();
    }
    // A skin with a position but no size keeps the template's place.
    Skin(R"(<entry key="private_layout.animate_position" x="12" y="9"/>)");
    SetStatusPopupRootSource(nullptr);
    const RECT fromTemplate = Placed(Clip());
    EXPECT_NE(fromTemplate.left, 12);
    EXPECT_GT(fromTemplate.right, 0);
    GetStatusPopupManager()->Close();
    // The popup closes its clip when it goes.
    SetStatusPopupRootSource([this](CString* r) {
        *r = root;
        return true;
    });
    HWND clip = Clip();
    EXPECT_EQ(ui::AnimateFrame(clip), 0);
    GetStatusPopupManager()->Close();
    EXPECT_FALSE(IsWindow(clip));
}

} // namespace
