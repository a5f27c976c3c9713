// What loading a large record file costs in memory: the heap held at the peak
// of reading a 20 MB data file through the finder's mapped view into a
// document, against the file's size. This program counts every operator new
// with the chunk size glibc's allocator gives it, so the figure is the same
// under any allocator or sanitizer.
#include "foundation/HvFileData.h"
#include "foundation/HvModsSystem.h"
#include "foundation/HvXMLDocument.h"

#include "core/MemoryStream.h"

#include "../GameFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<int64_t> gLive{0}, gPeak{0}, gAllocations{0};

// glibc's chunk for a request: the request and one size word, rounded up to
// 16 bytes, at least 32.
int64_t ChunkOf(std::size_t n)
{
    const std::size_t c = (n + 8 + 15) & ~std::size_t(15);
    return int64_t(c < 32 ? 32 : c);
}

void* Counted(std::size_t n)
{
    // The request's size goes in front, for the unsized delete.
    void* raw = std::malloc(n + 16);
    if (!raw) return nullptr;
    *static_cast<std::size_t*>(raw) = n;
    gAllocations.fetch_add(1);
    const int64_t live = gLive.fetch_add(ChunkOf(n)) + ChunkOf(n);
    for (int64_t peak = gPeak.load(); live > peak && !gPeak.compare_exchange_weak(peak, live);) {
    }
    return static_cast<char*>(raw) + 16;
}

void Uncounted(void* p)
{
    if (!p) return;
    // Through an integer: the compiler cannot see the block in front of p.
    void* raw = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) - 16);
    gLive.fetch_sub(ChunkOf(*static_cast<std::size_t*>(raw)));
    std::free(raw);
}

} // namespace

void* operator new(std::size_t n)
{
    if (void* p = Counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }

namespace {

// Record files of about 20 MB in two of the game's shapes: equipment entries
// with attributes (one element per 48 bytes), and the plain property lists of
// the data manager's kinds (one element per 25 bytes).
std::string Equipment(size_t bytes)
{
    std::string s = "<GunFile version = \"1.06\">\r\n";
    for (int i = 0; s.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        s += "\t<Gun name = \"gun_" + n + "\" id = \"" + n + "\" class = 'rifle'>\r\n";
        s += "\t\t<DisplayName>Rifle model " + n + " &amp; scope</DisplayName>\r\n";
        s += "\t\t<Model>data\\models\\guns\\gun_" + n + ".hvm</Model>\r\n";
        s += "\t\t<Offset>0.25;-1.50;" + n + ".00;</Offset>\r\n";
        s += "\t\t<Automatic>TRUE</Automatic>\r\n";
        s += "\t\t<RateOfFire>750</RateOfFire>\r\n";
        s += "\t\t<Muzzle velocity = \"880.0\" spread = \"0.02\" effect = \"MuzzleFlashRifle\"/>\r\n";
        s += "\t\t<Sounds fire = \"rifle_fire.wav\" reload = \"rifle_reload.wav\" empty = \"click.wav\"/>\r\n";
        s += "\t</Gun>\r\n";
    }
    return s + "</GunFile>\r\n";
}

std::string Properties(size_t bytes)
{
    std::string s = "<ProjectileFile>";
    for (int i = 0; s.size() < bytes; ++i)
        s += "<Speed>" + std::to_string(i) + "</Speed><Mass>0.25</Mass><Drag>1</Drag><Id>" + std::to_string(i) + "</Id>";
    return s + "</ProjectileFile>";
}

// Every string of a tree, in document order.
void Strings(HvXMLTag* t, std::vector<HvString*>& out)
{
    for (; t; t = t->nextSibling) {
        out.push_back(&t->name);
        for (HvXMLTag::Attribute& a : t->attributes) out.push_back(&a.key), out.push_back(&a.value);
        if (!t->text.IsNull()) out.push_back(&t->text);
        Strings(t->firstChild, out);
    }
}

// First in this program, so the tag pool is fresh: no tag brings a buffer of
// its own from earlier use.
TEST(XMLStrings, AParseKeepsItsStringsTogetherInFewAllocations)
{
    std::string xml = "<root a = \"1\" bb = 'two'>";
    for (int i = 0; i < 200; ++i) xml += "<k x = \"y" + std::to_string(i) + "\">kid " + std::to_string(i) + "</k>";
    xml += "</root>";
    core::MemoryInputStream in(xml.data(), xml.size());
    const int64_t before = gAllocations.load();
    HvXMLDocument doc;
    ASSERT_TRUE(doc.Parse(in));
    // The parser, the tag list, the tags' attribute storage (one per tag with
    // attributes) and the parser's copy of the input; no allocation per string.
    EXPECT_LE(gAllocations.load() - before, 201 + 10);
    std::vector<HvString*> all;
    Strings(doc.GetParsedRoot(), all);
    ASSERT_EQ(all.size(), 5u + 200 * 4);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(all[i]->IsBorrowed()) << i;
        // Strings read one after another lie one after another, in one piece
        // of storage no larger than the input.
        if (i > 0) {
            EXPECT_GE(all[i]->GetBuffer(), all[i - 1]->GetBuffer() + all[i - 1]->Capacity()) << i;
        }
    }
    EXPECT_LE(all.back()->GetBuffer() + all.back()->Capacity() - all.front()->GetBuffer(), std::ptrdiff_t(xml.size()));
}

struct Shape {
    const char* name;
    std::string (*make)(size_t);
    // The most the load may hold, in multiples of the file, for the first load
    // in a process (the tag pool grows to the tree; later loads reuse it).
    // Tags dominate: 104 bytes each in the pool, against the few bytes of text
    // each stands for; the strings add little more than their characters.
    double bound;
};

class XMLMemory : public ::testing::TestWithParam<Shape> {};

TEST_P(XMLMemory, LoadingARecordFileHoldsABoundedMultipleOfIt)
{
    const Shape& shape = GetParam();
    GameFolder game("xmlmem");
    const std::string text = shape.make(20u << 20);
    game.Write("data/equip/big.gun", text);
    CreateModsSystem(nullptr);
    GetModsSystem()->ScanMods();
    {
        HvFileData* fd = HvFileData::Get();
        const int32_t index = fd->Open("big.gun");
        const int64_t before = gLive.load();
        gPeak.store(before);
        {
            HvXMLDocument doc;
            std::istream* in = fd->OpenReadText(index);
            ASSERT_NE(in, nullptr);
            ASSERT_TRUE(doc.Parse(*in)) << doc.GetError();
            fd->CloseStreams(index);
            ASSERT_NE(doc.GetParsedRoot(), nullptr);
            EXPECT_GT(doc.GetParsedRoot()->GetChildCount(), 40000);
        }
        const double factor = double(gPeak.load() - before) / double(text.size());
        std::printf("%s: %.1f MB file, peak heap while loading %.1f MB = %.2f x the file\n", shape.name,
                    text.size() / 1e6, (gPeak.load() - before) / 1e6, factor);
        EXPECT_LE(factor, shape.bound);
    }
    DestroyModsSystem();
}

INSTANTIATE_TEST_SUITE_P(Shapes, XMLMemory,
                         ::testing::Values(Shape{"Equipment", Equipment, 4.5}, Shape{"Properties", Properties, 8.5}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
