// The Block dialog worked through the window driver: OK without a trigger,
// responses added, moved at both ends and removed with the default button
// handed over, Escape in edit mode, and groups added from the Tags dialog.
// The statement editor is a link the fixture answers, and then the editor
// itself.
#include "quillon/BlockDlg.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DialogDriving.h"
#include "ScriptModel.h"
#include "quillon/DialogLists.h"
#include "quillon/QuillonResources.h"
#include "quillon/ScriptDlg.h"
#include "quillon/StatementDlg.h"
#include "quillon/LiteralTable.h"
#include "testsupport/WindowDriver.h"
#include "ui/ListBox.h"

using namespace quillon;
using namespace quillon_test;

namespace {

// Runs the Block dialog on a script holding one fresh block. The dialog opens the statement editor
// through a process-wide link, which SetUp replaces with a lambda that logs each call and gives
// the answer held in statementAnswer, so these tests can judge the dialog without a second one on
// screen.
class BlockDlgTest : public quillon_test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        saved_ = GetDialogLinks();
        // The answer is read at the time of the call, not when the link is set, so a test can
        // change statementAnswer while the dialog is open. Each call is logged as its kind and
        // mode, for example "2 new" for a response being added.
        GetDialogLinks().editStatement = [this](CWnd*, int32_t kind, Statement& s, ScriptBlock& b, bool isNew) {
            calls.push_back(std::to_string(kind) + (isNew ? " new" : " edit"));
            if (statementAnswer == IDOK && s.row == -1) {
                // Only a statement without a row gets one here. The row is set before the binding,
                // because the binding's meaning depends on the statement it belongs to.
                b.SetStatementDescription(s, kind == kTriggerEvent ? 0 : 1); // Timer, or Wait
                // Numbers the responses 1, 2, 3 in the order they were made, so that Order can
                // tell them apart after moves. A cancelled call never gets here and uses up no
                // number.
                if (kind == kResponse) s.bindings[0].value = ++made;
            }
            return statementAnswer;
        };
        // AddBlock hands back the script's own block. The dialog edits that one through m_block,
        // and the tests read the results from it afterwards.
        block = GetScript().AddBlock(ScriptBlock());
    }
    // The lambda captures this fixture, and the links outlive it. Without putting the saved ones
    // back, a later dialog would call into a destroyed object.
    void TearDown() override { GetDialogLinks() = saved_; }

    // Shows the dialog on the block; `act` works it, then OK or Close end it
    // unless `act` ends it itself.
    INT_PTR Run(bool newMode, const std::function<void(HWND)>& act, bool actEnds = false)
    {
        HWND dialog = nullptr;
        // The driver calls this for each modal window. The first is taken to be the Block dialog
        // and its handle is remembered; later ones, such as message boxes and editors, go to
        // `nested`. The remembered handle is never cleared, so a Run covers one Block dialog only.
        driver.OnModal([&](HWND window) {
            if (!dialog) {
                dialog = window;
                act(window);
                // The callback may have closed the dialog itself, so the handle is tested before
                // anything is clicked on it.
                if (!actEnds && IsWindow(window)) EndIt(window);
            } else if (nested) {
                nested(window);
            }
        });
        CBlockDlg d;
        d.m_block = block;
        d.m_newMode = newMode;
        // DoModal returns only once the dialog has ended, so the locals that the driver's lambda
        // captured by reference are alive for as long as it works this dialog.
        return d.DoModal();
    }
    void EndIt(HWND dialog)
    {
        // New mode shows OK and edit mode shows Close in its place, so the visible one of the two
        // ends the dialog.
        HWND ok = GetDlgItem(dialog, IDOK), close = GetDlgItem(dialog, IDC_BLOCK_CLOSE);
        driver.Click(IsWindowVisible(ok) ? ok : close);
    }
    // Reads what the list shows, while Order reads what the block holds. LB_GETTEXT takes no
    // buffer size, so rows read through here must stay shorter than 256 characters.
    static std::vector<std::string> Rows(HWND list)
    {
        std::vector<std::string> rows;
        const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[256] = {};
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            rows.push_back(text);
        }
        return rows;
    }
    // The block itself keeps the position of this walk, since NextResponse takes no argument.
    // Calling Order inside another walk over the same block would disturb that walk.
    std::vector<int32_t> Order()
    {
        std::vector<int32_t> values;
        for (ResponseStatement* r = block->FirstResponse(); r; r = block->NextResponse()) values.push_back(r->bindings[0].value);
        return values;
    }
    // The button type is a number in the low style bits, not a flag of its own, so it is masked
    // out before it is compared.
    static DWORD Type(HWND button) { return static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE)) & BS_TYPEMASK; }
    // A point near the top left corner hits the upper arrow, which moves the selected response
    // toward the front.
    void SpinUp(HWND dialog) { driver.ClickAt(GetDlgItem(dialog, IDC_BLOCK_RESPONSE_SPIN), 3, 3); }
    void SpinDown(HWND dialog)
    {
        RECT c;
        HWND spin = GetDlgItem(dialog, IDC_BLOCK_RESPONSE_SPIN);
        GetClientRect(spin, &c);
        // Three pixels above the bottom edge lies in the lower arrow, whatever the height of the
        // control.
        driver.ClickAt(spin, 3, c.bottom - 3);
    }

    testsupport::WindowDriver driver;
    ScriptBlock* block = nullptr;
    std::vector<std::string> calls;
    // Works every modal window after the Block dialog. It must be set before the click that opens
    // such a window, because the window runs inside that click.
    std::function<void(HWND)> nested;
    // Cancel unless a test says otherwise, so a test that wants a configured statement must set
    // IDOK first.
    INT_PTR statementAnswer = IDCANCEL;
    int32_t made = 0;

private:
    DialogLinks saved_;
};

// Takes OK through two rounds. In the first the box is answered, the editor cancels, and the
// dialog stays open with the block unchanged. In the second the editor configures the trigger and
// the dialog can end with OK.
TEST_F(BlockDlgTest, OkWithoutATriggerAsksThenOpensTheTriggerEditor)
{
    std::vector<std::string> boxes;
    nested = [&](HWND box) {
        boxes.push_back(BoxText(box));
        driver.Click(GetDlgItem(box, IDOK));
    };
    const INT_PTR result = Run(true, [&](HWND dialog) {
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_BLOCK_CLOSE)));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDCANCEL)));
        EXPECT_EQ(Type(GetDlgItem(dialog, IDOK)), BS_DEFPUSHBUTTON);
        EXPECT_EQ(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)), IDOK);
        EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_BLOCK_TRIGGER)), "<Uninitialized>");
        SetFocus(GetDlgItem(dialog, IDC_BLOCK_COMMENT));
        driver.Type("kept");
        driver.Click(GetDlgItem(dialog, IDOK)); // the editor answers Cancel
        // A failed ASSERT returns from this lambda alone, so Run still goes on to end the dialog.
        ASSERT_TRUE(IsWindow(dialog));
        EXPECT_EQ(block->trigger.row, -1);
        EXPECT_EQ(block->comment, "") << "nothing stored yet";
        statementAnswer = IDOK;
        driver.Click(GetDlgItem(dialog, IDOK)); // asked again, and now configured
        // Holds for both outcomes of the second round: the dialog has already ended, or it is
        // still open with the trigger shown and needs one more OK.
        if (IsWindow(dialog)) {
            EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_BLOCK_TRIGGER)), "After 30 seconds");
            driver.Click(GetDlgItem(dialog, IDOK));
        }
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(block->trigger.row, 0);
    EXPECT_EQ(block->comment, "kept");
    // Both rounds reached the editor with kind 0, the trigger event, and as new: the cancelled
    // round left no half-made trigger behind.
    EXPECT_EQ(calls, (std::vector<std::string>{"0 new", "0 new"}));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Incomplete block: A trigger event must be configured.",
                                               "Incomplete block: A trigger event must be configured."}));
}

// Cancel ends the dialog inside the callback, so Run is told through its last argument not to end
// it again.
TEST_F(BlockDlgTest, CancelInNewModeEndsWithCancelAndStoresNothing)
{
    const INT_PTR result = Run(true, [&](HWND dialog) {
        SetFocus(GetDlgItem(dialog, IDC_BLOCK_COMMENT));
        driver.Type("lost");
        driver.Click(GetDlgItem(dialog, IDCANCEL));
    }, true);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(block->comment, "");
}

TEST_F(BlockDlgTest, ResponsesAreAddedMovedAtBothEndsAndRemovedHandingTheDefaultToClose)
{
    block->SetStatementDescription(block->trigger, 0);
    const INT_PTR result = Run(false, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_BLOCK_RESPONSES);
        HWND remove = GetDlgItem(dialog, IDC_BLOCK_RESPONSE_REMOVE);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDOK)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDCANCEL)));
        EXPECT_EQ(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)), IDC_BLOCK_CLOSE);
        EXPECT_FALSE(IsWindowEnabled(remove));
        // statementAnswer is still Cancel here. The response added for the editor must leave both
        // the list and the block.
        driver.Click(GetDlgItem(dialog, IDC_BLOCK_RESPONSE_ADD)); // cancelled: removed again
        EXPECT_TRUE(Rows(list).empty());
        EXPECT_EQ(block->FirstResponse(), nullptr);
        statementAnswer = IDOK;
        // The values start at 1 although this is the second use of Add, because the cancelled call
        // did not count.
        for (int i = 0; i < 3; ++i) driver.Click(GetDlgItem(dialog, IDC_BLOCK_RESPONSE_ADD));
        EXPECT_EQ(Rows(list), (std::vector<std::string>{"Wait 1 seconds, then 100% done", "Wait 2 seconds, then 100% done",
                                                        "Wait 3 seconds, then 100% done"}));
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2) << "the new last row";
        EXPECT_TRUE(IsWindowEnabled(remove));
        SpinDown(dialog); // the last row toward the back: nothing
        EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2, 3}));
        // The selection moves with the response: 3 goes from index 2 to index 1 and the order
        // becomes 1, 3, 2. The next click brings it to index 0, giving 3, 1, 2.
        SpinUp(dialog);
        EXPECT_EQ(Order(), (std::vector<int32_t>{1, 3, 2}));
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
        SpinUp(dialog);
        SpinUp(dialog); // the first row toward the front: nothing
        EXPECT_EQ(Order(), (std::vector<int32_t>{3, 1, 2}));
        EXPECT_EQ(Rows(list)[0], "Wait 3 seconds, then 100% done");
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
        // Removing: the row at the same index, then the only one.
        SendMessageA(remove, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        // Response 3 is selected at index 0. Once it is gone, response 1 slides into index 0 and
        // is selected, so the next two clicks can empty the list without another selection.
        driver.Click(remove);
        EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
        driver.Click(remove);
        driver.Click(remove);
        EXPECT_TRUE(Rows(list).empty());
        EXPECT_EQ(block->FirstResponse(), nullptr);
        EXPECT_FALSE(IsWindowEnabled(remove));
        // Remove was made the default button above. It is disabled once the list is empty, and
        // Enter would then have no working default, so the default must pass to Close and the
        // focus to the list.
        EXPECT_EQ(Type(remove), BS_PUSHBUTTON);
        EXPECT_EQ(Type(GetDlgItem(dialog, IDC_BLOCK_CLOSE)), BS_DEFPUSHBUTTON);
        EXPECT_EQ(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)), IDC_BLOCK_CLOSE);
        EXPECT_EQ(GetFocus(), list);
    });
    EXPECT_EQ(result, IDOK);
    // Four calls for three kept responses: the first is the cancelled one. Kind 2 is the response.
    EXPECT_EQ(calls, (std::vector<std::string>{"2 new", "2 new", "2 new", "2 new"}));
}

// Escape in edit mode counts as closing, not as cancelling: the result is IDOK and the comment is
// stored. Of the 300 characters typed, the first 255 remain.
TEST_F(BlockDlgTest, EscapeInEditModeStoresTheCommentCutTo255)
{
    block->SetStatementDescription(block->trigger, 0);
    const INT_PTR result = Run(false, [&](HWND dialog) {
        SetFocus(GetDlgItem(dialog, IDC_BLOCK_COMMENT));
        driver.Type(std::string(300, 'c'));
        driver.Key(VK_ESCAPE);
    }, true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(block->comment, std::string(255, 'c'));
}

TEST_F(BlockDlgTest, AGroupAddedInTheTagsDialogShowsAndIsPicked)
{
    block->SetStatementDescription(block->trigger, 0);
    const INT_PTR result = Run(false, [&](HWND dialog) {
        HWND groups = GetDlgItem(dialog, IDC_BLOCK_GROUP);
        // Only "<Default>" is there before the Tags dialog adds a group.
        EXPECT_EQ(SendMessageA(groups, CB_GETCOUNT, 0, 0), 1);
        nested = [&](HWND tags) { // the Tags dialog, "Group" preselected
            SetFocus(GetDlgItem(tags, IDC_FORM_NAME));
            driver.Type("Zulu");
            driver.Click(GetDlgItem(tags, IDC_TAGS_ADD));
            driver.Click(GetDlgItem(tags, IDOK));
        };
        driver.Click(GetDlgItem(dialog, IDC_BLOCK_GROUP_EDIT));
        ASSERT_EQ(SendMessageA(groups, CB_GETCOUNT, 0, 0), 2);
        char first[32] = {};
        SendMessageA(groups, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
        EXPECT_STREQ(first, "<Default>");
        // Adding a group does not pick it. The selection is still on the first entry, so a single
        // Down reaches Zulu.
        EXPECT_EQ(SendMessageA(groups, CB_GETCURSEL, 0, 0), 0);
        driver.Click(groups); // the list drops; its second entry: Zulu
        driver.Key(VK_DOWN);
        driver.Key(VK_RETURN);
        int32_t zulu = -1;
        // The new tag is looked up under tag type 0, and the block must store the id found there,
        // not the index of the entry in the combo box.
        EXPECT_TRUE(GetTypeTables().FindTag(0, "Zulu", zulu));
        EXPECT_EQ(block->group, zulu);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(driver.ModalTitles(), (std::vector<std::string>{"Block", "Tags"}));
}

} // namespace

namespace {

// The Block dialog with the editor's own links: the statement editor opens
// from "Add..." and from the trigger's "Edit...".
class BlockWithStatementEditor : public BlockDlgTest {
protected:
    // The base SetUp has to run first: it saves the links before anything changes and installs the
    // logging lambda, which the next line replaces with the real editor. The inherited TearDown
    // restores the saved links here too.
    void SetUp() override
    {
        BlockDlgTest::SetUp();
        GetDialogLinks().editStatement = DefaultDialogLinks().editStatement;
    }
    // ASSERT needs a function returning void. When it fails it leaves Pick alone, and the caller
    // carries on.
    static void Pick(HWND dialog, int id, const char* text) { ASSERT_TRUE(PickComboRow(dialog, id, text)) << text; }
};

TEST_F(BlockWithStatementEditor, TriggerAndResponsesAreConfiguredInTheStatementEditor)
{
    const INT_PTR result = Run(true, [&](HWND dialog) {
        // `nested` is replaced before each click that opens an editor, so every editor meets the
        // steps meant for its own kind of statement.
        nested = [&](HWND editor) {
            EXPECT_EQ(WindowText(editor), "Trigger Event");
            Pick(editor, IDC_STATEMENT_LIST, "Timer");
            TypeInto(driver, GetDlgItem(editor, IDC_STATEMENT_LITERAL_EDIT), "12.5");
            driver.Click(GetDlgItem(editor, IDOK));
        };
        driver.Click(GetDlgItem(dialog, IDC_BLOCK_TRIGGER_EDIT));
        EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_BLOCK_TRIGGER)), "After 12.5 seconds");
        nested = [&](HWND editor) {
            EXPECT_EQ(WindowText(editor), "Response");
            Pick(editor, IDC_STATEMENT_LIST, "Wait");
            TypeInto(driver, GetDlgItem(editor, IDC_STATEMENT_LITERAL_EDIT), "5");
            driver.Click(GetDlgItem(editor, IDOK));
        };
        driver.Click(GetDlgItem(dialog, IDC_BLOCK_RESPONSE_ADD));
        EXPECT_EQ(Rows(GetDlgItem(dialog, IDC_BLOCK_RESPONSES)), (std::vector<std::string>{"Wait 5 seconds, then 100% done"}));
        nested = [&](HWND editor) { driver.Click(GetDlgItem(editor, IDCANCEL)); };
        driver.Click(GetDlgItem(dialog, IDC_BLOCK_RESPONSE_ADD)); // cancelled: removed again
        EXPECT_EQ(Rows(GetDlgItem(dialog, IDC_BLOCK_RESPONSES)).size(), 1u);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(block->trigger.row, 0);
    // The cancelled second response has left nothing in the block, yet its editor still counts
    // among the titles below.
    EXPECT_EQ(Order(), (std::vector<int32_t>{5}));
    EXPECT_EQ(driver.ModalTitles(), (std::vector<std::string>{"Block", "Trigger Event", "Response", "Response"}));
}

// The responses list scrolls as far as its widest row and 6 pixels more,
// measured again when a row goes.
TEST_F(BlockDlgTest, TheResponsesScrollSidewaysAsFarAsTheWidestRow)
{
    block->SetStatementDescription(block->trigger, 0);
    // AddResponse returns the response stored in the block, so the lines below fill it in place.
    ResponseStatement* wide = block->AddResponse(ResponseStatement());
    block->SetStatementDescription(*wide, 0); // Say
    // The binding of a Say holds the id of a literal, so its text is changed in the literal table
    // and not in the statement.
    GetLiteralTable().SetText(wide->bindings[0].value, std::string(120, 'w'));
    ResponseStatement* narrow = block->AddResponse(ResponseStatement());
    block->SetStatementDescription(*narrow, 1); // Wait
    const INT_PTR result = Run(false, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_BLOCK_RESPONSES);
        auto width = [&](int row) {
            char text[512] = {};
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
            HDC dc = GetDC(list);
            // A fresh device context starts with the system font. Without selecting the list's own
            // font, the measured width would not be the one its rows are drawn with.
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
            SIZE size{};
            GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
            ReleaseDC(list, dc);
            return static_cast<LRESULT>(size.cx);
        };
        RECT client{};
        GetClientRect(list, &client);
        const LRESULT widest = width(0);
        ASSERT_GT(widest, width(1));
        EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), widest + 6);
        EXPECT_GT(widest, client.right) << "wider than the list: it scrolls";
        // Measured while the row is still at index 1, since removing the wide row moves it to
        // index 0.
        const LRESULT narrowWidth = width(1);
        // LB_SETCURSEL sends no LBN_SELCHANGE to the parent, so the notification is sent by hand
        // for the dialog to take note of the selection before Remove is clicked.
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_BLOCK_RESPONSES, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        driver.Click(GetDlgItem(dialog, IDC_BLOCK_RESPONSE_REMOVE));
        // The extent has to shrink as well as grow: if it were only ever raised, the list would go
        // on scrolling to the width of the removed row.
        EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), narrowWidth + 6);
    });
    EXPECT_EQ(result, IDOK);
}

} // namespace
