// The script editor's two heavy paths against what one would pick instead.
//  - Loading a definition file of 5,000 statements, against the generated
//    scanner alone over the same text (goal: within 3x, and under 10 ms), with
//    pugixml reading the same declarations written as XML beside it.
//  - Save then Load of 10,000 blocks (goal: at least 100 MB/s), against
//    appending the same words to a vector.
//  - Opening the Script dialog on 1,000 blocks (rows whose cells come from
//    the text callback, the sort by group, the first paint; goal: under
//    20 ms and within 2x), against a list view filled with the same plain
//    texts sorted with std::sort, painted the same way.
// Each run checks that its work was done.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "quillon/ConstantTable.h"
#include "quillon/DefinitionLoader.h"
#include "quillon/LiteralTable.h"
#include "quillon/QuillonResources.h"
#include "quillon/Script.h"
#include "quillon/ScriptDlg.h"
#include "quillon/TypeTables.h"

using namespace quillon;

namespace {

// The number that both text builders write and that the checks after the loops expect. The four
// kinds take turns, so each gets 1,250 statements.
constexpr int kStatements = 5000;

// Builds the text once per benchmark, before timing starts. The kind is picked by i % 4, so
// statement 6 is a void and statement 7 a query. Names carry the index and therefore never repeat,
// and three of the four parameters have a default, one each of an int, a float and an enumerated
// value.
std::string DefinitionText()
{
    std::string t = "enum Stance { \"up\", \"crouched\", \"prone\" };\ntag Unit;\ntag Soldier : Unit;\ntag Area;\n";
    static const char* kinds[] = {"event", "bool", "void", "query int"};
    for (int i = 0; i < kStatements; ++i)
        t += std::string(kinds[i % 4]) + " Statement" + std::to_string(i) +
             "(Unit who, int count = 3, float f = 1.5, Stance s = \"prone\") \"%0 does %1 at %2 %3\";\n";
    return t;
}

// Mirrors DefinitionText declaration by declaration, so the two must change together. The one
// thing left out is the result type: "query int" is plain "query" here.
std::string DefinitionXml()
{
    std::string t = "<definitions><enum name=\"Stance\"><value>up</value><value>crouched</value><value>prone</value>"
                    "</enum><tag name=\"Unit\"/><tag name=\"Soldier\" base=\"Unit\"/><tag name=\"Area\"/>";
    static const char* kinds[] = {"event", "bool", "void", "query"};
    for (int i = 0; i < kStatements; ++i)
        t += std::string("<statement kind=\"") + kinds[i % 4] + "\" name=\"Statement" + std::to_string(i) +
             "\" text=\"%0 does %1 at %2 %3\"><param type=\"Unit\" name=\"who\"/><param type=\"int\" name=\"count\" "
             "default=\"3\"/><param type=\"float\" name=\"f\" default=\"1.5\"/><param type=\"Stance\" name=\"s\" "
             "default=\"prone\"/></statement>";
    return t + "</definitions>";
}

void BM_LoadDefinitions(benchmark::State& state)
{
    const std::string text = DefinitionText();
    size_t rows = 0;
    for (auto _ : state) {
        // Fresh tables for each run: type names must be unique, so a second load into the same
        // tables would meet its own declarations. They go in reverse order of declaration, the
        // loader first and the types last.
        TypeTables types;
        StatementTables statements(types);
        DefinitionLoader loader("bench.sdf", std::nullopt, types, statements);
        std::istringstream in(text);
        if (!loader.LoadFrom(in)) state.SkipWithError("the file did not load cleanly");
        // Reset inside the loop, so the check below sees the rows of one load and not a sum over
        // the runs. The counting walk itself is part of the measured time.
        rows = 0;
        for (int k = 0; k < 4; ++k)
            for (uint32_t r = 0; statements.Get(k, r); ++r) ++rows;
    }
    if (rows != kStatements) state.SkipWithError("not every statement was declared");
    state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}

void BM_ScanAlone(benchmark::State& state)
{
    const std::string text = DefinitionText();
    int64_t tokens = 0;
    for (auto _ : state) {
        std::istringstream in(text);
        tokens = DefinitionLoader::ScanOnly(in, nullptr);
    }
    // A floor, not an exact count: with a quoted string counted as one, a statement has 23 tokens
    // (24 for "query int"), while the check asks for 20, or 100,000 in all.
    if (tokens < kStatements * 20) state.SkipWithError("the scan stopped early");
    state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}

void BM_PugixmlSameDeclarations(benchmark::State& state)
{
    const std::string xml = DefinitionXml();
    size_t statements = 0;
    for (auto _ : state) {
        pugi::xml_document doc;
        // load_buffer parses a copy it makes itself, so the text stays intact for the next run and
        // the copy is part of the time.
        if (!doc.load_buffer(xml.data(), xml.size())) state.SkipWithError("the XML did not parse");
        statements = 0;
        for (pugi::xml_node s : doc.child("definitions").children("statement")) {
            benchmark::DoNotOptimize(s.attribute("name").value());
            // Reads each default as a float whatever the parameter's type. Where the attribute is
            // missing, as on "who", or is no number, as with "prone", pugixml returns 0, so no
            // case needs a branch.
            for (pugi::xml_node p : s.children("param")) benchmark::DoNotOptimize(p.attribute("default").as_float());
            ++statements;
        }
    }
    if (statements != kStatements) state.SkipWithError("not every statement was read");
    state.SetBytesProcessed(int64_t(xml.size()) * state.iterations());
}

constexpr int kBlocks = 10000;

// A script of kBlocks blocks of two responses each, on small definitions.
struct BlockScript {
    BlockScript()
    {
        // The definitions go into the shared tables, which outlive this object, so they are loaded
        // once per process. Later constructions clear only blocks and tags; the types and
        // statements stay.
        static const bool loaded = [] {
            std::istringstream in("tag Unit; event Timer(float s = 1.0) \"after %0\";\n"
                                  "void Wait(int n) \"wait %0\"; void Move(Unit who, int speed) \"move %0 %1\";");
            return DefinitionLoader("bench.sdf", std::nullopt).LoadFrom(in);
        }();
        (void)loaded;
        GetScript().Clear();
        GetTypeTables().ClearTags();
        int32_t unit, smith;
        GetTypeTables().FindTagType("Unit", unit);
        GetTypeTables().AddTag(unit, "Smith", smith);
        ScriptBlock b;
        b.comment = "a block of the benchmark";
        b.trigger.SetDescription(0);
        ResponseStatement wait, move;
        // Rows follow the order of declaration: Wait is row 0 of the responses and Move row 1.
        // Binding 0 of Move is its first parameter, "who", which gets the tag made above.
        wait.SetDescription(0);
        move.SetDescription(1);
        move.bindings[0].value = smith;
        b.AddResponse(wait);
        b.AddResponse(move);
        for (int i = 0; i < kBlocks; ++i) GetScript().AddBlock(b);
    }
};

void BM_SaveThenLoad(benchmark::State& state)
{
    BlockScript script;
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        GetScript().Save(out);
        const std::string s = out.str();
        bytes = s.size();
        // The stream is already held in s, so the model can be emptied. The tags must go too,
        // since Load adds them under their saved ids and fails on a clash. After the load the
        // model is full again, ready for the next run's save.
        GetScript().Clear();
        GetTypeTables().ClearTags();
        std::istringstream in(s);
        if (!GetScript().Load(in) || GetScript().GetBlockCount() != kBlocks) state.SkipWithError("the load failed");
    }
    // The size counts once for a save and a load together, so the rate is that of the pair.
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}

void BM_AppendWords(benchmark::State& state)
{
    // The same words the save writes: per block group, trigger row and value,
    // two responses with their bindings, the query count, the comment.
    size_t bytes = 0;
    for (auto _ : state) {
        // Starts empty in each run, so the growth of the vector is measured too.
        std::vector<uint32_t> words;
        for (int i = 0; i < kBlocks; ++i) {
            // 0xFFFFFFFF is -1, the default group, and 0x3F800000 is the float 1.0, Timer's
            // default. The last word, 24, is the comment's length, which fills exactly six words.
            const uint32_t block[] = {0xFFFFFFFF, 0, 0x3F800000, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 24};
            words.insert(words.end(), std::begin(block), std::end(block));
            const char comment[] = "a block of the benchmark";
            words.insert(words.end(), reinterpret_cast<const uint32_t*>(comment),
                         reinterpret_cast<const uint32_t*>(comment) + 6);
        }
        bytes = words.size() * 4;
        benchmark::DoNotOptimize(words.data());
    }
    // Fourteen words and the six of the comment a block.
    if (bytes != size_t(kBlocks) * 20 * 4) state.SkipWithError("a block's words were not all appended");
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}

constexpr int kDialogBlocks = 1000;

// kDialogBlocks blocks in 20 groups with triggers and comments of their own.
void DialogScript()
{
    BlockScript script; // the definitions, the tags cleared
    GetScript().Clear();
    std::vector<int32_t> groups(20);
    // Tag names must be unique in a family. As 7 and 20 share no factor, g * 7 % 20 gives each
    // number once but out of order (0, 7, 14, 1, ...), which leaves the sort some work.
    for (size_t g = 0; g < groups.size(); ++g) GetTypeTables().AddTag(0, "Group " + std::to_string(g * 7 % 20), groups[g]);
    for (int i = 0; i < kDialogBlocks; ++i) {
        ScriptBlock b;
        b.group = groups[size_t(i) % groups.size()];
        b.trigger.SetDescription(0);
        // 7919 and 1000 share no factor, so all comments differ: 0, 919, 838, ...
        b.comment = "Block " + std::to_string((i * 7919) % kDialogBlocks);
        GetScript().AddBlock(std::move(b));
    }
}

void BM_OpenScriptDialog(benchmark::State& state)
{
    ui::RegisterControlClasses();
    DialogScript();
    int rows = 0;
    for (auto _ : state) {
        CScriptDlg dialog;
        if (!dialog.Create(IDD_QUILLON_SCRIPT)) state.SkipWithError("no dialog");
        ShowWindow(dialog.GetSafeHwnd(), SW_SHOW);
        // Paints at once; no message loop runs here to deliver the paint later, and the first
        // paint belongs to the measured time.
        UpdateWindow(dialog.GetDlgItem(IDC_SCRIPT_BLOCKS));
        rows = static_cast<int>(SendMessageA(dialog.GetDlgItem(IDC_SCRIPT_BLOCKS), LVM_GETITEMCOUNT, 0, 0));
        dialog.DestroyWindow();
    }
    if (rows != kDialogBlocks) state.SkipWithError("not every block was listed");
}

void BM_PlainListSortedWithStdSort(benchmark::State& state)
{
    ui::RegisterControlClasses();
    DialogScript();
    // The texts are gathered before timing starts, so this side pays only for the copy, the sort
    // and the filling.
    std::vector<std::array<std::string, 3>> texts;
    for (ScriptBlock* b = GetScript().FirstBlock(); b; b = GetScript().NextBlock())
        texts.push_back({CScriptDlg::ColumnText(*b, 0), CScriptDlg::ColumnText(*b, 1), CScriptDlg::ColumnText(*b, 2)});
    int rows = 0;
    for (auto _ : state) {
        HWND parent = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 502, 374, nullptr, nullptr, nullptr, nullptr);
        HWND list = CreateWindowExA(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 11, 386, 351, parent,
                                    nullptr, nullptr, nullptr);
        for (int c = 0; c < 3; ++c) {
            LVCOLUMNA column;
            column.mask = LVCF_WIDTH | LVCF_TEXT;
            column.cx = c == 2 ? 540 : 115;
            column.pszText = const_cast<char*>("c");
            SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
        }
        // A new copy per run, otherwise every run after the first would sort a sorted list.
        auto sorted = texts;
        // Compares bytes, so "Group 10" comes before "Group 2". Being stable, it keeps the 50
        // blocks of a group in script order.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
        for (size_t i = 0; i < sorted.size(); ++i) {
            LVITEMA item;
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(i);
            item.pszText = sorted[i][0].data();
            SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
            for (int c = 1; c < 3; ++c) {
                LVITEMA cell;
                cell.iSubItem = c;
                cell.pszText = sorted[i][size_t(c)].data();
                SendMessageA(list, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&cell));
            }
        }
        UpdateWindow(list);
        rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        // Destroys the list with it, as a child window.
        DestroyWindow(parent);
    }
    if (rows != kDialogBlocks) state.SkipWithError("not every row was listed");
}

BENCHMARK(BM_LoadDefinitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlSameDeclarations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveThenLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenScriptDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListSortedWithStdSort)->Unit(benchmark::kMillisecond);

} // namespace
