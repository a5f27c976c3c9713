// The script editor's two heavy paths against what one would pick instead.
//  - Loading a definition file of 5,000 statements, against the generated
//    scanner alone over the same text (goal: within 3x, and under 10 ms), with
//    pugixml reading the same declarations written as XML beside it.
//  - Save then Load of 10,000 blocks (goal: at least 100 MB/s), against
//    appending the same words to a vector.
// Each run checks that its work was done.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "quillon/ConstantTable.h"
#include "quillon/DefinitionLoader.h"
#include "quillon/LiteralTable.h"
#include "quillon/Script.h"
#include "quillon/TypeTables.h"

using namespace quillon;

namespace {

constexpr int kStatements = 5000;

std::string DefinitionText()
{
    std::string t = "enum Stance { \"up\", \"crouched\", \"prone\" };\ntag Unit;\ntag Soldier : Unit;\ntag Area;\n";
    static const char* kinds[] = {"event", "bool", "void", "query int"};
    for (int i = 0; i < kStatements; ++i)
        t += std::string(kinds[i % 4]) + " Statement" + std::to_string(i) +
             "(Unit who, int count = 3, float f = 1.5, Stance s = \"prone\") \"%0 does %1 at %2 %3\";\n";
    return t;
}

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
        TypeTables types;
        StatementTables statements(types);
        DefinitionLoader loader("bench.sdf", std::nullopt, types, statements);
        std::istringstream in(text);
        if (!loader.LoadFrom(in)) state.SkipWithError("the file did not load cleanly");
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
    if (tokens < kStatements * 20) state.SkipWithError("the scan stopped early");
    state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}

void BM_PugixmlSameDeclarations(benchmark::State& state)
{
    const std::string xml = DefinitionXml();
    size_t statements = 0;
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_buffer(xml.data(), xml.size())) state.SkipWithError("the XML did not parse");
        statements = 0;
        for (pugi::xml_node s : doc.child("definitions").children("statement")) {
            benchmark::DoNotOptimize(s.attribute("name").value());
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
        GetScript().Clear();
        GetTypeTables().ClearTags();
        std::istringstream in(s);
        if (!GetScript().Load(in) || GetScript().GetBlockCount() != kBlocks) state.SkipWithError("the load failed");
    }
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}

void BM_AppendWords(benchmark::State& state)
{
    // The same words the save writes: per block group, trigger row and value,
    // two responses with their bindings, the query count, the comment.
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint32_t> words;
        for (int i = 0; i < kBlocks; ++i) {
            const uint32_t block[] = {0xFFFFFFFF, 0, 0x3F800000, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 24};
            words.insert(words.end(), std::begin(block), std::end(block));
            const char comment[] = "a block of the benchmark";
            words.insert(words.end(), reinterpret_cast<const uint32_t*>(comment),
                         reinterpret_cast<const uint32_t*>(comment) + 6);
        }
        bytes = words.size() * 4;
        benchmark::DoNotOptimize(words.data());
    }
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}

BENCHMARK(BM_LoadDefinitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlSameDeclarations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveThenLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendWords)->Unit(benchmark::kMillisecond);

} // namespace
