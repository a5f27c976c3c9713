// The Constants dialog worked through the window driver: the list with its
// values, counts and sorts, adding each type (numbers that do not read are
// 0), the refusals, applying, and deleting only what nothing uses.
#include "quillon/ConstantsDlg.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DialogDriving.h"
#include "ScriptModel.h"
#include "quillon/DialogLists.h"
#include "quillon/QuillonResources.h"
#include "testsupport/WindowDriver.h"

using namespace quillon;
using namespace quillon_test;
using quillon_test::Bits;

namespace {

// Sets up one constant of each type with a different use count: beta (Integer, 5) is used twice,
// Gamma (String, "hi") once and alpha (Number, 2.5) not at all. The differing counts give the
// count column a definite order and leave one constant that may be deleted.
class ConstantsDlgTest : public quillon_test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        ConstantTable& constants = GetConstantTable();
        ASSERT_TRUE(constants.AddConstant(Constant{kConstantInteger, "beta", 5}, beta));
        // A Number constant keeps the bits of its float in the unsigned value field.
        ASSERT_TRUE(constants.AddConstant(Constant{kConstantNumber, "alpha", Bits(2.5f)}, alpha));
        // For a String constant the value is the id of a literal, so the text has to be in the
        // literal table first.
        ASSERT_TRUE(constants.AddConstant(
            Constant{kConstantString, "Gamma", static_cast<uint32_t>(GetLiteralTable().Add("hi"))}, gamma));
        // Wait (row 1) twice on beta, Say (row 0) once on Gamma.
        ScriptBlock block;
        ScriptBlock* b = GetScript().AddBlock(std::move(block));
        for (int i = 0; i < 2; ++i) {
            ResponseStatement wait;
            b->SetStatementDescription(wait, 1);
            // Binding by the constant's id is what makes a use; the dialog's counts come from
            // bindings like this one.
            wait.bindings[0] = {kBindConstant, beta};
            b->AddResponse(wait);
        }
        ResponseStatement say;
        b->SetStatementDescription(say, 0);
        say.bindings[0] = {kBindConstant, gamma};
        b->AddResponse(say);
    }

    void Run(const std::function<void(HWND)>& act)
    {
        HWND dialog = nullptr;
        // The first modal window is the Constants dialog. Any later one is taken for a message
        // box: its text is kept in `boxes` and OK dismisses it, so tests check refusals after Run
        // has returned.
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
        CConstantsDlg d;
        EXPECT_EQ(d.DoModal(), IDOK);
    }
    static std::string Text(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

    testsupport::WindowDriver driver;
    std::vector<std::string> boxes;
    int32_t beta = -1, alpha = -1, gamma = -1;
};

TEST_F(ConstantsDlgTest, ListsTheConstantsWithValuesAndCountsAndSortsEachColumn)
{
    Run([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_CONSTANTS_LIST);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_FORM_NAME));
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CONSTANTS_INTEGER), BST_CHECKED);
        EXPECT_FALSE(Enabled(dialog, IDC_CONSTANTS_ADD));
        EXPECT_FALSE(Enabled(dialog, IDC_FORM_DELETE));
        // Names sort with capitals before small letters, so "Gamma" comes ahead of "alpha".
        EXPECT_EQ(ListColumnTexts(list, 0), (std::vector<std::string>{"Gamma", "alpha", "beta"}));
        EXPECT_EQ(ListColumnTexts(list, 1), (std::vector<std::string>{"String", "Number", "Integer"}));
        EXPECT_EQ(ListColumnTexts(list, 2), (std::vector<std::string>{"hi", "2.5", "5"}));
        EXPECT_EQ(ListColumnTexts(list, 3), (std::vector<std::string>{"1", "0", "2"}));
        // The types come as Integer, Number, String, the values as 2.5, 5, hi, and the counts as
        // 2, 1, 0. The name column is clicked last, so that it has to undo the order left by
        // another column.
        const struct {
            int column;
            std::vector<std::string> names;
        } cases[] = {
            {1, {"beta", "alpha", "Gamma"}},
            {2, {"alpha", "beta", "Gamma"}},
            {3, {"beta", "Gamma", "alpha"}}, // most used first
            {0, {"Gamma", "alpha", "beta"}},
        };
        for (const auto& c : cases) {
            ClickListHeader(driver, list, c.column);
            EXPECT_EQ(ListColumnTexts(list, 0), c.names) << "column " << c.column;
        }
    });
}

TEST_F(ConstantsDlgTest, AddsEachTypeReadingNumbersInTheCLocaleAndRefusesADuplicate)
{
    // Literals are counted against this starting number, since the table already holds Gamma's
    // text.
    const int32_t literals = GetLiteralTable().GetCount();
    Run([&](HWND dialog) {
        const struct {
            int radio;
            const char* name;
            const char* value;
            const char* shown;
        } cases[] = {
            {IDC_CONSTANTS_INTEGER, "i1", "-7", "-7"},     {IDC_CONSTANTS_INTEGER, "i2", "abc", "0"},
            {IDC_CONSTANTS_NUMBER, "n1", "1.5e1", "15"},   {IDC_CONSTANTS_NUMBER, "n2", "x", "0"},
            {IDC_CONSTANTS_STRING, "s1", "said \"so\"", "said \"so\""},
        };
        HWND list = GetDlgItem(dialog, IDC_CONSTANTS_LIST);
        for (const auto& c : cases) {
            driver.Click(GetDlgItem(dialog, c.radio));
            TypeInto(driver, GetDlgItem(dialog, IDC_FORM_NAME), c.name);
            TypeInto(driver, GetDlgItem(dialog, IDC_CONSTANTS_VALUE), c.value);
            driver.Click(GetDlgItem(dialog, IDC_CONSTANTS_ADD));
            // The list stays sorted, so a new constant need not be in the last row and is found by
            // its name.
            const int row = ListRowOf(list, c.name);
            ASSERT_GE(row, 0) << c.name;
            EXPECT_EQ(ListColumnTexts(list, 2)[static_cast<size_t>(row)], c.shown) << c.name;
            // After adding, the form is ready for the next constant: both edits are empty and the
            // focus is back on the name.
            EXPECT_EQ(Text(dialog, IDC_FORM_NAME), "");
            EXPECT_EQ(Text(dialog, IDC_CONSTANTS_VALUE), "");
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_FORM_NAME));
        }
        // Of the five constants only the String one adds a literal; the numbers live in the
        // constants themselves.
        EXPECT_EQ(GetLiteralTable().GetCount(), literals + 1);
        // A String under a used name: refused, and its literal goes again.
        driver.Click(GetDlgItem(dialog, IDC_CONSTANTS_STRING));
        TypeInto(driver, GetDlgItem(dialog, IDC_FORM_NAME), "beta");
        TypeInto(driver, GetDlgItem(dialog, IDC_CONSTANTS_VALUE), "lost");
        driver.Click(GetDlgItem(dialog, IDC_CONSTANTS_ADD));
        EXPECT_EQ(GetLiteralTable().GetCount(), literals + 1);
        // Three constants from SetUp and five added here; the refused one is not listed.
        EXPECT_EQ(ListColumnTexts(list, 0).size(), 8u);
        // Limits of the edits: names 63, values 511.
        TypeInto(driver, GetDlgItem(dialog, IDC_FORM_NAME), std::string(70, 'n'));
        TypeInto(driver, GetDlgItem(dialog, IDC_CONSTANTS_VALUE), std::string(520, 'v'));
        // The edits themselves stop the typing: 70 characters leave 63 and 520 leave 511. Nothing
        // is added from this text, as Run then ends the dialog with OK.
        EXPECT_EQ(Text(dialog, IDC_FORM_NAME).size(), 63u);
        EXPECT_EQ(Text(dialog, IDC_CONSTANTS_VALUE).size(), 511u);
    });
    EXPECT_EQ(boxes, std::vector<std::string>{"Cannot create constant: A constant by this name already exists."});
}

TEST_F(ConstantsDlgTest, AppliesToTheSelectedConstantAndDeletesOnlyUnusedOnes)
{
    Run([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_CONSTANTS_LIST);
        SelectRow(list, ListRowOf(list, "beta"));
        // Pumping the messages lets the dialog react to the new selection before the form is read.
        driver.Pump();
        EXPECT_EQ(Text(dialog, IDC_CONSTANTS_ADD), "&Apply");
        EXPECT_EQ(Text(dialog, IDC_FORM_GROUP), "Edit Constant");
        EXPECT_EQ(Text(dialog, IDC_FORM_NAME), "beta");
        EXPECT_EQ(Text(dialog, IDC_CONSTANTS_VALUE), "5");
        // The type cannot be changed while a constant is selected; Create below opens the choice
        // again.
        EXPECT_FALSE(Enabled(dialog, IDC_CONSTANTS_NUMBER));
        EXPECT_FALSE(Enabled(dialog, IDC_FORM_DELETE)) << "used twice";
        // Its own name with a new value: applied.
        TypeInto(driver, GetDlgItem(dialog, IDC_CONSTANTS_VALUE), "9");
        driver.Click(GetDlgItem(dialog, IDC_CONSTANTS_ADD));
        // The name is unchanged, and a constant must not clash with itself, so only the value
        // changes, from 5 to 9.
        EXPECT_EQ(GetConstantTable().FindConstant(beta)->value, 9u);
        // Another's name: refused, the value untouched.
        TypeInto(driver, GetDlgItem(dialog, IDC_FORM_NAME), "alpha");
        TypeInto(driver, GetDlgItem(dialog, IDC_CONSTANTS_VALUE), "11");
        driver.Click(GetDlgItem(dialog, IDC_CONSTANTS_ADD));
        // A refused name stops the whole change: the value stays 9 and does not become 11.
        EXPECT_EQ(GetConstantTable().FindConstant(beta)->value, 9u);
        EXPECT_EQ(GetConstantTable().FindConstant(beta)->name, "beta");
        // The String constant's text is its literal's.
        SelectRow(list, ListRowOf(list, "Gamma"));
        driver.Pump();
        TypeInto(driver, GetDlgItem(dialog, IDC_CONSTANTS_VALUE), "hello");
        driver.Click(GetDlgItem(dialog, IDC_CONSTANTS_ADD));
        // The text is reached through the id in the constant's value. Editing a String must leave
        // that id leading to the new text.
        EXPECT_EQ(*GetLiteralTable().FindText(static_cast<int32_t>(GetConstantTable().FindConstant(gamma)->value)), "hello");
        EXPECT_FALSE(Enabled(dialog, IDC_FORM_DELETE)) << "used once";
        // alpha is unused: deleted, and the new last row is selected.
        SelectRow(list, ListRowOf(list, "alpha"));
        driver.Pump();
        EXPECT_TRUE(Enabled(dialog, IDC_FORM_DELETE));
        driver.Click(GetDlgItem(dialog, IDC_FORM_DELETE));
        EXPECT_EQ(GetConstantTable().FindConstant(alpha), nullptr);
        EXPECT_EQ(ListColumnTexts(list, 0), (std::vector<std::string>{"Gamma", "beta"}));
        // The rows were Gamma, alpha, beta. With alpha gone from index 1, beta moves up into it,
        // so the selection keeps its index.
        EXPECT_EQ(FirstSelected(list), 1);
        EXPECT_EQ(GetFocus(), list);
        // Create returns to adding.
        driver.Click(GetDlgItem(dialog, IDC_CONSTANTS_CREATE));
        // A negative index means that no row is selected, and this is what turns the form from
        // applying back to adding.
        EXPECT_LT(FirstSelected(list), 0);
        EXPECT_EQ(Text(dialog, IDC_CONSTANTS_ADD), "&Add");
        EXPECT_EQ(Text(dialog, IDC_FORM_GROUP), "Add Constant");
        EXPECT_TRUE(Enabled(dialog, IDC_CONSTANTS_NUMBER));
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CONSTANTS_INTEGER), BST_CHECKED);
    });
    // One box in the whole run, for the clash with "alpha"; the other two applies passed without a
    // message.
    EXPECT_EQ(boxes, std::vector<std::string>{"Cannot rename constant: A constant by this name already exists."});
}

} // namespace
