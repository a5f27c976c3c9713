// The Tags dialog worked through the window driver: the list with its counts
// and sorts, adding, renaming (to its own name too), the refusals, deleting
// only what nothing uses or binds, and the rows' records.
#include "quillon/TagsDlg.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DialogDriving.h"
#include "ScriptModel.h"
#include "quillon/DialogLists.h"
#include "quillon/QuillonResources.h"
#include "testsupport/WindowDriver.h"

using namespace quillon;
using namespace quillon_test;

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
            boxes.push_back(BoxText(window));
            driver.Click(GetDlgItem(window, IDOK));
        });
        CTagsDlg d;
        d.m_preselectedType = preselected;
        dlg = &d;
        EXPECT_EQ(d.DoModal(), IDOK);
        EXPECT_EQ(d.RowRecords(), 0u) << "the records go with the window";
        dlg = nullptr;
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
        EXPECT_EQ(ListColumnTexts(list, 0), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Rex", "Sgt", "Yard"}));
        EXPECT_EQ(ListColumnTexts(list, 2), (std::vector<std::string>{"Group", "Group", "Group", "Unit", "Soldier", "Area"}));
        EXPECT_EQ(ListColumnTexts(list, 3), (std::vector<std::string>{"2", "1", "0", "0*", "0", "0"}));
        EXPECT_EQ(dlg->RowRecords(), 6u);
        ClickListHeader(driver, list, 3); // most used first, bound first on equal counts
        EXPECT_EQ(ListColumnTexts(list, 0), (std::vector<std::string>{"Alpha", "Bravo", "Rex", "Charlie", "Sgt", "Yard"}));
        ClickListHeader(driver, list, 2);
        EXPECT_EQ(ListColumnTexts(list, 0), (std::vector<std::string>{"Yard", "Alpha", "Bravo", "Charlie", "Sgt", "Rex"}));
        ClickListHeader(driver, list, 1);
        std::vector<int> shown;
        for (const std::string& id : ListColumnTexts(list, 1)) shown.push_back(std::stoi(id));
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        ClickListHeader(driver, list, 0);
        EXPECT_EQ(ListColumnTexts(list, 0), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Rex", "Sgt", "Yard"}));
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
            TypeInto(driver, GetDlgItem(dialog, IDC_FORM_NAME), "Dog");
            EXPECT_TRUE(Enabled(dialog, IDC_TAGS_ADD));
            driver.Click(GetDlgItem(dialog, IDC_TAGS_ADD));
            EXPECT_EQ(Text(dialog, IDC_FORM_NAME), "");
            EXPECT_FALSE(Enabled(dialog, IDC_TAGS_ADD)) << "the name is empty again";
            ASSERT_GE(ListRowOf(list, "Dog"), 0);
            EXPECT_EQ(ListColumnTexts(list, 2)[static_cast<size_t>(ListRowOf(list, "Dog"))], "Unit");
            EXPECT_EQ(dlg->RowRecords(), 7u);
            EXPECT_LT(FirstSelected(list), 0) << "the new row is not selected";
            int32_t id;
            EXPECT_TRUE(GetTypeTables().FindTag(1, "Dog", id));
            // "Sgt" is a Soldier: a Unit of the same family may not take it.
            TypeInto(driver, GetDlgItem(dialog, IDC_FORM_NAME), "Sgt");
            driver.Click(GetDlgItem(dialog, IDC_TAGS_ADD));
            EXPECT_EQ(dlg->RowRecords(), 7u);
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_FORM_NAME));
            // A name over 63 characters is cut by the edit.
            TypeInto(driver, GetDlgItem(dialog, IDC_FORM_NAME), std::string(70, 'n'));
            EXPECT_EQ(Text(dialog, IDC_FORM_NAME).size(), 63u);
        },
        1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Cannot create tag: A tag by this name already exists."});
}

TEST_F(TagsDlgTest, RenamesTheSelectedTagToItsOwnNameOrAFreeOne)
{
    Run([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_TAGS_LIST);
        SelectRow(list, ListRowOf(list, "Charlie"));
        driver.Pump();
        EXPECT_EQ(Text(dialog, IDC_TAGS_ADD), "&Apply");
        EXPECT_EQ(Text(dialog, IDC_FORM_GROUP), "Rename Tag");
        EXPECT_EQ(Text(dialog, IDC_FORM_NAME), "Charlie");
        EXPECT_EQ(TypeShown(dialog), "Group");
        EXPECT_FALSE(Enabled(dialog, IDC_TAGS_TYPE));
        driver.Click(GetDlgItem(dialog, IDC_TAGS_ADD)); // its own name: allowed
        EXPECT_TRUE(boxes.empty());
        TypeInto(driver, GetDlgItem(dialog, IDC_FORM_NAME), "Alpha");
        driver.Click(GetDlgItem(dialog, IDC_TAGS_ADD));
        TypeInto(driver, GetDlgItem(dialog, IDC_FORM_NAME), "Able");
        driver.Click(GetDlgItem(dialog, IDC_TAGS_ADD));
        EXPECT_EQ(ListColumnTexts(list, 0), (std::vector<std::string>{"Able", "Alpha", "Bravo", "Rex", "Sgt", "Yard"}));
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
            SelectRow(list, ListRowOf(list, c.name));
            driver.Pump();
            EXPECT_EQ(Enabled(dialog, IDC_FORM_DELETE), c.deletable) << c.name;
        }
        // The last row: the new last row is selected.
        SelectRow(list, ListRowOf(list, "Yard"));
        driver.Pump();
        driver.Click(GetDlgItem(dialog, IDC_FORM_DELETE));
        EXPECT_EQ(ListRowOf(list, "Yard"), -1);
        EXPECT_EQ(dlg->RowRecords(), 5u);
        EXPECT_EQ(FirstSelected(list), 4);
        EXPECT_EQ(Text(dialog, IDC_FORM_NAME), "Sgt");
        EXPECT_EQ(GetFocus(), list);
        driver.Click(GetDlgItem(dialog, IDC_FORM_DELETE));
        EXPECT_EQ(ListColumnTexts(list, 0), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Rex"}));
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
            TypeInto(driver, GetDlgItem(dialog, IDC_FORM_NAME), "x");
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
