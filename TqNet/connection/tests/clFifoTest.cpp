#include "connection/clFifo.h"

#include "testsupport/TempFolder.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <chrono>
#include <numeric>
#include <vector>

namespace {
std::vector<uint8_t> Sequence(size_t n, uint8_t start = 0)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}
} // namespace

TEST(clFifo, PushFillsBlocksOfTheirSize)
{
    clFifo fifo;
    EXPECT_TRUE(fifo.Push("x", 0));
    EXPECT_TRUE(fifo.empty());
    auto bytes = Sequence(2500);
    fifo.Push(bytes.data(), 2500);
    EXPECT_EQ(fifo.size(), 3u);
    EXPECT_EQ(fifo.m_byteCount, 2500);
    fifo.Push(bytes.data(), 10); // into the third block: 462 bytes
    EXPECT_EQ(fifo.size(), 3u);

    clFifo exact;
    exact.Push(bytes.data(), 1024);
    EXPECT_EQ(exact.size(), 1u);
    exact.Push(bytes.data(), 1);
    EXPECT_EQ(exact.size(), 2u);
}

TEST(clFifo, BytesComeOutInOrderAcrossBlocks)
{
    clFifo fifo;
    auto in = Sequence(1500, 7);
    fifo.Push(in.data(), 1500);
    std::vector<uint8_t> a(1000), b(500);
    ASSERT_TRUE(fifo.Pop(1000, a.data()));
    EXPECT_EQ(fifo.m_byteCount, 500);
    ASSERT_TRUE(fifo.Pop(500, b.data()));
    a.insert(a.end(), b.begin(), b.end());
    EXPECT_EQ(a, in);
    EXPECT_TRUE(fifo.empty()); // the partly filled back block is freed too
    EXPECT_EQ(fifo.m_byteCount, 0);

    // Many small pushes and pops that straddle block ends.
    std::vector<uint8_t> all, out;
    for (int i = 0; i < 300; ++i) {
        auto chunk = Sequence(size_t(i % 37 + 1), uint8_t(i));
        fifo.Push(chunk.data(), uint32_t(chunk.size()));
        all.insert(all.end(), chunk.begin(), chunk.end());
        if (i % 3 == 0) {
            std::vector<uint8_t> got(size_t(fifo.m_byteCount / 2));
            ASSERT_TRUE(fifo.Pop(int32_t(got.size()), got.data()));
            out.insert(out.end(), got.begin(), got.end());
        }
    }
    std::vector<uint8_t> rest(size_t(fifo.m_byteCount));
    ASSERT_TRUE(fifo.Pop(int32_t(rest.size()), rest.data()));
    out.insert(out.end(), rest.begin(), rest.end());
    EXPECT_EQ(out, all);
}

TEST(clFifo, PopAndPeekBeyondTheCount)
{
    clFifo fifo;
    fifo.Push("abcd", 4);
    char buf[8] = {};
    EXPECT_FALSE(fifo.Pop(5, buf));
    EXPECT_EQ(fifo.m_byteCount, 4);
    EXPECT_EQ(buf[0], 0);
    EXPECT_FALSE(fifo.Pop(-1, buf));

    clFifo three;
    three.Push("xyz", 3);
    char peek[6] = {};
    EXPECT_FALSE(three.Peek(6, peek));
    EXPECT_STREQ(peek, "xyz");
    EXPECT_EQ(three.m_byteCount, 3);
    EXPECT_TRUE(three.Peek(0, peek));
    EXPECT_TRUE(three.Clear());
    EXPECT_TRUE(three.empty());
    EXPECT_EQ(three.m_byteCount, 0);
}

TEST(clFifo, PeekAcrossABlockBoundary)
{
    clFifo fifo;
    auto in = Sequence(1030);
    fifo.Push(in.data(), 1030);
    std::vector<uint8_t> skip(1020);
    fifo.Pop(1020, skip.data());
    uint8_t header[7];
    ASSERT_TRUE(fifo.Peek(7, header));
    EXPECT_EQ(header[0], in[1020]);
    EXPECT_EQ(header[6], in[1026]);
}

TEST(clFifo, FrontBytesInPlaceAndDropAcrossBlocks)
{
    // The front block's bytes are given in place (no more than lie in it),
    // and Drop takes bytes as Pop does, across blocks, without a destination.
    clFifo fifo;
    uint32_t n = 7;
    EXPECT_EQ(fifo.FrontBytes(n), nullptr);
    EXPECT_EQ(n, 0u);
    const auto in = Sequence(2500);
    fifo.Push(in.data(), 2500);
    ASSERT_TRUE(fifo.Drop(1000));
    uint8_t* front = fifo.FrontBytes(n);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(n, 24u); // what is left of the first block
    EXPECT_EQ(front[0], in[1000]);
    front[0] ^= 0xFF; // in place: a reader may change what it takes
    uint8_t b = 0;
    ASSERT_TRUE(fifo.Peek(1, &b));
    EXPECT_EQ(b, uint8_t(in[1000] ^ 0xFF));
    ASSERT_TRUE(fifo.Drop(1030)); // the rest of the first block and most of the second
    EXPECT_EQ(fifo.m_byteCount, 470);
    front = fifo.FrontBytes(n);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(n, 18u); // the second block's last bytes; the third holds the rest
    EXPECT_EQ(front[0], in[2030]);
    EXPECT_FALSE(fifo.Drop(471));
    EXPECT_FALSE(fifo.Drop(-1));
    EXPECT_EQ(fifo.m_byteCount, 470);
    ASSERT_TRUE(fifo.Drop(470));
    EXPECT_EQ(fifo.m_byteCount, 0);
    EXPECT_EQ(fifo.FrontBytes(n), nullptr);
}

TEST(clFifo, FileFormIsTheQueuedBytes)
{
    testsupport::TempFolder folder;
    const std::string path = folder.path + "/fifo.bin";
    clFifo fifo;
    auto in = Sequence(2100, 3);
    fifo.Push(in.data(), 2100);
    std::vector<uint8_t> front(100);
    fifo.Pop(100, front.data());
    ASSERT_TRUE(fifo.SaveToFile(path.c_str()));
    EXPECT_EQ(fifo.m_byteCount, 2000);

    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, std::vector<uint8_t>(in.begin() + 100, in.end()));

    clFifo loaded;
    loaded.Push("ab", 2);
    ASSERT_TRUE(loaded.LoadFromFile(path.c_str()));
    ASSERT_EQ(loaded.m_byteCount, 2002);
    std::vector<uint8_t> back(2002);
    loaded.Pop(2002, back.data());
    EXPECT_EQ(back[0], 'a');
    EXPECT_EQ(std::vector<uint8_t>(back.begin() + 2, back.end()), onDisk);

    clFifo empty;
    ASSERT_TRUE(empty.SaveToFile(path.c_str()));
    ASSERT_TRUE(loaded.LoadFromFile(path.c_str()));
    EXPECT_EQ(loaded.m_byteCount, 0);
    EXPECT_FALSE(loaded.LoadFromFile((folder.path + "/missing").c_str()));
    EXPECT_FALSE(fifo.SaveToFile((folder.path + "/no/such/dir/f").c_str()));
}

TEST(clFifo, RefillingWithSpareBlocksKeepsOrderAndGivesThemBackOnClear)
{
    const int64_t heldBefore = clFifo::HeldBytes();
    {
        clFifo fifo;
        uint8_t counter = 0;
        uint8_t expected = 0;
        std::vector<uint8_t> in, out;
        // Sizes that leave blocks part-read and part-written between rounds.
        for (int round = 0; round < 200; ++round) {
            const size_t n = size_t(1 + (round * 977) % 9000);
            in.resize(n);
            for (auto& b : in) b = counter++;
            fifo.Push(in.data(), uint32_t(n));
            const int32_t take = round % 3 == 2 ? fifo.m_byteCount : fifo.m_byteCount / 2;
            out.resize(size_t(take));
            ASSERT_TRUE(fifo.Pop(take, out.data()));
            for (uint8_t b : out) {
                ASSERT_EQ(b, expected++) << "round " << round;
            }
            if (fifo.m_byteCount == 0) {
                EXPECT_TRUE(fifo.empty()); // an emptied block leaves the chain
            }
        }
        // A push after a full drain starts a new block that holds 1024 bytes.
        const int32_t rest = fifo.m_byteCount;
        out.resize(size_t(rest));
        ASSERT_TRUE(fifo.Pop(rest, out.data()));
        EXPECT_TRUE(fifo.empty());
        in.assign(1025, 7);
        fifo.Push(in.data(), 1025);
        EXPECT_EQ(fifo.size(), 2u);
        EXPECT_TRUE(fifo.Clear());
        EXPECT_EQ(clFifo::HeldBytes(), heldBefore);
        fifo.Push(in.data(), 100);
    }
    EXPECT_EQ(clFifo::HeldBytes(), heldBefore);
}

TEST(clFifo, EmptiedBlocksServeOtherQueuesOfTheThreadUpToThePoolBound)
{
    // Blocks a drained queue gave up fill the next queue's pushes: the pool
    // shrinks by what the second queue takes and grows back when it drains.
    const int64_t heldBefore = clFifo::HeldBytes();
    const std::vector<uint8_t> in = Sequence(20 * 1024);
    std::vector<uint8_t> out(in.size());
    {
        clFifo first;
        first.Push(in.data(), uint32_t(in.size()));
        ASSERT_TRUE(first.Pop(int32_t(in.size()), out.data()));
        EXPECT_EQ(out, in);
    }
    const int pooled = clFifo::PooledBlocks();
    EXPECT_GE(pooled, 20);
    EXPECT_EQ(clFifo::HeldBytes(), heldBefore);
    {
        clFifo second;
        second.Push(in.data(), 10 * 1024);
        EXPECT_EQ(clFifo::PooledBlocks(), pooled - 10);
        EXPECT_EQ(clFifo::HeldBytes(), heldBefore + 10 * 1024);
        std::vector<uint8_t> half(10 * 1024);
        ASSERT_TRUE(second.Pop(int32_t(half.size()), half.data()));
        EXPECT_TRUE(std::equal(half.begin(), half.end(), in.begin()));
        EXPECT_EQ(clFifo::PooledBlocks(), pooled);
    }
    // More than the pool holds: the rest goes back to the heap.
    {
        std::vector<uint8_t> big(size_t(clFifo::PoolBlocks + 50) * 1024, 5);
        clFifo large;
        large.Push(big.data(), uint32_t(big.size()));
        large.Pop(int32_t(big.size()), big.data());
    }
    EXPECT_LE(clFifo::PooledBlocks(), clFifo::PoolBlocks);
    EXPECT_EQ(clFifo::HeldBytes(), heldBefore);
    // Past the release threshold a drained queue empties the pool.
    {
        std::vector<uint8_t> big(size_t(clFifo::ReleaseThreshold) + 1, 6);
        clFifo large;
        const int64_t releases = clFifo::Releases();
        large.Push(big.data(), uint32_t(big.size()));
        large.Pop(int32_t(big.size()), big.data());
        EXPECT_GT(clFifo::Releases(), releases);
        EXPECT_EQ(clFifo::PooledBlocks(), 0);
    }
    EXPECT_EQ(clFifo::HeldBytes(), heldBefore);
}

// A live queue that keeps filling past the release threshold and draining
// must not give the thread's memory back on every drain (its next pushes
// would find nothing kept); clearing one still gives it back at once.
TEST(clFifo, DrainsOfALiveQueueGiveMemoryBackAtMostOnceAnInterval)
{
    std::vector<uint8_t> chunk(size_t(clFifo::ReleaseThreshold) + 1000), out(chunk.size());
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = uint8_t(i * 31);
    clFifo fifo;
    const int64_t before = clFifo::Releases();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(fifo.Push(chunk.data(), uint32_t(chunk.size())));
        ASSERT_TRUE(fifo.Pop(int32_t(chunk.size()), out.data()));
        ASSERT_EQ(out, chunk);
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    const int64_t intervals = 1 + spent / std::chrono::milliseconds(clFifo::ReleaseIntervalMs);
    EXPECT_LE(clFifo::Releases() - before, intervals);
    ASSERT_TRUE(fifo.Push(chunk.data(), uint32_t(chunk.size())));
    const int64_t beforeClear = clFifo::Releases();
    fifo.Clear();
    EXPECT_EQ(clFifo::Releases(), beforeClear + 1);
}
