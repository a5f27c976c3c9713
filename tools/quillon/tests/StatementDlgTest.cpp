// The statement editor worked through the window driver: the statement list
// ("_" names hidden), each parameter page by type, the trigger event without
// queries, literal, constant and query bindings with the literal entries
// they make and free, nested query editors made, kept and cancelled, an
// unset tag refused, and the Tags dialog reached from a tag page.
#include "quillon/StatementDlg.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "DialogDriving.h"
#include "ScriptModel.h"
#include "quillon/ConstantTable.h"
#include "quillon/DialogLists.h"
#include "quillon/LiteralTable.h"
#include "quillon/QuillonResources.h"
#include "quillon/TypeTables.h"
#include "testsupport/WindowDriver.h"

using namespace quillon;
using namespace quillon_test;

namespace {

using Strings = std::vector<std::string>;

// Fixture for the editor tests. SetUp fills the tables with a block, tags and one constant each of
// Integer, Number and String; Run shows the dialog modally and feeds it from the test. Everything
// the test does to the dialog happens in callbacks while DoModal is still running, and the checks
// after Run see the model as the closed dialog left it.
class StatementDlgTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        block = GetScript().AddBlock(ScriptBlock());
        TypeTables& types = GetTypeTables();
        ASSERT_TRUE(types.AddTag(2, "Smith", smith));
        ASSERT_TRUE(types.AddTag(2, "Jones", jones));
        int32_t id = -1;
        ASSERT_TRUE(types.AddTag(1, "Crate", id)); // a Unit, not of the Soldier family
        ASSERT_TRUE(types.AddTag(3, "Yard", id));
        ConstantTable& constants = GetConstantTable();
        ASSERT_TRUE(constants.AddConstant(Constant{kConstantInteger, "Ten", 10}, ten));
        // A Number constant stores the bits of its float in the same 32-bit field that holds an
        // Integer's value, as a literal binding does.
        ASSERT_TRUE(constants.AddConstant(Constant{kConstantNumber, "Pi", Bits(3.25f)}, pi));
        // The text goes into the literal table first, because the constant below stores its id.
        // The id is kept so a test can check that this entry outlives changes to a binding.
        hiText = GetLiteralTable().Add("Hello");
        ASSERT_TRUE(constants.AddConstant(Constant{kConstantString, "Hi", static_cast<uint32_t>(hiText)}, hi));
    }

    // Shows the editor on the statement; `act` works it, then OK or Close end
    // it unless `act` ends it itself. Nested modal windows are answered by
    // `answers`, in order.
    INT_PTR Run(int32_t kind, Statement& s, bool isNew, const std::function<void(HWND)>& act, bool actEnds = false,
                int32_t returnType = kParamBoolean, int32_t returnRow = -1)
    {
        // Null until the first modal window appears, which is the editor itself; that is how the
        // callback tells it from the windows opened later.
        HWND dialog = nullptr;
        driver.OnModal([&](HWND window) {
            if (!dialog) {
                dialog = window;
                act(window);
                // The act may already have closed the window, for instance by a key, so the handle
                // is checked before a button is looked up on it.
                if (!actEnds && IsWindow(window)) End(window);
                return;
            }
            ASSERT_FALSE(answers.empty()) << "unexpected: " << WindowText(window);
            // The answer is copied and taken off the queue before it runs. It may open a further
            // modal window, which enters this callback again while the answer is still running,
            // and that inner call must find the next answer and not the same one.
            auto answer = answers.front();
            answers.pop_front();
            answer(window);
        });
        CStatementDlg d;
        d.m_kind = kind;
        d.m_statement = &s;
        d.m_block = block;
        d.m_newMode = isNew;
        d.m_returnType = returnType;
        d.m_returnRow = returnRow;
        const INT_PTR result = d.DoModal();
        // Together with the check for an empty queue above, this makes the windows match exactly:
        // one too many fails there, one too few fails here.
        EXPECT_TRUE(answers.empty()) << "a nested window that never came";
        return result;
    }
    // A new statement shows OK and Cancel, an existing one only Close, so the visible button
    // decides which one ends the dialog.
    void End(HWND dialog)
    {
        HWND ok = GetDlgItem(dialog, IDOK);
        driver.Click(IsWindowVisible(ok) ? ok : GetDlgItem(dialog, IDC_STATEMENT_CLOSE));
    }
    // Appends a response to the block and returns the stored one, so a test sees the dialog's
    // changes through the pointer. A row of -1 leaves it without a description, the state in which
    // a new statement reaches the editor.
    ResponseStatement* Response(int32_t row)
    {
        ResponseStatement* r = block->AddResponse(ResponseStatement());
        if (row >= 0) block->SetStatementDescription(*r, row);
        return r;
    }

    static void Pick(HWND dialog, int id, const std::string& text) { ASSERT_TRUE(PickComboRow(dialog, id, text)) << text; }
    // Asks the control where the tab lies and clicks its centre. TCM_SETCURSEL would move the
    // selection without a TCN_SELCHANGE notification, so the dialog would not change its page. The
    // last check confirms that the click landed on the tab.
    void ClickTab(HWND dialog, int index)
    {
        HWND tabs = GetDlgItem(dialog, IDC_STATEMENT_TABS);
        RECT r{};
        ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
        driver.ClickAt(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ASSERT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), index);
    }
    static Strings Tabs(HWND dialog)
    {
        HWND tabs = GetDlgItem(dialog, IDC_STATEMENT_TABS);
        Strings names;
        for (LRESULT i = 0; i < SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0); ++i) {
            char text[64] = {};
            TCITEMA item;
            item.mask = TCIF_TEXT;
            item.pszText = text;
            // Names of more than 63 characters would be cut to fit the buffer; the parameter names
            // used here are far shorter.
            item.cchTextMax = sizeof text;
            SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            names.push_back(text);
        }
        return names;
    }
    static bool Checked(HWND dialog, int id)
    {
        return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
    }
    // IsWindowVisible also looks at the parent windows, so this holds only while the dialog itself
    // is on screen.
    static bool Shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
    static std::string Text(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }
    // Queues a click on one button of the next nested window. The id is captured by value because
    // the click happens after this function has returned.
    void Answer(int id)
    {
        answers.push_back([this, id](HWND window) { driver.Click(GetDlgItem(window, id)); });
    }

    testsupport::WindowDriver driver;
    ScriptBlock* block = nullptr;
    // A deque, because an answer that opens a window of its own puts that window's answer at the
    // front, before those already waiting.
    std::deque<std::function<void(HWND)>> answers;
    int32_t smith = -1, jones = -1, ten = -1, pi = -1, hi = -1, hiText = -1;
};

constexpr int kParamControls[] = {IDC_STATEMENT_LITERAL,    IDC_STATEMENT_SELECT,      IDC_STATEMENT_QUERY,
                                  IDC_STATEMENT_LITERAL_EDIT, IDC_STATEMENT_TYPE,      IDC_STATEMENT_SELECT_LIST,
                                  IDC_STATEMENT_SELECT_EDIT, IDC_STATEMENT_QUERY_EDIT, IDC_STATEMENT_QUERY_TEXT};

TEST_F(StatementDlgTest, ANewStatementTakesTheFirstListedNameAndUnderscoreNamesAreHidden)
{
    ResponseStatement* r = Response(-1);
    const INT_PTR result = Run(kResponse, *r, true, [&](HWND d) {
        EXPECT_EQ(WindowText(d), "Response");
        EXPECT_EQ(ComboTexts(GetDlgItem(d, IDC_STATEMENT_LIST)), (Strings{"Halt", "Move", "Say", "Wait"}));
        // The model already has its row when the dialog first shows, before anything is picked.
        // The row is the description's place in the definitions and not in the list, so the first
        // entry of the sorted list is row 4.
        EXPECT_EQ(r->row, 4) << "Halt, the alphabetically first";
        EXPECT_TRUE(Tabs(d).empty());
        EXPECT_TRUE(Shown(d, IDC_STATEMENT_NO_PARAMS));
        for (int id : kParamControls) EXPECT_FALSE(Shown(d, id)) << id;
        EXPECT_EQ(Text(d, IDC_STATEMENT_DESCRIPTION), "Halt everything");
        EXPECT_FALSE(Shown(d, IDC_STATEMENT_CLOSE));
        EXPECT_TRUE(Shown(d, IDCANCEL));
        // DM_GETDEFID returns the id of the default button in its low word and DC_HASDEFID in the
        // high one, so only the low word is compared.
        EXPECT_EQ(LOWORD(SendMessageA(d, DM_GETDEFID, 0, 0)), IDOK);
        Pick(d, IDC_STATEMENT_LIST, "Say");
        // The choice reaches the statement at once and does not wait for OK. The tabs and the
        // description text below follow from the same change.
        EXPECT_EQ(r->row, 0);
        EXPECT_EQ(Tabs(d), (Strings{"text", "boxed"}));
        EXPECT_FALSE(Shown(d, IDC_STATEMENT_NO_PARAMS));
        EXPECT_EQ(Text(d, IDC_STATEMENT_DESCRIPTION), "Say \"<Uninitialized>\" (false)");
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(r->row, 0);
}

TEST_F(StatementDlgTest, TheTriggerEventEditorShowsNoQueryControls)
{
    const INT_PTR result = Run(kTriggerEvent, block->trigger, true, [&](HWND d) {
        EXPECT_EQ(WindowText(d), "Trigger Event");
        EXPECT_EQ(ComboTexts(GetDlgItem(d, IDC_STATEMENT_LIST)), (Strings{"Enter", "Timer"}));
        // Enter sorts before Timer, though Timer is row 0, so a new trigger starts on row 1.
        EXPECT_EQ(block->trigger.row, 1);
        EXPECT_EQ(Tabs(d), (Strings{"who", "where"}));
        EXPECT_EQ(Text(d, IDC_STATEMENT_SELECT), "Tag");
        EXPECT_TRUE(Shown(d, IDC_STATEMENT_SELECT_LIST));
        for (int id : {IDC_STATEMENT_QUERY, IDC_STATEMENT_QUERY_TEXT, IDC_STATEMENT_QUERY_EDIT}) EXPECT_FALSE(Shown(d, id)) << id;
        // Disabled as well as hidden, since hiding a control does not by itself disable it.
        EXPECT_FALSE(Enabled(d, IDC_STATEMENT_QUERY_EDIT));
        Pick(d, IDC_STATEMENT_LIST, "Timer");
        EXPECT_EQ(Text(d, IDC_STATEMENT_TYPE), "Number");
        EXPECT_EQ(Text(d, IDC_STATEMENT_LITERAL_EDIT), "30");
        EXPECT_FALSE(Shown(d, IDC_STATEMENT_QUERY));
        EXPECT_FALSE(Enabled(d, IDC_STATEMENT_QUERY_EDIT)) << "a float query exists, yet a trigger takes none";
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(block->trigger.row, 0);
}

struct PageCase {
    const char* name;
    int32_t row;
    int tab;
    bool literal;     // the literal radio, edit and type label shown
    const char* type; // the type label's text on a literal page
    const char* select;
    Strings choices;
    int selected;      // the select list's row, -1 none
    bool queries;      // the query "Edit..." button enabled
    bool selectEdit;   // the select "Edit..." button shown
};

// StatementDlgTest already derives from the test base class, so only the parameter interface is
// added. TestWithParam would bring in that base a second time.
class StatementPages : public StatementDlgTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(StatementPages, EachParameterTypeHasItsPage)
{
    const PageCase c = GetParam();
    ResponseStatement* r = Response(c.row);
    Run(kResponse, *r, true, [&](HWND d) {
        if (c.tab > 0) ClickTab(d, c.tab);
        for (int id : {IDC_STATEMENT_LITERAL, IDC_STATEMENT_LITERAL_EDIT, IDC_STATEMENT_TYPE})
            EXPECT_EQ(Shown(d, id), c.literal) << id;
        if (c.literal) {
            EXPECT_EQ(Text(d, IDC_STATEMENT_TYPE), c.type);
            EXPECT_TRUE(Checked(d, IDC_STATEMENT_LITERAL));
        }
        EXPECT_EQ(Text(d, IDC_STATEMENT_SELECT), c.select);
        EXPECT_EQ(ComboTexts(GetDlgItem(d, IDC_STATEMENT_SELECT_LIST)), c.choices);
        EXPECT_EQ(SendMessageA(GetDlgItem(d, IDC_STATEMENT_SELECT_LIST), CB_GETCURSEL, 0, 0), c.selected);
        // The radio button for the selection can be used only once a row is selected. Constants
        // and tags start with none (-1), while Boolean and enumerated parameters always have a
        // value and start on row 1, "false" and "down".
        EXPECT_EQ(Enabled(d, IDC_STATEMENT_SELECT), c.selected >= 0);
        EXPECT_EQ(Checked(d, IDC_STATEMENT_SELECT), c.selected >= 0);
        EXPECT_EQ(Enabled(d, IDC_STATEMENT_QUERY_EDIT), c.queries);
        EXPECT_EQ(Shown(d, IDC_STATEMENT_SELECT_EDIT), c.selectEdit);
        EXPECT_TRUE(Shown(d, IDC_STATEMENT_QUERY));
        EXPECT_FALSE(Enabled(d, IDC_STATEMENT_QUERY));
        EXPECT_FALSE(Shown(d, IDC_STATEMENT_NO_PARAMS));
        // Leaves by Cancel because the tag of a new Move is still unset and OK would be refused
        // with a message box, for which no answer is queued.
        driver.Click(GetDlgItem(d, IDCANCEL));
    }, true);
}

INSTANTIATE_TEST_SUITE_P(
    Types, StatementPages,
    ::testing::Values(PageCase{"Integer", 1, 0, true, "Integer", "Constant", {"Ten"}, -1, true, true},
                      PageCase{"Number", 2, 2, true, "Number", "Constant", {"Pi"}, -1, true, true},
                      PageCase{"String", 0, 0, true, "String", "Constant", {"Hi"}, -1, false, true},
                      PageCase{"Boolean", 0, 1, false, "", "Specify", {"true", "false"}, 1, false, false},
                      // Declaration order, though the list sorts what is added.
                      PageCase{"Enumerated", 2, 1, false, "", "Specify", {"up", "down"}, 1, true, false},
                      PageCase{"Tag", 2, 0, false, "", "Tag", {"Jones", "Smith"}, -1, true, true}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST_F(StatementDlgTest, AStringLiteralGivesWayToAConstantAndComesBackAsANewEntry)
{
    ResponseStatement* r = Response(0); // Say: its text a new "<Uninitialized>" entry
    ParamBinding& text = r->bindings[0];
    const int32_t first = text.value;
    // The count is followed through the test: picking the constant frees the statement's own entry
    // (one less), typing makes a new one (back to the start), and further typing leaves it there.
    // A leak or a double free would show as a different count.
    const int32_t entries = GetLiteralTable().GetCount();
    const INT_PTR result = Run(kResponse, *r, false, [&](HWND d) {
        EXPECT_TRUE(Shown(d, IDC_STATEMENT_CLOSE));
        EXPECT_FALSE(Shown(d, IDOK));
        EXPECT_FALSE(Shown(d, IDCANCEL));
        EXPECT_EQ(Text(d, IDC_STATEMENT_LITERAL_EDIT), "<Uninitialized>");
        Pick(d, IDC_STATEMENT_SELECT_LIST, "Hi");
        EXPECT_EQ(text.kind, kBindConstant);
        EXPECT_EQ(text.value, hi);
        EXPECT_TRUE(Checked(d, IDC_STATEMENT_SELECT));
        EXPECT_EQ(GetLiteralTable().FindText(first), nullptr) << "the statement's own entry is freed";
        EXPECT_EQ(GetLiteralTable().GetCount(), entries - 1);
        EXPECT_EQ(Text(d, IDC_STATEMENT_DESCRIPTION), "Say \"Hello\" (false)");
        TypeInto(driver, GetDlgItem(d, IDC_STATEMENT_LITERAL_EDIT), "go");
        EXPECT_EQ(text.kind, kBindLiteral);
        const int32_t made = text.value;
        EXPECT_NE(made, first);
        EXPECT_TRUE(Checked(d, IDC_STATEMENT_LITERAL));
        EXPECT_FALSE(Checked(d, IDC_STATEMENT_SELECT));
        driver.Type("!");
        EXPECT_EQ(text.value, made) << "typing again replaces the entry's text";
        EXPECT_EQ(*GetLiteralTable().FindText(made), "go!");
        EXPECT_EQ(GetLiteralTable().GetCount(), entries);
        EXPECT_EQ(*GetLiteralTable().FindText(hiText), "Hello") << "the constant's own text is untouched";
        TypeInto(driver, GetDlgItem(d, IDC_STATEMENT_LITERAL_EDIT), std::string(600, 'x'));
        // The text stored for 600 typed characters stops at 511.
        EXPECT_EQ(GetLiteralTable().FindText(made)->size(), 511u);
        driver.Key(VK_ESCAPE); // edit mode: as Close
    }, true);
    EXPECT_EQ(result, IDOK);
}

TEST_F(StatementDlgTest, NumbersThatDoNotReadBecomeZero)
{
    // Integer and Number inputs share one table by keeping the expected value as raw bits. -7 is
    // compared as 0xFFFFFFF9 and 2.5 by its float pattern. "x1" and ",5" do not start as numbers,
    // so they give 0, as does an empty field.
    const struct {
        int32_t row;
        int tab;
        const char* typed;
        uint32_t value;
    } cases[] = {{1, 0, "42", 42u},        {1, 0, "-7", static_cast<uint32_t>(-7)}, {1, 0, "abc", 0u},
                 {1, 0, "", 0u},           {2, 2, "2.5", Bits(2.5f)},                {2, 2, "1e2", Bits(100.0f)},
                 {2, 2, "x1", Bits(0.0f)}, {2, 2, ",5", Bits(0.0f)}};
    for (const auto& c : cases) {
        ResponseStatement* r = Response(c.row);
        // Gives Move its tag, so that the number on the third page is the only thing this case is
        // about.
        if (c.row == 2) r->bindings[0].value = smith;
        ParamBinding& b = r->bindings[static_cast<size_t>(c.tab)];
        const INT_PTR result = Run(kResponse, *r, false, [&](HWND d) {
            if (c.tab > 0) ClickTab(d, c.tab);
            TypeInto(driver, GetDlgItem(d, IDC_STATEMENT_LITERAL_EDIT), c.typed);
        });
        EXPECT_EQ(result, IDOK) << c.typed;
        EXPECT_EQ(b.kind, kBindLiteral) << c.typed;
        EXPECT_EQ(static_cast<uint32_t>(b.value), c.value) << c.typed;
    }
}

TEST_F(StatementDlgTest, AQueryLeftUnboundIsDeletedWhenItsPageIsLeftAndABoundOneStays)
{
    ResponseStatement* r = Response(2); // Move(who, s, speed)
    r->bindings[0].value = smith;
    ParamBinding& speed = r->bindings[2];
    const INT_PTR result = Run(kResponse, *r, false, [&](HWND d) {
        ClickTab(d, 2);
        answers.push_back([&](HWND q) {
            EXPECT_EQ(WindowText(q), "Query");
            EXPECT_EQ(ComboTexts(GetDlgItem(q, IDC_STATEMENT_LIST)), (Strings{"Half"}));
            EXPECT_TRUE(Shown(q, IDOK));
            EXPECT_FALSE(Shown(q, IDC_STATEMENT_CLOSE));
            driver.Click(GetDlgItem(q, IDOK));
        });
        driver.Click(GetDlgItem(d, IDC_STATEMENT_QUERY_EDIT));
        ASSERT_EQ(block->queries.size(), 1u);
        const int32_t made = block->queries.begin()->first;
        EXPECT_EQ(speed.kind, kBindQuery);
        EXPECT_EQ(speed.value, made);
        EXPECT_TRUE(Checked(d, IDC_STATEMENT_QUERY));
        EXPECT_TRUE(Enabled(d, IDC_STATEMENT_QUERY));
        EXPECT_EQ(Text(d, IDC_STATEMENT_QUERY_TEXT), "half of 0");
        EXPECT_EQ(Text(d, IDC_STATEMENT_DESCRIPTION), "Move Smith down at (half of 0)");
        // Another binding, then another page: the query goes.
        driver.Click(GetDlgItem(d, IDC_STATEMENT_LITERAL));
        EXPECT_EQ(speed.kind, kBindLiteral);
        // Choosing the literal only changes the binding. The query stays in the block while the
        // page is open, so the radio button can bind it again below; leaving the page with the
        // query unbound is what deletes it.
        EXPECT_EQ(block->queries.size(), 1u) << "kept while its page shows";
        driver.Click(GetDlgItem(d, IDC_STATEMENT_QUERY)); // bound again
        EXPECT_EQ(speed.kind, kBindQuery);
        driver.Click(GetDlgItem(d, IDC_STATEMENT_LITERAL));
        ClickTab(d, 0);
        EXPECT_TRUE(block->queries.empty());
        // Made again and bound: kept across pages, and edited in edit mode.
        ClickTab(d, 2);
        // The page starts afresh after the deletion: no text of the old query is left, and the
        // next click on the edit button makes a new one.
        EXPECT_EQ(Text(d, IDC_STATEMENT_QUERY_TEXT), "");
        Answer(IDOK);
        driver.Click(GetDlgItem(d, IDC_STATEMENT_QUERY_EDIT));
        ClickTab(d, 0);
        ClickTab(d, 2);
        ASSERT_EQ(block->queries.size(), 1u);
        EXPECT_TRUE(Checked(d, IDC_STATEMENT_QUERY));
        EXPECT_EQ(Text(d, IDC_STATEMENT_QUERY_TEXT), "half of 0");
        // The query exists and is bound now, so the button opens it in edit mode, with Close in
        // place of OK and Cancel. Escape there ends the editor and keeps the change, and the count
        // of 1 shows that no second query was made.
        answers.push_back([&](HWND q) {
            EXPECT_TRUE(Shown(q, IDC_STATEMENT_CLOSE));
            EXPECT_FALSE(Shown(q, IDCANCEL));
            TypeInto(driver, GetDlgItem(q, IDC_STATEMENT_LITERAL_EDIT), "8");
            driver.Key(VK_ESCAPE);
        });
        driver.Click(GetDlgItem(d, IDC_STATEMENT_QUERY_EDIT));
        EXPECT_EQ(block->queries.size(), 1u);
        EXPECT_EQ(speed.kind, kBindQuery);
        EXPECT_EQ(Text(d, IDC_STATEMENT_QUERY_TEXT), "half of 8");
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(block->queries.size(), 1u);
    EXPECT_EQ(block->FindQuery(speed.value)->row, 2);
}

TEST_F(StatementDlgTest, AQueryMadeAndLeftUnboundGoesWithTheEditor)
{
    ResponseStatement* r = Response(1); // Wait(n)
    const INT_PTR result = Run(kResponse, *r, true, [&](HWND d) {
        Answer(IDOK); // Add, the first int query
        driver.Click(GetDlgItem(d, IDC_STATEMENT_QUERY_EDIT));
        EXPECT_EQ(block->queries.size(), 1u);
        // Typing switches the binding from the query back to a literal. The page is never left, so
        // the unbound query can go only when the editor itself closes, which the check after Run
        // confirms.
        TypeInto(driver, GetDlgItem(d, IDC_STATEMENT_LITERAL_EDIT), "3");
        EXPECT_EQ(r->bindings[0].kind, kBindLiteral);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(block->queries.empty());
    EXPECT_EQ(r->bindings[0].value, 3);
}

TEST_F(StatementDlgTest, ACancelledNestedEditorDeletesItsQueryAndKeepsTheBinding)
{
    ResponseStatement* r = Response(2);
    r->bindings[0].value = smith;
    r->bindings[2].value = static_cast<int32_t>(Bits(1.5f));
    const INT_PTR result = Run(kResponse, *r, false, [&](HWND d) {
        ClickTab(d, 2);
        Answer(IDCANCEL);
        driver.Click(GetDlgItem(d, IDC_STATEMENT_QUERY_EDIT));
        // The nested editor works on a query already placed in the block, so a cancel has to take
        // it out again. The parameter's literal 1.5 is still bound, as a query is bound only when
        // its editor is accepted.
        EXPECT_TRUE(block->queries.empty());
        EXPECT_EQ(r->bindings[2].kind, kBindLiteral);
        EXPECT_EQ(static_cast<uint32_t>(r->bindings[2].value), Bits(1.5f));
        EXPECT_TRUE(Checked(d, IDC_STATEMENT_LITERAL));
        EXPECT_FALSE(Checked(d, IDC_STATEMENT_QUERY));
        EXPECT_EQ(Text(d, IDC_STATEMENT_QUERY_TEXT), "");
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(block->queries.empty());

    // Two deep: the inner editor cancelled, the outer one kept and bound.
    ResponseStatement* wait = Response(1);
    Run(kResponse, *wait, false, [&](HWND d) {
        answers.push_back([&](HWND outer) {
            EXPECT_EQ(Text(outer, IDC_STATEMENT_DESCRIPTION), "0 plus 0");
            // Queued from inside the outer editor's answer, just before the click that opens the
            // inner window. Put at the front, it is the next one taken.
            answers.push_front([&](HWND inner) {
                // Both queries are in the block while their editors are open. The cancel below
                // removes the inner one only, which leaves one.
                EXPECT_EQ(block->queries.size(), 2u);
                driver.Click(GetDlgItem(inner, IDCANCEL));
            });
            driver.Click(GetDlgItem(outer, IDC_STATEMENT_QUERY_EDIT));
            EXPECT_EQ(block->queries.size(), 1u);
            EXPECT_TRUE(Checked(outer, IDC_STATEMENT_LITERAL));
            driver.Click(GetDlgItem(outer, IDOK));
        });
        driver.Click(GetDlgItem(d, IDC_STATEMENT_QUERY_EDIT));
        EXPECT_EQ(Text(d, IDC_STATEMENT_DESCRIPTION), "Wait (0 plus 0) seconds, then 100% done");
    });
    ASSERT_EQ(block->queries.size(), 1u);
    EXPECT_EQ(wait->bindings[0].kind, kBindQuery);
    // The query that stays is Add, row 1, and its first parameter is back on a literal, so nothing
    // in the block refers to the deleted inner query.
    EXPECT_EQ(block->queries.begin()->second.row, 1);
    EXPECT_EQ(block->queries.begin()->second.bindings[0].kind, kBindLiteral);
}

TEST_F(StatementDlgTest, AnUnsetTagIsRefusedAndItsPageShown)
{
    ResponseStatement* r = Response(-1);
    Strings boxes;
    const INT_PTR result = Run(kResponse, *r, true, [&](HWND d) {
        Pick(d, IDC_STATEMENT_LIST, "Move");
        // Moves away from the page with the unset tag, so the return to tab 0 after the refusal
        // can be seen.
        ClickTab(d, 2);
        answers.push_back([&](HWND box) {
            boxes.push_back(BoxText(box));
            driver.Click(GetDlgItem(box, IDOK));
        });
        driver.Click(GetDlgItem(d, IDOK));
        // The refusal must leave the dialog open. An ASSERT is used because the checks that follow
        // would work on a destroyed window.
        ASSERT_TRUE(IsWindow(d));
        HWND tabs = GetDlgItem(d, IDC_STATEMENT_TABS);
        EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(GetFocus(), tabs);
        EXPECT_EQ(Text(d, IDC_STATEMENT_SELECT), "Tag");
        Pick(d, IDC_STATEMENT_SELECT_LIST, "Smith");
        EXPECT_TRUE(Checked(d, IDC_STATEMENT_SELECT));
        driver.Click(GetDlgItem(d, IDOK));
    }, true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(boxes, (Strings{"Uninitialized parameter: Not all parameters have been initialized."}));
    EXPECT_EQ(r->bindings[0].kind, kBindLiteral);
    EXPECT_EQ(r->bindings[0].value, smith);
}

TEST_F(StatementDlgTest, ChoicesBindTheirValues)
{
    ResponseStatement* r = Response(2);
    // Set first, so that picking Jones below is a change from one tag to another.
    r->bindings[0].value = smith;
    ResponseStatement* say = Response(0);
    Run(kResponse, *r, false, [&](HWND d) {
        ClickTab(d, 1);
        Pick(d, IDC_STATEMENT_SELECT_LIST, "up");
        EXPECT_EQ(r->bindings[1].value, 0);
        ClickTab(d, 0);
        Pick(d, IDC_STATEMENT_SELECT_LIST, "Jones");
        EXPECT_EQ(r->bindings[0].value, jones);
    });
    Run(kResponse, *say, false, [&](HWND d) {
        ClickTab(d, 1);
        Pick(d, IDC_STATEMENT_SELECT_LIST, "true");
        // The bound value is not the row in the list: "true" is row 0 and binds 1, "false" is row
        // 1 and binds 0. For the enumerated type above, "up" is row 0 and its value is 0 as well.
        EXPECT_EQ(say->bindings[1].value, 1);
        Pick(d, IDC_STATEMENT_SELECT_LIST, "false");
        EXPECT_EQ(say->bindings[1].value, 0);
    });
}

TEST_F(StatementDlgTest, WithNoDescriptionToChooseOkCancels)
{
    // No query in the fixture's definitions returns a String, so the list is empty. The query is
    // never added to the block; the editor only needs a statement to work on.
    QueryStatement q;
    for (bool isNew : {true, false}) {
        const INT_PTR result = Run(kQuery, q, isNew, [&](HWND d) {
            EXPECT_EQ(WindowText(d), "Query");
            EXPECT_EQ(SendMessageA(GetDlgItem(d, IDC_STATEMENT_LIST), CB_GETCOUNT, 0, 0), 0);
            EXPECT_TRUE(Shown(d, IDC_STATEMENT_NO_PARAMS));
        }, false, kParamString);
        // Run ends the new statement by OK and the existing one by Close. Both report a cancel, so
        // a caller does not keep a query without a description.
        EXPECT_EQ(result, IDCANCEL) << isNew;
    }
}

TEST_F(StatementDlgTest, TheTagsDialogOpensOnTheParametersTypeAndTheSelectionStays)
{
    ResponseStatement* r = Response(2);
    r->bindings[0].value = smith;
    Run(kResponse, *r, false, [&](HWND d) {
        answers.push_back([&](HWND tags) {
            EXPECT_EQ(WindowText(tags), "Tags");
            SetFocus(GetDlgItem(tags, IDC_FORM_NAME));
            driver.Type("Kim");
            driver.Click(GetDlgItem(tags, IDC_TAGS_ADD));
            driver.Click(GetDlgItem(tags, IDOK));
        });
        driver.Click(GetDlgItem(d, IDC_STATEMENT_SELECT_EDIT));
        HWND list = GetDlgItem(d, IDC_STATEMENT_SELECT_LIST);
        EXPECT_EQ(ComboTexts(list), (Strings{"Jones", "Kim", "Smith"}));
        // Smith moves from row 1 to row 2 when Kim is sorted in between. The selection has to be
        // found again by the tag, since keeping the old row number would show Kim while the
        // binding still holds Smith.
        EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 2);
        EXPECT_TRUE(Enabled(d, IDC_STATEMENT_SELECT));
    });
    int32_t kim = -1;
    EXPECT_TRUE(GetTypeTables().FindTag(2, "Kim", kim)) << "added to the Soldier type";
    EXPECT_EQ(r->bindings[0].value, smith);
}

} // namespace
