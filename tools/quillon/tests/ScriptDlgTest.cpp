// The Script dialog worked through the window driver: its list, New, Delete
// with its question, the sorts and the summary with its start failures. The
// dialogs it leads to are links the fixture records.
#include "quillon/ScriptDlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DialogDriving.h"
#include "ScriptModel.h"
#include "quillon/QuillonResources.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"

using namespace quillon;
using namespace quillon_test;

namespace {

// Runs the real dialog with its ways out replaced: the links to other dialogs and to the viewer
// record a line in calls, run the test's optional callback and answer with blockAnswer or
// startError. The summary goes to "script.txt" in the working directory, so the fixture moves into
// a temporary folder for the length of a test.
class ScriptDlgTest : public quillon_test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path);
        // The links are global and the new ones capture this, so the old set is copied first and
        // put back in TearDown; otherwise they would point to a dead fixture.
        saved_ = GetDialogLinks();
        DialogLinks& links = GetDialogLinks();
        links.editBlock = [this](CWnd*, ScriptBlock& block, bool isNew) {
            // The line is written before edit runs and so carries the comment from before the
            // change; the answer is read at the time of the call and can differ from click to
            // click.
            calls.push_back(isNew ? "new" : "edit " + block.comment);
            if (edit) edit(block);
            return blockAnswer;
        };
        links.showConstants = [this](CWnd*) { calls.push_back("constants"); };
        links.showTags = [this](CWnd*) {
            calls.push_back("tags");
            if (tags) tags();
        };
        links.startViewer = [this](const char* const* argv) {
            std::string line;
            // argv ends with a null pointer; its words are joined with spaces, giving "xdg-open
            // script.txt" for the summary.
            for (; *argv; ++argv) line += std::string(line.empty() ? "" : " ") + *argv;
            calls.push_back(line);
            return startError;
        };
        owner_ = CWnd(CreateHeadlessWindow(&DefWindowProcA, "host"));
    }
    void TearDown() override
    {
        GetDialogLinks() = saved_;
        std::filesystem::current_path(previous_);
        DestroyWindow(owner_.GetSafeHwnd());
    }

    static ScriptBlock* AddBlock(int32_t group, int32_t trigger, const std::string& comment)
    {
        ScriptBlock block;
        block.group = group;
        block.comment = comment;
        ScriptBlock* stored = GetScript().AddBlock(std::move(block));
        // A negative row leaves the trigger without a description, which the list shows as an
        // empty text.
        if (trigger >= 0) stored->SetStatementDescription(stored->trigger, trigger);
        return stored;
    }

    // Shows the dialog; `act` works it and it is closed with Close after.
    // Message boxes go to `box`.
    void Run(const std::function<void(HWND dialog)>& act)
    {
        HWND dialog = nullptr;
        // The driver passes modal windows here as they open. The first one is the dialog itself;
        // later ones open while act is working and are message boxes. dialog has to be set before
        // act runs, or a box opened by act would be taken for the dialog and run act again.
        driver.OnModal([&](HWND window) {
            if (!dialog) {
                dialog = window;
                act(window);
                // act may have closed the dialog itself, so Close is clicked only while the window
                // exists.
                if (IsWindow(window)) driver.Click(Item(window, IDOK));
            } else if (box) {
                box(window);
            }
        });
        CScriptDlg d(&owner_);
        EXPECT_EQ(d.DoModal(), IDOK);
        EXPECT_FALSE(IsWindow(dialog));
    }
    HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
    static int Rows(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }
    // Starting at -1 makes the search include row 0; the answer is -1 when no row is selected.
    static int Selected(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)); }
    static void Select(HWND list, int row)
    {
        LVITEMA state;
        state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    }
    static std::string ReadFile(const std::string& path)
    {
        // A file that cannot be opened reads as empty text, so a test for an empty file must check
        // separately that it exists.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    testsupport::WindowDriver driver;
    std::vector<std::string> calls;
    std::function<void(ScriptBlock&)> edit;
    std::function<void()> tags;
    std::function<void(HWND)> box;
    INT_PTR blockAnswer = IDCANCEL;
    int startError = 0;

private:
    testsupport::TempFolder folder_{"quillon-script-dlg"};
    std::filesystem::path previous_;
    DialogLinks saved_;
    CWnd owner_;
};

TEST_F(ScriptDlgTest, AnEmptyScriptShowsAnEmptyListAndSummaryStillWrites)
{
    Run([&](HWND dialog) {
        HWND list = Item(dialog, IDC_SCRIPT_BLOCKS);
        EXPECT_EQ(Rows(list), 0);
        EXPECT_FALSE(IsWindowEnabled(Item(dialog, IDC_SCRIPT_EDIT)));
        EXPECT_FALSE(IsWindowEnabled(Item(dialog, IDC_SCRIPT_DELETE)));
        RECT client;
        GetClientRect(list, &client);
        const int width = client.right - client.left;
        // The columns take 30, 30 and 140 percent of the client width, together twice what is
        // visible. Multiplying first keeps the rounding small: a width of 333 gives 99, 99 and
        // 466, while dividing first would give 462 for the last.
        const int expected[] = {width * 3 / 10, width * 3 / 10, width * 14 / 10};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0), expected[i]) << i;
        EXPECT_EQ(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
        // Double-clicking with no row selected does nothing.
        SendMessageA(list, WM_LBUTTONDBLCLK, 0, MAKELPARAM(20, 60));
        driver.Pump();
        driver.Click(Item(dialog, IDC_SCRIPT_SUMMARY));
        driver.Click(Item(dialog, IDC_SCRIPT_CONSTANTS));
    });
    EXPECT_EQ(calls, (std::vector<std::string>{"xdg-open script.txt", "constants"}));
    EXPECT_TRUE(std::filesystem::exists("script.txt"));
    EXPECT_EQ(ReadFile("script.txt"), "");
    EXPECT_TRUE(driver.ModalTitles().size() == 1) << "no message box";
}

TEST_F(ScriptDlgTest, NewThenCancelLeavesTheScriptAndNewThenOkAddsASelectedRow)
{
    Run([&](HWND dialog) {
        HWND list = Item(dialog, IDC_SCRIPT_BLOCKS);
        driver.Click(Item(dialog, IDC_SCRIPT_NEW));
        EXPECT_EQ(GetScript().GetBlockCount(), 0);
        EXPECT_EQ(Rows(list), 0);
        blockAnswer = IDOK;
        edit = [](ScriptBlock& b) { b.comment = "made"; };
        driver.Click(Item(dialog, IDC_SCRIPT_NEW));
        // A failed ASSERT leaves only this lambda; Run still closes the dialog.
        ASSERT_EQ(Rows(list), 1);
        EXPECT_EQ(Selected(list), 0);
        EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_FOCUSED), static_cast<LRESULT>(LVIS_FOCUSED));
        EXPECT_EQ(ListColumnTexts(list, 0), std::vector<std::string>{"<Default>"});
        EXPECT_EQ(ListColumnTexts(list, 1), std::vector<std::string>{""}); // no trigger yet
        EXPECT_EQ(ListColumnTexts(list, 2), std::vector<std::string>{"made"});
        EXPECT_TRUE(IsWindowEnabled(Item(dialog, IDC_SCRIPT_EDIT)));
        EXPECT_TRUE(IsWindowEnabled(Item(dialog, IDC_SCRIPT_DELETE)));
        // A change made in the block dialog's edit shows at once.
        edit = [](ScriptBlock& b) { b.comment = "changed"; };
        // Cancel does not undo the edit here, because the link changes the stored block itself;
        // for a new block, Cancel above dropped the whole block.
        blockAnswer = IDCANCEL;
        driver.Click(Item(dialog, IDC_SCRIPT_EDIT));
        EXPECT_EQ(ListColumnTexts(list, 2), std::vector<std::string>{"changed"});
    });
    EXPECT_EQ(calls, (std::vector<std::string>{"new", "new", "edit made"}));
    ASSERT_EQ(GetScript().GetBlockCount(), 1);
    EXPECT_EQ(GetScript().FirstBlock()->comment, "changed");
}

TEST_F(ScriptDlgTest, DeletingAsksAndSelectsTheNewLastRowThenHandsTheDefaultToClose)
{
    for (const char* comment : {"a", "b", "c"}) AddBlock(-1, 0, comment);
    std::vector<std::string> boxes;
    Run([&](HWND dialog) {
        HWND list = Item(dialog, IDC_SCRIPT_BLOCKS);
        HWND remove = Item(dialog, IDC_SCRIPT_DELETE), close = Item(dialog, IDOK);
        Select(list, 2);
        driver.Pump();
        box = [&](HWND b) {
            boxes.push_back(BoxText(b));
            driver.Click(GetDlgItem(b, IDCANCEL));
        };
        driver.Click(remove);
        EXPECT_EQ(Rows(list), 3);
        EXPECT_EQ(GetScript().GetBlockCount(), 3);
        box = [&](HWND b) { driver.Click(GetDlgItem(b, IDOK)); };
        driver.Click(remove);
        EXPECT_EQ(ListColumnTexts(list, 2), (std::vector<std::string>{"a", "b"}));
        // Row 2 of 3 is gone, so index 2 no longer exists and the selection falls back to index 1.
        // Below, deleting row 0 of 2 leaves a row at index 0, which is selected.
        EXPECT_EQ(Selected(list), 1) << "the new last row";
        EXPECT_EQ(GetFocus(), list);
        Select(list, 0);
        driver.Click(remove);
        EXPECT_EQ(ListColumnTexts(list, 2), std::vector<std::string>{"b"});
        EXPECT_EQ(Selected(list), 0) << "the row at the same index";
        driver.Click(remove);
        EXPECT_EQ(Rows(list), 0);
        EXPECT_EQ(GetScript().GetBlockCount(), 0);
        // With no row left Delete is disabled, and Enter must not stay tied to a disabled button.
        // The button type is a value in the low style bits and not a flag, hence the mask; the
        // dialog's own default id has to change along with both button styles.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(close, GWL_STYLE)) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(remove, GWL_STYLE)) & BS_TYPEMASK, BS_PUSHBUTTON);
        EXPECT_EQ(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)), IDOK);
        EXPECT_FALSE(IsWindowEnabled(remove));
        EXPECT_FALSE(IsWindowEnabled(Item(dialog, IDC_SCRIPT_EDIT)));
        EXPECT_EQ(GetFocus(), list);
        box = nullptr;
    });
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "Confirm Script Block Deletion: Are you sure you want to delete the selected script block?"});
}

// Each column sorts ascending, byte by byte, a prefix first; a second click
// gives the same order. The Trigger column shows the statement's name.
TEST_F(ScriptDlgTest, EachColumnSortsAscendingByItsTexts)
{
    int32_t alpha = -1, beta = -1;
    ASSERT_TRUE(GetTypeTables().AddTag(0, "beta", beta));
    ASSERT_TRUE(GetTypeTables().AddTag(0, "Alpha", alpha));
    AddBlock(beta, 1, "ab");     // Enter
    AddBlock(-1, 0, "a");        // Timer
    AddBlock(alpha, -1, "B");    // no trigger
    AddBlock(beta, 0, "\xE9t\xE9"); // above every ASCII byte
    // The bytes compare as unsigned: "B" is 0x42, "a" is 0x61 and the last comment starts with
    // 0xE9. As signed characters 0xE9 would be negative and come first.
    const struct {
        int column;
        std::vector<std::string> comments;
    } cases[] = {
        {2, {"B", "a", "ab", "\xE9t\xE9"}},
        {2, {"B", "a", "ab", "\xE9t\xE9"}},
        {1, {"B", "ab", "a", "\xE9t\xE9"}}, // "", Enter, Timer, Timer (stable)
    };
    Run([&](HWND dialog) {
        HWND list = Item(dialog, IDC_SCRIPT_BLOCKS);
        // At first by group: "<Default>" < "Alpha" < "beta".
        EXPECT_EQ(ListColumnTexts(list, 0), (std::vector<std::string>{"<Default>", "Alpha", "beta", "beta"}));
        EXPECT_EQ(ListColumnTexts(list, 2), (std::vector<std::string>{"a", "B", "ab", "\xE9t\xE9"}));
        // The order of the cases matters. The trigger sort comes after the comment sort, so the
        // two Timer rows show that equal keys keep their earlier order, "a" before the 0xE9 text.
        for (const auto& c : cases) {
            ClickListHeader(driver, list, c.column);
            EXPECT_EQ(ListColumnTexts(list, 2), c.comments) << "column " << c.column;
        }
        EXPECT_EQ(ListColumnTexts(list, 1), (std::vector<std::string>{"", "Enter", "Timer", "Timer"}));
        // A group renamed in the tags dialog shows and sorts at once.
        tags = [&] { GetTypeTables().RenameTag(0, alpha, "zeta"); };
        // Sorting by group again first makes it the current order, so the renamed group must move:
        // the row "Alpha" stood second and "zeta" comes last.
        ClickListHeader(driver, list, 0);
        driver.Click(Item(dialog, IDC_SCRIPT_TAGS));
        EXPECT_EQ(ListColumnTexts(list, 0), (std::vector<std::string>{"<Default>", "beta", "beta", "zeta"}));
        // A double click on the selected row edits its block.
        Select(list, 0);
        RECT row{};
        // LVM_GETITEMRECT takes the wanted part of the row in left and then overwrites the
        // rectangle, so this has to be set before the call.
        row.left = LVIR_BOUNDS;
        SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
        SendMessageA(list, WM_LBUTTONDBLCLK, 0, MAKELPARAM(static_cast<WORD>(row.left + 5), static_cast<WORD>(row.top + 3)));
        driver.Pump();
    });
    EXPECT_EQ(calls, (std::vector<std::string>{"tags", "edit a"}));
}

TEST_F(ScriptDlgTest, SummaryWritesCrLfLinesAndReportsEachStartFailure)
{
    AddBlock(-1, 0, "first");
    std::ostringstream expected;
    GetScript().WriteSummary(expected);
    std::string crlf;
    // WriteSummary ends lines with a bare line feed, while the file is expected to have a carriage
    // return before each.
    for (char c : expected.str()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const struct {
        int error;
        const char* message; // null: no box
        UINT icon;
    } cases[] = {
        {0, nullptr, 0},
        {ENOMEM, "System is out of memory or resources.  Summary saved to script.txt.", MB_ICONEXCLAMATION},
        {EAGAIN, "System is out of memory or resources.  Summary saved to script.txt.", MB_ICONEXCLAMATION},
        {ENOENT, "Notepad.exe file not found.  Summary saved to script.txt.", MB_ICONHAND},
        {ENOTDIR, "Notepad.exe path not found.  Summary saved to script.txt.", MB_ICONHAND},
        {ELOOP, "Notepad.exe path not found.  Summary saved to script.txt.", MB_ICONHAND},
        {ENOEXEC, "Error finding viewer.  Summary saved to script.txt.", MB_ICONHAND},
        {EACCES, "Error finding viewer.  Summary saved to script.txt.", MB_ICONHAND},
        {EPERM, nullptr, 0},
    };
    for (const auto& c : cases) {
        UINT icon = 0;
        const char* message = SummaryStartMessage(c.error, &icon);
        EXPECT_STREQ(message, c.message) << c.error;
        if (c.message) {
            EXPECT_EQ(icon, c.icon) << c.error;
        }
    }
    std::vector<std::string> boxes;
    box = [&](HWND b) {
        boxes.push_back(BoxText(b));
        driver.Click(GetDlgItem(b, IDOK));
    };
    Run([&](HWND dialog) {
        for (const auto& c : cases) {
            startError = c.error;
            // The old file is removed before each click, so its text proves that this click wrote
            // it, also when the viewer could not be started.
            std::filesystem::remove("script.txt");
            driver.Click(Item(dialog, IDC_SCRIPT_SUMMARY));
            EXPECT_EQ(ReadFile("script.txt"), crlf) << c.error;
        }
    });
    std::vector<std::string> expectedBoxes;
    // Of the nine cases the two with a null message add nothing, so seven boxes are expected, in
    // table order.
    for (const auto& c : cases)
        if (c.message) expectedBoxes.push_back(std::string("Summary Unavailable: ") + c.message);
    EXPECT_EQ(boxes, expectedBoxes);
    // An empty summary would satisfy the comparisons above without testing the line ends.
    EXPECT_NE(crlf.find("\r\n"), std::string::npos);
}

// "script.txt" planted as a link elsewhere is not followed: nothing is
// written through it and the designer is told.
TEST_F(ScriptDlgTest, SummaryRefusesALinkedScriptTxt)
{
    AddBlock(-1, 0, "first");
    std::ofstream("elsewhere.txt") << "keep";
    ASSERT_EQ(symlink("elsewhere.txt", "script.txt"), 0);
    std::vector<std::string> boxes;
    box = [&](HWND b) {
        boxes.push_back(BoxText(b));
        driver.Click(GetDlgItem(b, IDOK));
    };
    Run([&](HWND dialog) { driver.Click(Item(dialog, IDC_SCRIPT_SUMMARY)); });
    EXPECT_EQ(boxes, std::vector<std::string>{"Summary Unavailable: Error saving summary to script.txt"});
    EXPECT_EQ(ReadFile("elsewhere.txt"), "keep");
    // A failed save must end the action before the viewer is reached.
    EXPECT_TRUE(calls.empty()) << "no viewer started";
}

TEST_F(ScriptDlgTest, EscapeEndsTheDialog)
{
    // Run is not used here, as it expects the dialog to end with IDOK.
    driver.OnModal([&](HWND) { driver.Key(VK_ESCAPE); });
    CScriptDlg d;
    EXPECT_EQ(d.DoModal(), IDCANCEL);
}

} // namespace
