#include "Limner/VoControls.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Limner/Limner.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"

namespace {

class VoToolbarRichEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(folder_.path + "/layout.xml") << R"(<limner>
  <toolbar id="216">
    <entry key="layout.position" x="30" y="5"/>
    <entry key="layout.size" cx="200" cy="26"/>
    <entry key="size.button" cx="40" cy="24"/>
  </toolbar>
</limner>)";
        ASSERT_NE(LimnerInit((folder_.path + "/layout.xml").c_str(), folder_.path.c_str(), module_), 0);
        ASSERT_TRUE(parent_.CreateHeadless());
        ui::RegisterControlClasses();
    }
    void TearDown() override
    {
        parent_.DestroyWindow();
        LimnerCleanup(module_);
    }
    testsupport::TempHome folder_;
    HINSTANCE module_ = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7400));
    CWnd parent_;
    testsupport::WindowDriver driver_;
};

TEST_F(VoToolbarRichEditTest, ToolbarTakesItsPlaceAndButtonSizeFromTheSkin)
{
    struct Case {
        UINT id;
        RECT expected;
    } cases[] = {{216, {30, 5, 230, 31}}, {217, {0, 0, 0, 0}}}; // 217 has no section: as made
    for (const Case& c : cases) {
        VoToolbarCtrl bar(module_);
        ASSERT_TRUE(bar.Create(WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NORESIZE, RECT{0, 0, 0, 0}, &parent_, c.id));
        RECT r, p;
        GetWindowRect(bar, &r);
        GetWindowRect(parent_, &p);
        OffsetRect(&r, -p.left, -p.top);
        EXPECT_EQ(r.left, c.expected.left) << c.id;
        EXPECT_EQ(r.top, c.expected.top) << c.id;
        EXPECT_EQ(r.right, c.expected.right) << c.id;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.id;
        TBBUTTON b{0, 32838, TBSTATE_ENABLED, BTNS_BUTTON, 0, -1};
        EXPECT_TRUE(bar.AddButtons(1, &b));
        RECT item;
        ASSERT_TRUE(bar.GetItemRect(0, &item));
        if (c.id == 216) {
            EXPECT_EQ(item.right - item.left, 40) << "the skin's least button size";
        }
        EXPECT_TRUE(bar.EnableButton(32838, FALSE));
        EXPECT_FALSE(bar.IsButtonEnabled(32838));
        bar.DestroyWindow();
    }
}

TEST_F(VoToolbarRichEditTest, RichEditLinkNoticesFollowUrlDetection)
{
    HWND h = CreateWindowExA(0, "RichEdit20A", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 200, 60, parent_,
                             reinterpret_cast<void*>(static_cast<uintptr_t>(227)), nullptr, nullptr);
    VoRichEditCtrl edit;
    edit.Attach(h);
    edit.SetEventMask(ENM_CHANGE);
    EXPECT_TRUE(edit.AutoURLDetect(TRUE));
    EXPECT_EQ(edit.GetEventMask(), ENM_CHANGE | ENM_LINK);
    edit.ReplaceSel("go to www.example.com now");
    edit.SetSel(6, 21);
    LONG a = 0, b = 0;
    edit.GetSel(a, b);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 21);
    EXPECT_EQ(edit.GetTextRange(a, b), CString("www.example.com"));
    EXPECT_EQ(edit.GetTextRange(20, 99), CString("m now"));
    EXPECT_EQ(edit.GetTextRange(5, 5), CString());
    EXPECT_TRUE(edit.AutoURLDetect(FALSE));
    EXPECT_EQ(edit.GetEventMask(), ENM_CHANGE);
    EXPECT_EQ(edit.GetLineCount(), 1);
    edit.DestroyWindow();
}

} // namespace
