// The dialogs' behaviour (texts, time-out, clicks to the opener, keep-open,
// the edit field) and the load checks of every widget type: a record without
// the rectangles its drawing reads, or without a texture size, is dropped
// with one log line naming it and its offset, and the file goes on.
#include <gtest/gtest.h>

#include <climits>

#include "WidgetTestEnv.h"
#include "ui/components/HvTextBox.h"
#include "ui/components/HvTextComponent.h"
#include "ui/widgets/HvDialog.h"

namespace wdialog {

using uires::Node;

// Builds a dialog record that passes the load check as it stands: five different 8 x 8 rectangles,
// the fewest a dialog may have, and a texture size above 0. Tests that need children, another
// texture size or more rectangles change the returned copy before loading it.
Node DialogNode(uint8_t type, const std::string& name)
{
    Node n = uires::Container(name, 40, 60, 200, 100);
    n.type = type;
    n.drawsSurface = 1;
    n.textureWidth = n.textureHeight = 64;
    n.rects = {{0, 0, 8, 8}, {8, 0, 16, 8}, {16, 0, 24, 8}, {24, 0, 32, 8}, {32, 0, 40, 8}};
    return n;
}

class WidgetDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiFrame(0, 0);
        // The time-out tests count from this value: a time-out of 500 set now is due at 1500.
        HvClock::GetInstance()->gameTimeMs = 1000;
    }
    void TearDown() override
    {
        // The clock and the colour table are shared by the whole process and outlive the fixture,
        // so both are put back here; otherwise the next test would start from this one's time.
        HvClock::GetInstance()->gameTimeMs = 0;
        HvColorTableMgr::Destroy();
    }
    // Gives null when the component was dropped, is missing or is not a T, so callers assert on
    // the result before using it. A failed load is only recorded here and does not stop the test.
    template <class T>
    T* Load(const Node& screen, const char* name)
    {
        EXPECT_TRUE(LoadScreen(root, screen)) << root.LastError();
        return dynamic_cast<T*>(root.FindComponent(name));
    }
    // Counts every close request (message 182 with this name first) since the test began. Nothing
    // empties the list in between, so the expected numbers are running totals, not counts per
    // step.
    size_t Closes(const char* name) const
    {
        size_t n = 0;
        for (const UiPosted& p : router.posted)
            if (p.id == 182 && !p.params.empty() && p.params[0] == name) ++n;
        return n;
    }

    // Members are destroyed in reverse order, so the component tree in root goes while the router
    // and the log capture still exist.
    UiRouter router;
    LogCapture log;
    HvRootContainer root;
    QuadRecorder rec;
};

TEST_F(WidgetDialogTest, SetTextsFillsTheLinesThatExist)
{
    Node d = DialogNode(20, "DIALOG_INFO");
    uires::TextFields t;
    d.Add(uires::Text(3, "TEXT1", 0, 0, 100, 20, t));
    d.Add(uires::Box(5, "TEXT2", 0, 20, 100, 40, {}));
    auto* dialog = Load<HvDialog>(d, "DIALOG_INFO");
    ASSERT_NE(dialog, nullptr);
    // Three texts for a dialog with two lines: the third has no component to go to and must be
    // skipped without harm.
    dialog->SetTexts(HvWString("first"), HvWString("second"), HvWString("third"));
    EXPECT_EQ(static_cast<HvTextComponent*>(dialog->FindComponent("TEXT1"))->label, HvWString("first"));
    EXPECT_EQ(static_cast<HvTextBox*>(dialog->FindComponent("TEXT2"))->GetText(), HvWString("second"));
    EXPECT_EQ(dialog->FindComponent("TEXT3"), nullptr);
}

TEST_F(WidgetDialogTest, TimeOutClosesAtTheNextRenderAndDrawsNothing)
{
    auto* d = Load<HvEditDialog>(DialogNode(26, "ACTION_INFO"), "ACTION_INFO");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->IsVisible());
    // This type is hidden after loading, so it is brought up before the first Render.
    d->RestoreSurface();
    // A time-out of 0 set at t closes at the first Render from t on.
    d->SetTimeout(0);
    d->Render();
    EXPECT_EQ(Closes("ACTION_INFO"), 1u);
    EXPECT_TRUE(rec.drawn().empty());
    // 500 ms: drawn at 1499, closed at 1500, asked once.
    d->SetTimeout(500);
    HvClock::GetInstance()->gameTimeMs = 1499;
    d->Render();
    EXPECT_EQ(rec.drawn().size(), 1u);
    EXPECT_EQ(Closes("ACTION_INFO"), 1u);
    HvClock::GetInstance()->gameTimeMs = 1500;
    d->Render();
    // The first Render at 1500 posts the close and draws nothing. The second finds the time-out
    // used up, posts nothing more and draws again, which makes two closes and two drawings in
    // total. Posting the close does not itself stop the dialog from drawing.
    d->Render();
    EXPECT_EQ(Closes("ACTION_INFO"), 2u);
    EXPECT_EQ(rec.drawn().size(), 2u);
}

TEST_F(WidgetDialogTest, TimeOutSumSaturatesInsteadOfWrapping)
{
    auto* d = Load<HvEditDialog>(DialogNode(26, "D"), "D");
    ASSERT_NE(d, nullptr);
    d->RestoreSurface();
    // Ten milliseconds before the clock's limit. Adding 100 in 32 bits would wrap to 89, a time
    // already past, and the Render below would close the dialog at once.
    HvClock::GetInstance()->gameTimeMs = UINT32_MAX - 10;
    d->SetTimeout(100);
    EXPECT_EQ(d->timeout, UINT32_MAX);
    d->Render();
    EXPECT_EQ(Closes("D"), 0u);
}

// Records how many messages had been posted when a click reached it.
class Opener : public UiProbe {
public:
    explicit Opener(const UiRouter& r) : router(r) {}
    void HandleGameMessage(HvGameMessage* m) override
    {
        // Taken before the base class handles the message, so entry i is the number of posts that
        // preceded the i-th message.
        postedBefore.push_back(router.posted.size());
        UiProbe::HandleGameMessage(m);
    }
    const UiRouter& router;
    std::vector<size_t> postedBefore;
};

TEST_F(WidgetDialogTest, AClickReachesTheOpenerBeforeTheCloseUnlessKeptOpen)
{
    Node n = DialogNode(26, "DIALOG_YESNO");
    uires::TextFields t;
    t.text = "Yes";
    n.Add(uires::Text(3, "YES", 10, 70, 80, 20, t));
    auto* d = Load<HvEditDialog>(n, "DIALOG_YESNO");
    ASSERT_NE(d, nullptr);
    Opener opener(router);
    d->opener = &opener;
    d->ClickComponent(HvWString("YES"));
    ASSERT_EQ(opener.got.size(), 1u);
    EXPECT_EQ(opener.got[0].substr(0, 3), "180");
    // Zero posts at the time of the click, and one close afterwards, prove the order: opener
    // first, then close.
    EXPECT_EQ(opener.postedBefore[0], 0u);
    EXPECT_EQ(Closes("DIALOG_YESNO"), 1u);

    // Kept open: the click still reaches the opener; neither it nor back closes.
    d->keepOpen = 1;
    d->ClickComponent(HvWString("YES"));
    UiHand(d, 189, {});
    EXPECT_EQ(opener.got.size(), 2u);
    EXPECT_EQ(Closes("DIALOG_YESNO"), 1u);
    d->keepOpen = 0;
    UiHand(d, 189, {});
    EXPECT_EQ(Closes("DIALOG_YESNO"), 2u);
    // The opener is a local and dies at the end of this body, while the dialog lives on in the
    // fixture's root; the pointer is cleared so that it does not dangle.
    d->opener = nullptr;
}

TEST_F(WidgetDialogTest, EditOperationsDriveTheEditFieldAndSkipWithoutOne)
{
    Node n = DialogNode(26, "DIALOG_EDIT");
    Node edit = uires::Box(6, "EDIT", 10, 40, 180, 20, {});
    edit.flags = 0x1B;
    n.Add(edit);
    auto* d = Load<HvEditDialog>(n, "DIALOG_EDIT");
    ASSERT_NE(d, nullptr);
    auto* field = dynamic_cast<HvTextBox6*>(d->FindComponent("EDIT"));
    ASSERT_NE(field, nullptr);
    d->SetEditMaxLength(5);
    EXPECT_EQ(field->maxLength, 5);
    d->StartEditing();
    EXPECT_EQ(d->GetTypingTarget(), field);
    // The loop also visits the literal's terminating zero, so eight characters are typed. Five
    // fit; f, g and the zero are refused.
    for (char16_t c : u"abcdefg") field->Type(c);
    EXPECT_EQ(field->GetText(), HvWString("abcde"));
    d->ClearEdit();
    EXPECT_EQ(field->GetText(), HvWString(""));

    auto* bare = Load<HvEditDialog>(DialogNode(26, "BARE"), "BARE");
    ASSERT_NE(bare, nullptr);
    // Without an EDIT child all three calls must do nothing, and there is no typing target.
    bare->StartEditing();
    bare->ClearEdit();
    bare->SetEditMaxLength(3);
    EXPECT_EQ(bare->GetTypingTarget(), nullptr);
}

// ---- the load checks of every type

struct RefusalCase {
    uint8_t type;
    size_t rects;
    uint32_t frame;
    // Used for both the width and the height.
    float texture;
    // Whether W is still found after loading; the log must say the opposite.
    bool kept;
};

class WidgetLoadCheck : public WidgetDialogTest, public ::testing::WithParamInterface<RefusalCase> {};

// Gives each type the tail its record needs: a text tail for the text types, four values for 9,
// three for 4. The rectangles are all alike because only their number matters to the check.
Node RecordOf(const RefusalCase& c)
{
    Node n = uires::Component("W", 4, 4, 64, 32);
    n.type = c.type;
    const bool container = c.type == 9 || c.type == 12 || (c.type >= 20 && c.type <= 23) || c.type == 25 ||
                           c.type == 26;
    const bool text = (c.type >= 13 && c.type <= 19) || c.type == 24 || c.type == 28;
    n.container = container;
    if (text) n.tail = uires::TextTail({});
    if (c.type == 9) n.tail = {4, 0, 0, 0};
    if (c.type == 4) n.tail = {0, 0, 0};
    n.frameIndex = c.frame;
    n.textureWidth = n.textureHeight = c.texture;
    for (size_t i = 0; i < c.rects; ++i) n.rects.push_back({0, 0, 8, 8});
    return n;
}

// Dialogs and types 12 and 13 need five rectangles, 16 and 17 six, 19 ten,
// 28 five or, with a frame index other than 0, ten, 22 seventeen, 23 four,
// 24 three, 25 four, 31 two; all of them a texture size above 0. Types that divide whatever
// rectangles they have need the texture size only when they have one.
const RefusalCase kRefusals[] = {
    {20, 4, 0, 64, false}, {20, 5, 0, 64, true},  {20, 5, 0, 0, false},  {26, 4, 0, 64, false},
    {26, 5, 0, 64, true},  {12, 4, 0, 64, false}, {12, 5, 0, 64, true},  {13, 4, 0, 64, false},
    {13, 5, 0, 64, true},  {13, 5, 0, -1, false}, {16, 5, 0, 64, false}, {16, 6, 0, 64, true},
    {17, 5, 0, 64, false}, {17, 6, 0, 64, true},  {19, 9, 0, 64, false}, {19, 10, 0, 64, true},
    {28, 5, 0, 64, true},  {28, 5, 1, 64, false}, {28, 9, 2, 64, false}, {28, 10, 1, 64, true},
    {22, 16, 0, 64, false}, {22, 17, 0, 64, true}, {23, 3, 0, 64, false}, {23, 4, 0, 64, true},
    {31, 1, 0, 64, false}, {31, 2, 0, 64, true},  {14, 3, 0, 0, false},  {14, 0, 0, 0, true},
    {18, 1, 0, 0, false},  {18, 0, 0, 0, true},   {4, 2, 0, 0, false},   {4, 2, 0, 64, true},
    {30, 1, 0, 0, false},  {30, 0, 0, 0, true},   {11, 1, 0, 0, true},   {11, 2, 0, 0, false},
    {9, 0, 0, 0, true},    {10, 0, 0, 0, true},   {21, 4, 0, 64, false}, {21, 5, 0, 64, true},
    {24, 2, 0, 64, false}, {24, 3, 0, 64, true},  {25, 3, 0, 64, false}, {25, 4, 0, 64, true},
};

// For example {28, 5, 1, 64, false}: frame index 1 asks for ten rectangles and five are given, so
// W is missing and one line reports it.
TEST_P(WidgetLoadCheck, ARecordThatCannotBeDrawnIsDroppedAndTheFileGoesOn)
{
    const RefusalCase& c = GetParam();
    Node screen = uires::Container("S", 0, 0, 640, 480);
    screen.Add(RecordOf(c));
    // Stands behind the tested record, so it is found only if reading resumes at the right place
    // after a drop.
    screen.Add(uires::Component("AFTER", 0, 0, 8, 8));
    ASSERT_TRUE(LoadScreen(root, screen)) << root.LastError();
    auto* s = root.FindComponent("S")->AsContainer();
    ASSERT_NE(s->FindComponent("AFTER"), nullptr);
    const std::string what = "type " + std::to_string(c.type) + " with " + std::to_string(c.rects);
    EXPECT_EQ(s->FindComponent("W") != nullptr, c.kept) << what;
    const std::string& text = LogCapture::Text();
    const size_t at = text.find("dropped [W] of type " + std::to_string(c.type) + " at offset ");
    EXPECT_EQ(at != std::string::npos, !c.kept) << what << "\n" << text;
    if (!c.kept) {
        // The search starts just past the first hit. Had there been none, at + 1 would wrap to 0
        // and the whole log would be searched.
        EXPECT_EQ(text.find("dropped", at + 1), std::string::npos) << "one line only";
    }
}

INSTANTIATE_TEST_SUITE_P(Types, WidgetLoadCheck, ::testing::ValuesIn(kRefusals));

TEST_F(WidgetDialogTest, LoadingDividesTheRectanglesByTheTextureSize)
{
    Node n = DialogNode(20, "D");
    // Width and height differ so that a mix-up of the two shows: 8 texels are 0.125 across but
    // 0.25 down.
    n.textureWidth = 64;
    n.textureHeight = 32;
    n.rects.push_back({40, 8, 48, 16}); // a sixth is left as it is
    auto* d = Load<HvDialog>(n, "D");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->sourceRects.size(), 6u);
    EXPECT_EQ(d->sourceRects[1], (HvUIRect{8.0f / 64, 0, 16.0f / 64, 8.0f / 32}));
    EXPECT_EQ(d->sourceRects[5], (HvUIRect{40, 8, 48, 16}));
    // The piece size stays in texels; taken from a divided rectangle it would be a fraction below
    // 1.
    EXPECT_EQ(HvDialog::PieceWidth(), 8);
    EXPECT_EQ(HvDialog::PieceHeight(), 8);
}

} // namespace wdialog
