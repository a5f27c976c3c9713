// The send-page window's keys through the window driver: Ctrl+Enter in the
// text box sends (the key state read from the platform), Enter alone is a
// line break and sends nothing.
#include <memory>
#include <string>
#include <vector>

#include "FriendsPlugin/DialogPages.h"
#include "FriendsTestSupport.h"
#include "Ossary/Messages.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"
#include "win/WindowTree.h"

namespace sendpagekeystest {

using cordeline::CDialogSendPage;

class SendPageKeysTest : public ::testing::Test {
protected:
    SendPageKeysTest() : cfg_("keys") {}
    void SetUp() override
    {
        friendstest::LoadSampleSkin();
        store_.Configure();
        window_ = new CDialogSendPage(nullptr);
        window_->AddRecipients({"bob"});
        window_->SetSender([this](const CMessage& m) {
            if (m.GetMessageType() == 57)
                sent_.push_back(static_cast<const CMessageTqNetOutFriendsPagePlayer&>(m).GetMessage().GetString());
        });
        window_->SetRecorder([](const CMessage&) {});
        window_->SetHistoryStore(&store_);
        ASSERT_TRUE(window_->Create(cordeline::IDD_SEND_PAGE));
        handle_ = window_->GetSafeHwnd();
        edit_ = GetDlgItem(handle_, cordeline::IDC_SP_TEXT);
        driver_.Pump();
    }
    void TearDown() override
    {
        if (IsWindow(handle_)) DestroyWindow(handle_); // the window deletes itself
        win::SetKeyDown(VK_CONTROL, false);
    }
    std::string Text() const
    {
        char text[256] = "";
        GetWindowTextA(edit_, text, sizeof text);
        return text;
    }

    friendstest::Config cfg_;
    CHistoryStore store_;
    testsupport::WindowDriver driver_;
    CDialogSendPage* window_ = nullptr;
    HWND handle_ = nullptr, edit_ = nullptr;
    std::vector<std::string> sent_;
};

TEST_F(SendPageKeysTest, EnterAloneIsALineBreakAndSendsNothing)
{
    SetFocus(edit_);
    driver_.Type("first");
    driver_.Key(VK_RETURN); // its character 13 is the line break
    driver_.Type("second");
    EXPECT_TRUE(IsWindow(handle_));
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(Text(), "first\nsecond");
}

TEST_F(SendPageKeysTest, CtrlEnterSendsAndCloses)
{
    SetFocus(edit_);
    driver_.Type("see you");
    win::InjectKey(VK_CONTROL, true);
    driver_.Pump();
    driver_.Key(VK_RETURN);
    win::InjectKey(VK_CONTROL, false, static_cast<LPARAM>(0xC0000001u));
    driver_.Pump();
    EXPECT_EQ(sent_, std::vector<std::string>{"see you"});
    EXPECT_FALSE(IsWindow(handle_));
}

TEST_F(SendPageKeysTest, CtrlEnterOnAnEmptyPageKeepsTheWindow)
{
    SetFocus(edit_);
    win::SetKeyDown(VK_CONTROL, true);
    driver_.Key(VK_RETURN);
    EXPECT_TRUE(sent_.empty());
    EXPECT_TRUE(IsWindow(handle_));
}

} // namespace sendpagekeystest
