// The rich tooltips: the mouse resting over a registered window, the filler's
// data, the card shown at the cursor and hidden when the mouse leaves.
#include "Limner/VoTooltips.h"

#include <gtest/gtest.h>

#include <string>

#include "GoldenImage.h"
#include "Limner/Limner.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "CorvaneBuildPaths.h"

namespace {

HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(uintptr_t(0x70017)); }

LRESULT HostProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(h, m, wp, lp); }

// Gives a card over the left half of the list and asks for one when the mouse rests.
class Filler : public VoITooltipsFiller {
public:
    VoTooltipData* GetTooltipData(int x, int y) override
    {
        ++asked;
        RECT r{};
        GetWindowRect(list, &r);
        if (x < r.left || x >= (r.left + r.right) / 2 || y < r.top || y >= r.bottom) return nullptr;
        auto* data = new VoTooltipData;
        data->title = "carol";
        data->lines = {"Online", "Playing Kelvra"};
        return data;
    }
    void OnMouseRested(HWND window) override
    {
        ++rested;
        if (manager) manager->MouseStopped(window, 100);
    }
    HWND list = nullptr;
    VoTooltipsManager* manager = nullptr;
    int asked = 0, rested = 0;
};

class VoTooltipsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::RegisterControlClasses();
        static bool once = [] {
            WNDCLASSEXA wc;
            wc.lpfnWndProc = HostProc;
            wc.lpszClassName = "VoTooltipsTestHost";
            RegisterClassExA(&wc);
            ui::DialogTemplate t;
            t.id = 3026;
            t.style = WS_POPUP;
            t.cx = 186;
            t.cy = 95;
            ui::RegisterDialogTemplate(Module(), t);
            return true;
        }();
        (void)once;
        host_ = CreateWindowExA(0, "VoTooltipsTestHost", "host", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
        filler_.list = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 100, host_, nullptr,
                                       nullptr, nullptr);
        filler_.manager = &manager_;
        manager_.RegisterType(100, 3026, {}, Module());
        manager_.Register(filler_.list, &filler_);
    }
    void TearDown() override
    {
        manager_.Unregister(filler_.list);
        DestroyWindow(host_);
    }
    // The cursor at a screen point, then one poll period and the given rest.
    void RestAt(int x, int y, DWORD rest)
    {
        SetCursorPos(x, y);
        driver_.Advance(VoTooltipsManager::kPollMs);
        driver_.Advance(rest);
    }
    bool Shown() const { return manager_.ShownTooltip() && IsWindowVisible(manager_.ShownTooltip()->GetSafeHwnd()); }

    testsupport::WindowDriver driver_;
    VoTooltipsManager manager_;
    Filler filler_;
    HWND host_ = nullptr;
};

TEST_F(VoTooltipsTest, ACardShowsWhereTheMouseRestsAndGoesWhenItLeaves)
{
    RestAt(150, 150, VoTooltipsManager::kRestMs - VoTooltipsManager::kPollMs - 1);
    EXPECT_EQ(filler_.rested, 0) << "not rested long enough";
    driver_.Advance(VoTooltipsManager::kPollMs + 1);
    EXPECT_EQ(filler_.rested, 1);
    ASSERT_TRUE(Shown());
    VoTooltip* card = manager_.ShownTooltip();
    EXPECT_EQ(card->GetTooltipData()->title, CString("carol"));
    RECT r{};
    GetWindowRect(card->GetSafeHwnd(), &r);
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.top, 150 + VoTooltip::kCursorGap);
    EXPECT_GT(r.right - r.left, 40) << "as wide as its longest line";
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(card->GetSafeHwnd()),
                                           std::string(LIMNER_GOLDEN_DIR) + "/tooltip_card.png", 0));
    // Resting on: no second question.
    driver_.Advance(2 * VoTooltipsManager::kRestMs);
    EXPECT_EQ(filler_.rested, 1);
    // Moving inside the window keeps the card; leaving window and card hides it.
    RestAt(160, 150, 0);
    EXPECT_TRUE(Shown());
    RestAt(390, 290, 0);
    EXPECT_FALSE(Shown());
}

TEST_F(VoTooltipsTest, NoDataNoCardAndSwitchedOffNothing)
{
    RestAt(300, 150, VoTooltipsManager::kRestMs); // the right half: the filler gives nothing
    EXPECT_EQ(filler_.rested, 1);
    EXPECT_EQ(filler_.asked, 1);
    EXPECT_FALSE(Shown());

    manager_.DisableTooltips();
    RestAt(150, 150, VoTooltipsManager::kRestMs);
    EXPECT_EQ(filler_.rested, 1) << "switched off: not told";
    EXPECT_FALSE(manager_.MouseStopped(filler_.list, 100));
    EXPECT_FALSE(Shown());
    manager_.EnableTooltips();
    EXPECT_FALSE(manager_.MouseStopped(filler_.list, 101)) << "an unknown type";
    EXPECT_FALSE(manager_.MouseStopped(host_, 100)) << "an unregistered window";
    EXPECT_TRUE(manager_.MouseStopped(filler_.list, 100));
    EXPECT_TRUE(Shown());
    manager_.StopTooltip();
    EXPECT_FALSE(Shown());
    // A window that goes takes its card with it.
    EXPECT_TRUE(manager_.MouseStopped(filler_.list, 100));
    DestroyWindow(filler_.list);
    driver_.Advance(VoTooltipsManager::kPollMs);
    EXPECT_FALSE(Shown());
}

} // namespace
