#include "connection/ExtAlloc.h"
#include "connection/clMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Fills a block and checks it, so that blocks handed out twice or cut short show.
void Fill(void* p, uint32_t n, uint8_t v) { std::memset(p, v, n); }
bool Holds(const void* p, uint32_t n, uint8_t v)
{
    const auto* b = static_cast<const uint8_t*>(p);
    for (uint32_t i = 0; i < n; ++i)
        if (b[i] != v) return false;
    return true;
}

} // namespace

TEST(ExtAlloc, AFreedSmallBlockServesTheNextRequestOfItsSizeOnly)
{
    ExtAllocTrim();
    void* a = ExtAllocMalloc(100);
    ASSERT_NE(a, nullptr);
    Fill(a, 100, 1);
    ExtAllocFree(a);
    EXPECT_GT(ExtAlloc::ExtAllocKeptBytes(), 0u);
    void* other = ExtAllocMalloc(200); // another size class: a new block
    EXPECT_NE(other, a);
    void* again = ExtAllocMalloc(97); // the same 16-byte class
    EXPECT_EQ(again, a);
    EXPECT_EQ(ExtAlloc::ExtAllocKeptBytes(), 0u);
    Fill(again, 112, 2); // the whole class is usable
    Fill(other, 200, 3);
    EXPECT_TRUE(Holds(again, 112, 2));
    EXPECT_TRUE(Holds(other, 200, 3));
    ExtAllocFree(again);
    ExtAllocFree(other);
    ExtAllocFree(nullptr);
    ExtAllocTrim();
    EXPECT_EQ(ExtAlloc::ExtAllocKeptBytes(), 0u);
}

TEST(ExtAlloc, ZeroLargeAndManyBlocksStayDistinctAndIntact)
{
    ExtAllocTrim();
    struct Block {
        void* p;
        uint32_t n;
        uint8_t v;
    };
    std::vector<Block> blocks;
    const uint32_t sizes[] = {0, 1, 15, 16, 17, 511, 512, 513, 4096, 100000};
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 200; ++i) {
            const uint32_t n = sizes[(i + round) % std::size(sizes)];
            void* p = ExtAllocMalloc(n);
            ASSERT_NE(p, nullptr);
            const uint8_t v = uint8_t(i * 7 + round);
            Fill(p, n, v);
            blocks.push_back({p, n, v});
        }
        for (const Block& b : blocks) ASSERT_TRUE(Holds(b.p, b.n, b.v));
        // Free every other block: the next round reuses them amid live ones.
        std::vector<Block> live;
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (i % 2) ExtAllocFree(blocks[i].p);
            else live.push_back(blocks[i]);
        }
        blocks.swap(live);
    }
    for (const Block& b : blocks) {
        EXPECT_TRUE(Holds(b.p, b.n, b.v));
        ExtAllocFree(b.p);
    }
    ExtAllocTrim();
}

// A block carved inside another is told apart from every block the hooks
// hand out (small, zero-sized, large), and freeing it leaves its host and the
// kept blocks alone.
TEST(ExtAlloc, ACarvedBlockIsFreedWithItsHostOnly)
{
    ExtAllocTrim();
    for (uint32_t n : {0u, 1u, 100u, 512u, 513u, 70000u}) {
        void* p = ExtAllocMalloc(n);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_FALSE(ExtAllocIsCarved(p)) << n;
        ExtAllocFree(p);
    }
    ExtAllocTrim();
    auto* host = static_cast<char*>(ExtAllocMalloc(256));
    ASSERT_NE(host, nullptr);
    Fill(host, 256, 9);
    void* carved = ExtAllocCarve(host + 64);
    EXPECT_EQ(carved, host + 64 + 16);
    EXPECT_TRUE(ExtAllocIsCarved(carved));
    Fill(carved, 64, 5);
    ExtAllocFree(carved);
    EXPECT_EQ(ExtAlloc::ExtAllocKeptBytes(), 0u) << "a carved block is never kept";
    EXPECT_TRUE(Holds(carved, 64, 5));
    EXPECT_TRUE(Holds(host, 64, 9));
    ExtAllocFree(host);
    ExtAllocTrim();
}

TEST(ExtAlloc, ABurstKeepsNoMoreThanTheBoundAndTrimGivesItBack)
{
    ExtAllocTrim();
    std::vector<void*> burst;
    for (int i = 0; i < 60000; ++i) burst.push_back(ExtAllocMalloc(100)); // 7.5 MiB with headers
    for (void* p : burst) ExtAllocFree(p);
    EXPECT_GT(ExtAlloc::ExtAllocKeptBytes(), size_t(3) << 20);
    EXPECT_LE(ExtAlloc::ExtAllocKeptBytes(), size_t(4) << 20);
    ExtAllocTrim();
    EXPECT_EQ(ExtAlloc::ExtAllocKeptBytes(), 0u);
}

TEST(ExtAlloc, BlocksCrossThreadsAndAThreadsEndGivesItsKeptBlocksBack)
{
    // Made here, freed on another thread (kept there, then given back when it
    // ends: the leak checker sees any that stay), and the reverse.
    std::vector<void*> made;
    for (int i = 0; i < 1000; ++i) made.push_back(ExtAllocMalloc(uint32_t(i % 300)));
    std::vector<void*> fromThread;
    size_t keptThere = 0;
    std::thread([&] {
        for (void* p : made) ExtAllocFree(p);
        keptThere = ExtAlloc::ExtAllocKeptBytes();
        for (int i = 0; i < 100; ++i) {
            void* p = ExtAllocMalloc(64);
            Fill(p, 64, 9);
            fromThread.push_back(p);
        }
    }).join();
    EXPECT_GT(keptThere, 0u);
    for (void* p : fromThread) {
        EXPECT_TRUE(Holds(p, 64, 9));
        ExtAllocFree(p);
    }
    ExtAllocTrim();
}

#if defined(__SANITIZE_ADDRESS__)
TEST(ExtAllocDeathTest, AKeptBlockStaysPoisonedForTheSanitizer)
{
    // Keeping a block must not hide a use after free from the checker.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* p = static_cast<volatile uint8_t*>(ExtAllocMalloc(64));
            ExtAllocFree(const_cast<uint8_t*>(p));
            p[10] = 1;
        },
        "use-after-poison|use-after-free");
}
#endif

TEST(ExtAlloc, MessagesDecodedOnOneThreadAndDeletedOnAnotherAreKeptByTheDeleter)
{
    // A listener thread decodes, the owner deletes: the message, its payload
    // list's node and item and the item's bytes are kept by the deleting
    // thread, serve its next requests and stay intact until then.
    ExtAllocTrim();
    clDataList payload;
    payload.AddString("kept");
    payload.AddBinary("\x01\x02\x03", 3);
    uint32_t n = 0;
    uint8_t* wire = clTqMessage::EncodeFields(24, 0, 4, 2, &payload, n);
    ASSERT_NE(wire, nullptr);
    std::vector<clMessage*> decoded;
    size_t keptByDecoder = 1;
    std::thread([&] {
        ExtAllocTrim();
        std::vector<uint8_t> copy(wire, wire + n);
        for (int i = 0; i < 500; ++i) {
            std::vector<uint8_t> bytes = copy;
            decoded.push_back(clTqMessage::Decode(bytes.data(), n));
        }
        keptByDecoder = ExtAlloc::ExtAllocKeptBytes();
    }).join();
    ExtAllocFree(wire);
    EXPECT_EQ(keptByDecoder, 0u);
    for (clMessage* m : decoded) {
        ASSERT_NE(m, nullptr);
        char text[8] = {};
        uint8_t bytes[3] = {};
        const clDataList& list = *static_cast<clTqMessage*>(m)->m_payload;
        EXPECT_TRUE(list.GetString(text, 0));
        EXPECT_STREQ(text, "kept");
        EXPECT_TRUE(list.GetBinary(bytes, 3, 1));
        EXPECT_EQ(bytes[2], 3);
    }
    const size_t before = ExtAlloc::ExtAllocKeptBytes();
    for (clMessage* m : decoded) delete m;
    const size_t kept = ExtAlloc::ExtAllocKeptBytes();
    EXPECT_GT(kept, before + 500 * 3 * 16); // at least three blocks a message
    // The next messages of this thread take them: nothing new from the heap.
    std::vector<clMessage*> again;
    for (int i = 0; i < 500; ++i) again.push_back(new clTqMessage(24, 0, 4, 2, &payload));
    EXPECT_LT(ExtAlloc::ExtAllocKeptBytes(), kept);
    for (clMessage* m : again) {
        char text[8] = {};
        EXPECT_TRUE(static_cast<clTqMessage*>(m)->m_payload->GetString(text, 0));
        EXPECT_STREQ(text, "kept");
        delete m;
    }
    ExtAllocTrim();
    EXPECT_EQ(ExtAlloc::ExtAllocKeptBytes(), 0u);
}
