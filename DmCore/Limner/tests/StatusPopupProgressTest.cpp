// The status popup's progress: the meter by value and total (an empty meter
// without a total), the progress text from a format of a language file, the
// popup's own text, attaching it to a window, and how it looks busy, moving
// and timed out.
#include "Limner/StatusPopup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "GoldenImage.h"
#include "Limner/Limner.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"
#include "CorvaneBuildPaths.h"

namespace {

const std::string kPopupGolden = LIMNER_GOLDEN_DIR;

// A 24-bit BMP of one colour, byte by byte: the file header, the 40-byte
// information header, then the rows bottom-up, each padded to 4 bytes.
void WriteBmp(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    const int row = (width * 3 + 3) & ~3;
    const uint32_t size = 54 + row * height;
    std::string f;
    auto u16 = [&](uint16_t v) { f += char(v & 0xFF), f += char(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xFFFF)), u16(uint16_t(v >> 16)); };
    f += "BM";
    u32(size), u32(0), u32(54);
    u32(40), u32(uint32_t(width)), u32(uint32_t(height)), u16(1), u16(24), u32(0), u32(row * height), u32(2835),
        u32(2835), u32(0), u32(0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) f += char(b), f += char(g), f += char(r);
        f += std::string(row - width * 3, '\0');
    }
    std::ofstream(path, std::ios::binary) << f;
}

class StatusPopupProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteBmp(folder.path + "/back.bmp", 100, 10, 0, 0, 255);
        WriteBmp(folder.path + "/meter.bmp", 96, 6, 255, 0, 0);
        std::ofstream(folder.path + "/layout.xml")
            << R"(<limner><dialog id="9997"><entry key="image.progressback">back.bmp</entry>
<entry key="image.progressmeter">meter.bmp</entry>
<entry key="private_layout.progressback_position" x="10" y="60"/>
<entry key="private_layout.progressmeter_position" x="12" y="62"/></dialog></limner>)";
        ASSERT_NE(LimnerInit((folder.path + "/layout.xml").c_str(), (folder.path + "/").c_str(), nullptr), 0);
        // The buttons' captions, as the client's language file gives them.
        std::ofstream(folder.path + "/core_english.xml")
            << R"(<languagefile><enumlang><lang code="en">English</lang></enumlang><stringtable>
<section id="DialogStatus"><entry id="ButtonCancel"><en>Cancel</en></entry>
<entry id="ButtonClose"><en>Close</en></entry></section></stringtable></languagefile>)";
        ASSERT_NE(LimnerStringTableInit((folder.path + "/core_english.xml").c_str(), nullptr), 0);
        GetTranslator(nullptr)->SetLanguage("English");
        SetStatusPopupRootSource(nullptr);
    }
    void TearDown() override
    {
        GetStatusPopupManager()->SetProgressFormat("");
        GetStatusPopupManager()->SetStepCount(0);
        GetStatusPopupManager()->SetStep(0);
        GetStatusPopupManager()->Close();
        LimnerCleanup(nullptr);
    }
    HWND ShowProgress(int value, int total)
    {
        CStatusPopupManager* m = GetStatusPopupManager();
        m->SetStepCount(total);
        m->SetProgress(value);
        m->Show("Downloading", false, true, nullptr, 804, 0, 0, nullptr);
        driver.Pump();
        return m->GetPopupWindow();
    }
    // The meter's pixels: how many of its row are red.
    int RedPixels(HWND popup)
    {
        const testsupport::Image shot = driver.Snapshot(popup);
        int red = 0;
        for (uint32_t x = 12; x < 12 + 96; ++x) {
            const uint8_t* p = shot.At(x, 64);
            if (p[0] > 200 && p[1] < 50 && p[2] < 50) ++red;
        }
        return red;
    }

    testsupport::WindowDriver driver;
    testsupport::TempFolder folder;
};

struct MeterCase {
    int value, total, red;
};

class MeterTest : public StatusPopupProgressTest, public ::testing::WithParamInterface<MeterCase> {};

TEST_P(MeterTest, TheMeterShowsTheValuesShare)
{
    const MeterCase& c = GetParam();
    HWND popup = ShowProgress(c.value, c.total);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(RedPixels(popup), c.red) << c.value << " of " << c.total;
}

const MeterCase kMeters[] = {
    {0, 0, 0},     // no total: an empty meter, nothing divided by 0
    {5, 0, 0},
    {0, 10, 1},    // a start still shows one pixel
    {5, 10, 48},
    {10, 10, 96},
    {15, 10, 96},  // held to the whole meter
    {-3, 10, 1},
};

INSTANTIATE_TEST_SUITE_P(Values, MeterTest, ::testing::ValuesIn(kMeters));

TEST_F(StatusPopupProgressTest, TheProgressTextComesFromTheFormatSafely)
{
    CStatusPopupManager* m = GetStatusPopupManager();
    m->SetProgressFormat("%d of %d files");
    HWND popup = ShowProgress(3, 7);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(m->ProgressText(), CString("3 of 7 files"));
    EXPECT_EQ(m->PopupText(), CString("3 of 7 files"));
    m->SetProgress(4);
    driver.Pump();
    EXPECT_EQ(m->PopupText(), CString("4 of 7 files"));
    // A downloaded format is never printf's: %n and %x stay, a text field
    // given a number is empty.
    m->SetProgressFormat("%n%x %s|%d");
    driver.Pump();
    EXPECT_EQ(m->PopupText(), CString("%n%x |7"));
    // Without a format the popup keeps its own text.
    m->SetProgressFormat("");
    m->SetText("Downloading the skin");
    driver.Pump();
    EXPECT_EQ(m->PopupText(), CString("Downloading the skin"));
}

TEST_F(StatusPopupProgressTest, ItAttachesToAWindowAndHasNoTextWhenGone)
{
    CStatusPopupManager* m = GetStatusPopupManager();
    m->AttachTo(nullptr); // nothing up: nothing happens
    HWND popup = ShowProgress(1, 2);
    HWND lobby = CreateHeadlessWindow(nullptr, "lobby");
    m->AttachTo(lobby);
    EXPECT_EQ(GetParent(popup), lobby);
    m->Close();
    EXPECT_EQ(m->PopupText(), CString());
    DestroyWindow(lobby);
}

TEST_F(StatusPopupProgressTest, BusyMovingAndTimedOut)
{
    CStatusPopupManager* m = GetStatusPopupManager();
    m->Show("Joining the game...", true, false, nullptr, 804, 0, 0, nullptr);
    driver.Pump();
    EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(m->GetPopupWindow()), kPopupGolden + "/status_popup_busy.png", 0));
    HWND popup = ShowProgress(3, 4);
    EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(popup), kPopupGolden + "/status_popup_progress.png", 0));
    // What a time-out routine does: another text and the Close button.
    m->Show("Joining the game...", false, false, nullptr, 804, 0, 0, nullptr);
    m->SetText("The server did not answer in time.");
    m->ShowClose(true);
    driver.Pump();
    EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(m->GetPopupWindow()), kPopupGolden + "/status_popup_timed_out.png",
                                           0));
}

} // namespace
