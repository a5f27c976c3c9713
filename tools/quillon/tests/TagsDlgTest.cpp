// The Tags dialog worked through the window driver: the list with its counts
// and sorts, adding, renaming (to its own name too), the refusals, deleting
// only what nothing uses or binds, and the rows' records.
#include "quillon/TagsDlg.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ScriptModel.h"
#include "quillon/DialogLists.h"
#include "quillon/QuillonResources.h"
#include "testsupport/WindowDriver.h"

using namespace quillon;

namespace {

class TagsDlgTest : public quillon_test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        TypeTables& types = GetTypeTables();
        for (const char* name : {"Bravo", "Alpha", "Charlie"}) types.AddTag(0, name, ids[name]);
        types.AddTag(1, "Rex", ids["Rex"]);
        types.AddTag(2, "Sgt", ids["Sgt"]);
        types.AddTag(3, "Yard", ids["Yard"]);
        types.SetTagBound(1, ids["Rex"]);
        for (const char* group : {"Alpha", "Alpha", "Bravo"}) {
            ScriptBlock block;
            block.group = ids[group];
            GetScript().AddBlock(std::move(block));
        }
    }

    // Shows the dialog; `act` works it, then Close. Message boxes are
    // recorded as "caption: text" and answered OK.
    void Run(const std::function<void(HWND)>& act, int32_t preselected = -1)
    {
        HWND dialog = nullptr;
        driver.OnModal([&](HWND window) {
            if (!dialog) {
                dialog = window;
                act(window);
                if (IsWindow(window)) driver.Click(GetDlgItem(window, IDOK));
                return;
            }
            char text[256] = {}, caption[64] = {};
            GetWindowTextA(GetDlgItem(window, IDC_MESSAGE_TEXT), text, sizeof text);
            GetWindowTextA(window, caption, sizeof caption);
            boxes.push_back(std::string(caption) + ": " + text);
            driver.Click(GetDlgItem(window, IDOK));
        });
        CTagsDlg d;
        d.m_preselectedType = preselected;
        dlg = &d;
        EXPECT_EQ(d.DoModal(), IDOK);
        EXPECT_EQ(d.RowRecords(), 0u) << "the records go with the window";
        dlg = nullptr;
    }
    static std::vector<std::string> Column(HWND list, int column)
    {
        std::vector<std::string> texts;
        const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < rows; ++i) {
            char buffer[128] = {};
            LVITEMA item;
            item.iSubItem = column;
            item.pszText = buffer;
            item.cchTextMax = sizeof buffer;
            SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            texts.push_back(buffer);
        }
        return texts;
    }
    void ClickHeader(HWND list, int column)
    {
        int left = 0;
        for (int i = 0; i < column; ++i) left += static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
        driver.ClickAt(list, left + 8, 5);
    }
    int Row(HWND list, const std::string& name)
    {
        const auto names = Column(list, 0);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }
    void SetName(HWND dialog, const std::string& name)
    {
        HWND edit = GetDlgItem(dialog, IDC_FORM_NAME);
        SetWindowTextA(edit, "");
        SetFocus(edit);
        driver.Type(name);
    }
    static std::string Text(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }
    static std::string TypeShown(HWND dialog)
    {
        HWND types = GetDlgItem(dialog, IDC_TAGS_TYPE);
        const LRESULT at = SendMessageA(types, CB_GETCURSEL, 0, 0);
        char text[64] = {};
        if (at >= 0) SendMessageA(types, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        return text;
    }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

    testsupport::WindowDriver driver;
    std::map<std::string, int32_t> ids;
    std::vector<std::string> boxes;
    CTagsDlg* dlg = nullptr;
};

TEST_F(TagsDlgTest, ListsEveryTagWithItsCountsAndSortsEachColumn)
{
    Run([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_TAGS_LIST);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_FORM_NAME));
        EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Rex", "Sgt", "Yard"}));
        EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"Group", "Group", "Group", "Unit", "Soldier", "Area"}));
        EXPECT_EQ(Column(list, 3), (std::vector<std::string>{"2", "1", "0", "0*", "0", "0"}));
        EXPECT_EQ(dlg->RowRecords(), 6u);
        ClickHeader(list, 3); // most used first, bound first on equal counts
        EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"Alpha", "Bravo", "Rex", "Charlie", "Sgt", "Yard"}));
        ClickHeader(list, 2);
        EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"Yard", "Alpha", "Bravo", "Charlie", "Sgt", "Rex"}));
        ClickHeader(list, 1);
        std::vector<int> shown;
        for (const std::string& id : Column(list, 1)) shown.push_back(std::stoi(id));
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        ClickHeader(list, 0);
        EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Rex", "Sgt", "Yard"}));
        // The form starts adding, with nothing to add yet.
        EXPECT_EQ(Text(dialog, IDC_TAGS_ADD), "&Add");
        EXPECT_EQ(Text(dialog, IDC_FORM_GROUP), "Add Tag");
        EXPECT_FALSE(Enabled(dialog, IDC_TAGS_ADD));
        EXPECT_FALSE(Enabled(dialog, IDC_FORM_DELETE));
    });
}

TEST_F(TagsDlgTest, AddsToThePreselectedTypeAndRefusesANameOfTheFamily)
{
    Run(
        [&](HWND dialog) {
            HWND list = GetDlgItem(dialog, IDC_TAGS_LIST);
            EXPECT_EQ(TypeShown(dialog), "Unit");
            SetName(dialog, "Dog");
            EXPECT_TRUE(Enabled(dialog, IDC_TAGS_ADD));
            driver.Click(GetDlgItem(dialog, IDC_TAGS_ADD));
            EXPECT_EQ(Text(dialog, IDC_FORM_NAME), "");
            EXPECT_FALSE(Enabled(dialog, IDC_TAGS_ADD)) << "the name is empty again";
            ASSERT_GE(Row(list, "Dog"), 0);
            EXPECT_EQ(Column(list, 2)[static_cast<size_t>(Row(list, "Dog"))], "Unit");
            EXPECT_EQ(dlg->RowRecords(), 7u);
            EXPECT_LT(FirstSelected(list), 0) << "the new row is not selected";
            int32_t id;
            EXPECT_TRUE(GetTypeTables().FindTag(1, "Dog", id));
            // "Sgt" is a Soldier: a Unit of the same family may not take it.
            SetName(dialog, "Sgt");
            driver.Click(GetDlgItem(dialog, IDC_TAGS_ADD));
            EXPECT_EQ(dlg->RowRecords(), 7u);
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_FORM_NAME));
            // A name over 63 characters is cut by the edit.
            SetName(dialog, std::string(70, 'n'));
            EXPECT_EQ(Text(dialog, IDC_FORM_NAME).size(), 63u);
        },
        1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Cannot create tag: A tag by this name already exists."});
}

TEST_F(TagsDlgTest, RenamesTheSelectedTagToItsOwnNameOrAFreeOne)
{
    Run([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_TAGS_LIST);
        SelectRow(list, Row(list, "Charlie"));
        driver.Pump();
        EXPECT_EQ(Text(dialog, IDC_TAGS_ADD), "&Apply");
        EXPECT_EQ(Text(dialog, IDC_FORM_GROUP), "Rename Tag");
        EXPECT_EQ(Text(dialog, IDC_FORM_NAME), "Charlie");
        EXPECT_EQ(TypeShown(dialog), "Group");
        EXPECT_FALSE(Enabled(dialog, IDC_TAGS_TYPE));
        driver.Click(GetDlgItem(dialog, IDC_TAGS_ADD)); // its own name: allowed
        EXPECT_TRUE(boxes.empty());
        SetName(dialog, "Alpha");
        driver.Click(GetDlgItem(dialog, IDC_TAGS_ADD));
        SetName(dialog, "Able");
        driver.Click(GetDlgItem(dialog, IDC_TAGS_ADD));
        EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"Able", "Alpha", "Bravo", "Rex", "Sgt", "Yard"}));
        std::string name;
        EXPECT_TRUE(GetTypeTables().GetTagName(0, ids["Charlie"], name));
        EXPECT_EQ(name, "Able");
        // Create takes the selection away and returns to adding.
        driver.Click(GetDlgItem(dialog, IDC_TAGS_CREATE));
        EXPECT_LT(FirstSelected(list), 0);
        EXPECT_EQ(Text(dialog, IDC_TAGS_ADD), "&Add");
        EXPECT_EQ(Text(dialog, IDC_FORM_GROUP), "Add Tag");
        EXPECT_EQ(Text(dialog, IDC_FORM_NAME), "");
        EXPECT_TRUE(Enabled(dialog, IDC_TAGS_TYPE));
    });
    EXPECT_EQ(boxes, std::vector<std::string>{"Cannot rename tag: A tag by this name already exists."});
}

TEST_F(TagsDlgTest, DeletesOnlyUnusedUnboundTagsAndFreesTheirRecords)
{
    Run([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_TAGS_LIST);
        const struct {
            const char* name;
            bool deletable;
        } cases[] = {{"Alpha", false}, {"Bravo", false}, {"Rex", false}, {"Charlie", true}, {"Sgt", true}};
        for (const auto& c : cases) {
            SelectRow(list, Row(list, c.name));
            driver.Pump();
            EXPECT_EQ(Enabled(dialog, IDC_FORM_DELETE), c.deletable) << c.name;
        }
        // The last row: the new last row is selected.
        SelectRow(list, Row(list, "Yard"));
        driver.Pump();
        driver.Click(GetDlgItem(dialog, IDC_FORM_DELETE));
        EXPECT_EQ(Row(list, "Yard"), -1);
        EXPECT_EQ(dlg->RowRecords(), 5u);
        EXPECT_EQ(FirstSelected(list), 4);
        EXPECT_EQ(Text(dialog, IDC_FORM_NAME), "Sgt");
        EXPECT_EQ(GetFocus(), list);
        driver.Click(GetDlgItem(dialog, IDC_FORM_DELETE));
        EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Rex"}));
        EXPECT_EQ(dlg->RowRecords(), 4u);
        int32_t id;
        EXPECT_FALSE(GetTypeTables().FindTag(3, "Yard", id));
        EXPECT_FALSE(GetTypeTables().FindTag(2, "Sgt", id));
    });
}

TEST_F(TagsDlgTest, AnAddButtonThatLosesItsNameHandsTheDefaultToClose)
{
    Run(
        [&](HWND dialog) {
            HWND add = GetDlgItem(dialog, IDC_TAGS_ADD);
            SetName(dialog, "x");
            SendMessageA(add, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            SendMessageA(dialog, DM_SETDEFID, IDC_TAGS_ADD, 0);
            driver.Type("\b"); // the name empties
            EXPECT_EQ(Text(dialog, IDC_FORM_NAME), "");
            EXPECT_FALSE(IsWindowEnabled(add));
            EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(add, GWL_STYLE)) & BS_TYPEMASK, BS_PUSHBUTTON);
            EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(GetDlgItem(dialog, IDOK), GWL_STYLE)) & BS_TYPEMASK,
                      BS_DEFPUSHBUTTON);
            EXPECT_EQ(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)), IDOK);
        },
        0);
}

} // namespace
