// The XML document model against pugixml's DOM parse on a generated data-style
// file of a few MB and on real XML files of the machine, and the data-file finder resolving 10,000 names in a tree of
// 10,000 files spread over the data folder and two mods. The paired XML
// benchmarks run both parsers in turns and give the ratio of their medians.
#include "foundation/HvFileData.h"
#include "foundation/HvModsSystem.h"
#include "foundation/HvXMLDocument.h"

#include "core/MemoryStream.h"
#include "core/PathMapper.h"
#include "testsupport/PairedTiming.h"

#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

const std::string& DataXml()
{
    static const std::string text = [] {
        std::string s = "<GunFile version = \"1.06\">\r\n";
        for (int i = 0; i < 12000; ++i) {
            std::string n = std::to_string(i);
            s += "\t<Gun name = \"gun_" + n + "\" id = \"" + n + "\" class = 'rifle'>\r\n";
            s += "\t\t<DisplayName>Rifle model " + n + " &amp; scope</DisplayName>\r\n";
            s += "\t\t<Model>data\\models\\guns\\gun_" + n + ".hvm</Model>\r\n";
            s += "\t\t<Offset>0.25;-1.50;" + n + ".00;</Offset>\r\n";
            s += "\t\t<Automatic>TRUE</Automatic>\r\n";
            s += "\t\t<RateOfFire>750</RateOfFire>\r\n";
            s += "\t\t<!-- muzzle data -->\r\n";
            s += "\t\t<Muzzle velocity = \"880.0\" spread = \"0.02\" effect = \"MuzzleFlashRifle\"/>\r\n";
            s += "\t\t<Sounds fire = \"rifle_fire.wav\" reload = \"rifle_reload.wav\" empty = \"click.wav\"/>\r\n";
            s += "\t</Gun>\r\n";
        }
        s += "</GunFile>\r\n";
        return s;
    }();
    return text;
}

// Fair terms for both parsers: the same buffer in memory, warm, each parser's
// ordinary call, and trees of equal element and attribute counts. Memory freed
// by one iteration stays with the allocator for the next: otherwise glibc hands
// a multi-megabyte block back to the system after every iteration and the next
// one pays a page fault per 4 KiB, which measures the kernel, not the parser.
const bool kWarmHeap = [] {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

struct XmlInput {
    std::string name;
    std::string text; // from the root element on (our parser takes no prolog)
};

// What our subset reads of a real file: from the root element on (no prolog),
// without the comments it refuses (markup or "--" inside them). pugixml drops
// comments too, so both parsers build the same tree from it.
std::string FromTheRoot(const std::string& file)
{
    size_t at = 0;
    for (;;) {
        at = file.find_first_not_of(" \t\r\n", at);
        if (at == std::string::npos) return "";
        size_t end;
        if (file.compare(at, 4, "<!--") == 0) end = file.find("-->", at), end = end == std::string::npos ? end : end + 3;
        else if (file.compare(at, 2, "<?") == 0) end = file.find("?>", at), end = end == std::string::npos ? end : end + 2;
        else if (file.compare(at, 2, "<!") == 0) { // a document type, with or without an internal subset
            end = file.find_first_of("[>", at);
            if (end != std::string::npos && file[end] == '[') end = file.find("]>", end), end = end == std::string::npos ? end : end + 1;
            if (end != std::string::npos) ++end;
        } else break;
        if (end == std::string::npos) return "";
        at = end;
    }
    std::string out;
    out.reserve(file.size() - at);
    while (at < file.size()) {
        size_t open = file.find("<!--", at);
        if (open == std::string::npos) open = file.size();
        out.append(file, at, open - at);
        if (open == file.size()) break;
        size_t close = file.find("-->", open + 4);
        if (close == std::string::npos) break;
        const std::string inside = file.substr(open + 4, close - open - 4);
        if (inside.find('<') == std::string::npos && inside.find("--") == std::string::npos)
            out.append(file, open, close + 3 - open);
        at = close + 3;
    }
    return out;
}

// Real XML files of this machine, where present, besides the game's shape.
const std::vector<XmlInput>& XmlInputs()
{
    static const std::vector<XmlInput> inputs = [] {
        std::vector<XmlInput> v{{"GunFiles", DataXml()}};
        for (const char* path : {"/usr/share/mime/packages/freedesktop.org.xml", "/usr/share/xml/iso-codes/iso_639-3.xml",
                                 "/usr/share/xml/iso-codes/iso_3166-2.xml"}) {
            std::ifstream in(path, std::ios::binary);
            const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (file.empty()) continue;
            v.push_back({std::filesystem::path(path).filename().string(), FromTheRoot(file)});
        }
        return v;
    }();
    return inputs;
}

struct Counts {
    size_t elements = 0, attributes = 0;
    bool operator==(const Counts&) const = default;
};

Counts CountTree(const HvXMLTag* root)
{
    Counts c;
    std::vector<const HvXMLTag*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        const HvXMLTag* t = stack.back();
        stack.pop_back();
        ++c.elements;
        c.attributes += size_t(t->attributes.Count());
        for (const HvXMLTag* k = t->firstChild; k; k = k->nextSibling) stack.push_back(k);
    }
    return c;
}

Counts CountTree(const pugi::xml_node& root)
{
    Counts c;
    for (pugi::xml_node n = root; n;) {
        if (n.type() == pugi::node_element) {
            ++c.elements;
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) ++c.attributes;
        }
        if (n.first_child()) n = n.first_child();
        else {
            while (n && !n.next_sibling() && n != root) n = n.parent();
            if (!n || n == root) break;
            n = n.next_sibling();
        }
    }
    return c;
}

// The first difference between the two trees walked in document order:
// element names and attributes (names and values) always; element texts too
// when asked (the game's files: pugixml keeps a text's leading blanks and
// turns line ends in values into blanks, which the real files of the machine
// hold and the game's files do not). Empty when they agree.
std::string FirstDifference(const HvXMLTag* ours, pugi::xml_node theirs, bool texts)
{
    std::vector<std::pair<const HvXMLTag*, pugi::xml_node>> stack{{ours, theirs}};
    while (!stack.empty()) {
        auto [a, b] = stack.back();
        stack.pop_back();
        const std::string where = std::string(" at <") + b.name() + ">";
        if (std::strcmp(a->name.CStr(), b.name()) != 0) return "names differ" + where;
        pugi::xml_attribute attribute = b.first_attribute();
        for (const HvXMLTag::Attribute& mine : a->attributes) {
            if (!attribute || std::strcmp(mine.key.CStr(), attribute.name()) != 0 ||
                std::strcmp(mine.value.CStr(), attribute.value()) != 0)
                return "attributes differ" + where;
            attribute = attribute.next_attribute();
        }
        if (attribute) return "attributes differ" + where;
        if (texts && std::strcmp(a->text.CStr(), b.child_value()) != 0) return "texts differ" + where;
        std::vector<pugi::xml_node> children;
        for (pugi::xml_node k = b.first_child(); k; k = k.next_sibling())
            if (k.type() == pugi::node_element) children.push_back(k);
        size_t i = 0;
        for (const HvXMLTag* k = a->firstChild; k; k = k->nextSibling, ++i) {
            if (i >= children.size()) return "child counts differ" + where;
            stack.push_back({k, children[i]});
        }
        if (i != children.size()) return "child counts differ" + where;
    }
    return "";
}

void ReportCounts(benchmark::State& state, const Counts& c)
{
    state.counters["elements"] = double(c.elements);
    state.counters["attributes"] = double(c.attributes);
}

// Parses once with both and compares the trees; empty when they agree.
std::string CompareTrees(const std::string& xml, bool texts)
{
    core::MemoryInputStream in(xml.data(), xml.size());
    HvXMLDocument ours;
    if (!ours.Parse(in)) return std::string("HvXMLDocument: ") + ours.GetError().CStr();
    pugi::xml_document theirs;
    if (!theirs.load_buffer(xml.data(), xml.size())) return "pugixml: parse failed";
    const Counts a = CountTree(ours.GetParsedRoot()), b = CountTree(theirs.document_element());
    if (a == b) return FirstDifference(ours.GetParsedRoot(), theirs.document_element(), texts);
    return "trees differ: " + std::to_string(a.elements) + "/" + std::to_string(a.attributes) + " elements/attributes against " +
           std::to_string(b.elements) + "/" + std::to_string(b.attributes);
}

void BM_HvXMLDocument(benchmark::State& state, const XmlInput* input)
{
    const std::string& xml = input->text;
    if (std::string diff = CompareTrees(xml, input->name == "GunFiles"); !diff.empty()) {
        state.SkipWithError(diff.c_str());
        return;
    }
    for (auto _ : state) {
        core::MemoryInputStream in(xml.data(), xml.size());
        HvXMLDocument doc;
        if (!doc.Parse(in)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.GetParsedRoot());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
    // What one parse built, beside the peer's figures in the report.
    core::MemoryInputStream in(xml.data(), xml.size());
    HvXMLDocument doc;
    doc.Parse(in);
    ReportCounts(state, CountTree(doc.GetParsedRoot()));
}

void BM_Pugixml_LoadBuffer(benchmark::State& state, const XmlInput* input)
{
    const std::string& xml = input->text;
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_buffer(xml.data(), xml.size())) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
    pugi::xml_document doc;
    doc.load_buffer(xml.data(), xml.size());
    ReportCounts(state, CountTree(doc.document_element()));
}

// Both parsers in turns on the same buffer (see PairedTiming.h): ours_ms and
// peer_ms are medians of the thread's CPU time, and ratio is ours / peer, the
// figure to compare on a loaded machine. The trees are compared first, and
// every parse of the timing must succeed.
void BM_Paired_HvXMLDocument_Pugixml(benchmark::State& state, const XmlInput* input)
{
    const std::string& xml = input->text;
    if (std::string diff = CompareTrees(xml, input->name == "GunFiles"); !diff.empty()) {
        state.SkipWithError(diff.c_str());
        return;
    }
    bool parsed = true;
    testsupport::TimeInTurns(
        state,
        [&] {
            core::MemoryInputStream in(xml.data(), xml.size());
            HvXMLDocument doc;
            parsed &= doc.Parse(in);
            benchmark::DoNotOptimize(doc.GetParsedRoot());
        },
        [&] {
            pugi::xml_document doc;
            parsed &= bool(doc.load_buffer(xml.data(), xml.size()));
            benchmark::DoNotOptimize(doc.first_child());
        });
    if (!parsed) state.SkipWithError("a parse failed");
}

const bool kXmlRegistered = [] {
    for (const XmlInput& input : XmlInputs()) {
        // About a second of pairs for any size, and never fewer than 60.
        const int64_t pairs = std::clamp<int64_t>(int64_t(2e8 / double(input.text.size() + 1)), 60, 2000);
        benchmark::RegisterBenchmark(("BM_Paired_HvXMLDocument_Pugixml/" + input.name).c_str(),
                                     BM_Paired_HvXMLDocument_Pugixml, &input)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(testsupport::SmokeIterations(pairs));
        benchmark::RegisterBenchmark(("BM_HvXMLDocument/" + input.name).c_str(), BM_HvXMLDocument, &input)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Pugixml_LoadBuffer/" + input.name).c_str(), BM_Pugixml_LoadBuffer, &input)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

void BM_HvXMLDocument_StringStream(benchmark::State& state)
{
    const std::string& xml = DataXml();
    for (auto _ : state) {
        std::istringstream in(xml);
        HvXMLDocument doc;
        if (!doc.Parse(in)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.GetParsedRoot());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_HvXMLDocument_StringStream)->Unit(benchmark::kMillisecond);

void BM_Pugixml_LoadBufferInPlace(benchmark::State& state)
{
    const std::string& xml = DataXml();
    std::string scratch;
    for (auto _ : state) {
        state.PauseTiming();
        scratch = xml; // in-place parsing writes into its buffer
        state.ResumeTiming();
        pugi::xml_document doc;
        if (!doc.load_buffer_inplace(scratch.data(), scratch.size())) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_Pugixml_LoadBufferInPlace)->Unit(benchmark::kMillisecond);

// A game folder of 10,000 files: 8,000 in the data folder (80 folders of 100),
// 1,000 in each of two active mods (half of them overriding data files). The
// 10,000 names are the 9,000 distinct ones and the 1,000 overridden ones again
// in capitals, as data files name them.
struct FinderTree {
    std::filesystem::path root;
    std::vector<std::string> names;
    std::vector<std::string> overridden;
    // Lower-case name -> the tail of the path that must win it ("\mods\alpha\sub0\file_0.dat").
    std::unordered_map<std::string, std::string> winner;

    FinderTree()
    {
        root = std::filesystem::temp_directory_path() / ("corvane_finder_bench_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        auto touch = [&](const std::filesystem::path& p) {
            std::filesystem::create_directories(p.parent_path());
            std::ofstream(p) << "x";
        };
        for (int f = 0; f < 80; ++f)
            for (int i = 0; i < 100; ++i) {
                std::string name = "file_" + std::to_string(f * 100 + i) + ".dat";
                touch(root / "data" / ("Folder" + std::to_string(f)) / name);
                names.push_back(name);
                winner[name] = "\\data\\folder" + std::to_string(f) + "\\" + name;
            }
        for (const char* mod : {"alpha", "beta"})
            for (int i = 0; i < 1000; ++i) {
                // Even numbers override data files, odd ones are new.
                int n = (std::string(mod) == "alpha" ? 0 : 1000) + i;
                std::string name = i % 2 ? "mod_" + std::string(mod) + "_" + std::to_string(i) + ".dat"
                                         : "file_" + std::to_string(n) + ".dat";
                touch(root / "mods" / mod / ("sub" + std::to_string(i % 10)) / name);
                winner[name] = "\\mods\\" + std::string(mod) + "\\sub" + std::to_string(i % 10) + "\\" + name;
                if (i % 2) {
                    names.push_back(name);
                } else {
                    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    overridden.push_back(name);
                }
            }
        names.insert(names.end(), overridden.begin(), overridden.end());
        std::ofstream(root / "ModsSet.txt") << "\"\\mods\\alpha\"\n\"\\mods\\beta\"\n";
        core::SetGameFolder(root.string());
        CreateModsSystem(nullptr);
        GetModsSystem()->ScanMods();
    }
    static std::string Lower(std::string s)
    {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    // The first name that did not resolve to its winning file, or "".
    template <class PathOf>
    std::string FirstWrong(PathOf&& pathOf) const
    {
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string path = Lower(pathOf(i));
            const std::string& tail = winner.at(Lower(names[i]));
            if (path.size() < tail.size() || path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
                return names[i] + " resolved to " + path;
        }
        return "";
    }
    ~FinderTree()
    {
        DestroyModsSystem();
        core::SetGameFolder("");
        std::filesystem::remove_all(root);
    }
};

// The 10,000 names resolved afresh each iteration, inside one batch (as a
// frame or a level load does) or outside any (as at start-up or in a tool: a
// miss reads the watch only once the mapper's watcher marked reports waiting).
void ResolveNames(benchmark::State& state, bool batched)
{
    FinderTree tree;
    HvFileData* fd = HvFileData::Get();
    std::vector<HvString> names;
    for (const std::string& n : tree.names) names.emplace_back(n.c_str());
    for (const HvString& n : names) fd->Open(n);
    for (auto _ : state) {
        fd->ResetAll(); // every name resolves again
        std::optional<core::ResolveBatch> batch;
        if (batched) batch.emplace();
        for (const HvString& n : names) benchmark::DoNotOptimize(fd->FindFile(n));
    }
    const std::string wrong = tree.FirstWrong([&](size_t i) { return std::string(fd->GetPath(names[i]).CStr()); });
    if (!wrong.empty()) state.SkipWithError(wrong.c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
}

void BM_HvFileData_Resolve10000(benchmark::State& state) { ResolveNames(state, true); }
BENCHMARK(BM_HvFileData_Resolve10000)->Unit(benchmark::kMillisecond);

void BM_HvFileData_Resolve10000OutsideBatch(benchmark::State& state) { ResolveNames(state, false); }
BENCHMARK(BM_HvFileData_Resolve10000OutsideBatch)->Unit(benchmark::kMillisecond);

// The floor: the same names, folded to lower case, looked up in a hash map of
// lower-case name to a path, built once. Compare the two in one run
// with --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true,
// so that the sides alternate.
void BM_UnorderedMap_Resolve10000(benchmark::State& state)
{
    FinderTree tree;
    std::unordered_map<std::string, std::string> paths;
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    for (const std::string& n : tree.names) paths.emplace(lower(n), "data\\" + n);
    size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const std::string& n : tree.names) {
            auto it = paths.find(lower(n));
            hits += it != paths.end();
            benchmark::DoNotOptimize(it);
        }
    }
    if (hits != tree.names.size()) state.SkipWithError("not every name was found");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(tree.names.size()));
}
BENCHMARK(BM_UnorderedMap_Resolve10000)->Unit(benchmark::kMillisecond);

void BM_HvModsSystem_ScanAndIndex10000(benchmark::State& state)
{
    FinderTree tree;
    for (auto _ : state) {
        DestroyModsSystem();
        core::DropListingCache();
        CreateModsSystem(nullptr);
        GetModsSystem()->ScanMods();
    }
    // The last scan's index: every name resolving to its winner.
    HvFileData* fd = HvFileData::Get();
    fd->ResetAll();
    std::vector<HvString> names;
    for (const std::string& n : tree.names) names.emplace_back(n.c_str());
    for (const HvString& n : names) fd->FindFile(n);
    const std::string wrong = tree.FirstWrong([&](size_t i) { return std::string(fd->GetPath(names[i]).CStr()); });
    // The data folder and the two mods.
    if (GetModsSystem()->GetModCount() != 3)
        state.SkipWithError(("the scan found " + std::to_string(GetModsSystem()->GetModCount()) + " roots, not 3").c_str());
    else if (!wrong.empty()) state.SkipWithError(wrong.c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_HvModsSystem_ScanAndIndex10000)->Unit(benchmark::kMillisecond);

} // namespace
