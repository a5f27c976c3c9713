#include "connection/clScramble.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The payload scrambling as the protocol describes it, with the n x n square.
Bytes ReferenceScramble(const Bytes& in)
{
    const size_t L = in.size();
    if (L == 0) return in;
    size_t n = 0;
    while (n * n < L) ++n;
    std::vector<int> cell(n * n, -1);
    size_t i = 0;
    for (size_t d = 0; i < L; ++d) {
        size_t r = d < n ? d : n - 1;
        for (;; --r) {
            const size_t c = d - r;
            if (c >= n || i >= L) break;
            cell[r * n + c] = (in[i] ^ uint8_t(i + TqSCRAMBLEKEY));
            ++i;
            if (r == 0) break;
        }
    }
    Bytes out;
    for (int v : cell)
        if (v >= 0) out.push_back(uint8_t(v));
    return out;
}

Bytes Random(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& x : b) x = uint8_t(gen());
    return b;
}

// The out-of-place forms against the square walk, on random bytes.
bool BothWaysMatchTheSquareWalk(size_t len)
{
    const Bytes in = Random(len, unsigned(len));
    const Bytes expected = ReferenceScramble(in);
    Bytes s(len), u(len);
    ScramblePayloadTo(in.data(), s.data(), uint32_t(len));
    UnscramblePayloadTo(expected.data(), u.data(), uint32_t(len));
    return s == expected && u == in;
}

} // namespace

TEST(clScramble, FiveBytesFollowTheDiagonalWalk)
{
    // 3 x 3 square; walk (0,0) (1,0) (0,1) (2,0) (1,1); rows give x0 x2 x1 x4 x3,
    // where xi = 0 XOR (i + key).
    Bytes b(5, 0);
    ScramblePayload(b.data(), 5);
    const uint8_t k = TqSCRAMBLEKEY;
    EXPECT_EQ(b, (Bytes{uint8_t(k), uint8_t(k + 2), uint8_t(k + 1), uint8_t(k + 4), uint8_t(k + 3)}));
    UnscramblePayload(b.data(), 5);
    EXPECT_EQ(b, Bytes(5, 0));
}

TEST(clScramble, MatchesTheSquareWalkForEveryLengthAndRoundTrips)
{
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (size_t n : {1023u, 1024u, 1025u, 4095u, 65536u, 99999u}) lengths.push_back(n);
    for (size_t n : lengths) {
        const Bytes in = Random(n, unsigned(n));
        Bytes b = in;
        ScramblePayload(b.data(), uint32_t(n));
        ASSERT_EQ(b, ReferenceScramble(in)) << n;
        UnscramblePayload(b.data(), uint32_t(n));
        ASSERT_EQ(b, in) << n;
    }
}

// Lengths around every square and between squares, from squares too small for
// block moves up to a side of 160: the block and cell paths must meet exactly
// at the band, column and last-diagonal edges.
TEST(clScramble, MatchesTheSquareWalkAroundEverySquare)
{
    std::mt19937 gen(11);
    for (size_t n = 16; n <= 160; ++n) {
        const size_t lo = (n - 1) * (n - 1) + 1, hi = n * n;
        std::vector<size_t> lengths{lo, lo + 1, lo + n / 2, lo + n, (lo + hi) / 2, hi - n, hi - 1, hi};
        lengths.push_back(lo + gen() % (hi - lo + 1));
        for (size_t len : lengths) ASSERT_TRUE(BothWaysMatchTheSquareWalk(len)) << len;
    }
}

TEST(clScramble, MatchesTheSquareWalkOnLargeSides)
{
    // 1024 x 1024 exactly (rows a power of two apart), one past it, and the
    // largest payload.
    for (size_t len : {size_t(1) << 20, (size_t(1) << 20) + 1, size_t(3000000 - 6)})
        EXPECT_TRUE(BothWaysMatchTheSquareWalk(len)) << len;
}

TEST(clScramble, OutOfPlaceFormsAgreeWithInPlace)
{
    const Bytes in = Random(3000, 5);
    Bytes a = in, s(in.size()), u(in.size());
    ScramblePayload(a.data(), uint32_t(a.size()));
    ScramblePayloadTo(in.data(), s.data(), uint32_t(in.size()));
    EXPECT_EQ(a, s);
    UnscramblePayloadTo(s.data(), u.data(), uint32_t(s.size()));
    EXPECT_EQ(u, in);
}

TEST(clScramble, LargestPayloadRoundTrips)
{
    const size_t n = 3000000 - 6;
    const Bytes in = Random(n, 77);
    Bytes b = in;
    ScramblePayload(b.data(), uint32_t(n));
    EXPECT_NE(b, in);
    UnscramblePayload(b.data(), uint32_t(n));
    EXPECT_EQ(b, in);
}

// Short payloads go through per-thread tables kept for a few lengths: lengths
// taken in turn, more of them than are kept, both ways and on two threads at
// once, must each still follow the square walk (a table served for the wrong
// length, or shared between threads, shows here).
TEST(clScramble, ShortLengthsInTurnKeepTheirOwnWalk)
{
    auto run = [](std::vector<size_t> lengths, bool& ok) {
        ok = true;
        for (int round = 0; round < 40 && ok; ++round) {
            for (size_t k = 0; k < lengths.size() && ok; ++k) {
                const size_t len = lengths[(k * 7 + size_t(round)) % lengths.size()];
                ok = BothWaysMatchTheSquareWalk(len);
            }
        }
    };
    bool first = false, second = false;
    std::thread other(run, std::vector<size_t>{94, 95, 3, 1024, 17, 256, 1025, 600}, std::ref(second));
    run({94, 100, 2, 1023, 255, 257, 5000, 1, 94}, first);
    other.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

// Scrambling a payload from pieces gives what scrambling it whole gives, for
// every short length, the table's last and the joined way past it, however
// the payload is cut (empty pieces included).
TEST(clScramble, RunsScrambleAsTheJoinedPayload)
{
    for (uint32_t length : {0u, 1u, 2u, 5u, 94u, 100u, 255u, 1023u, 1024u, 1025u, 5000u}) {
        std::vector<uint8_t> in(length);
        for (uint32_t i = 0; i < length; ++i) in[i] = uint8_t(i * 37 + length);
        std::vector<uint8_t> whole(length + 1, 0xEE), pieces(length + 1, 0xEE);
        ScramblePayloadTo(in.data(), whole.data(), length);
        std::vector<clByteRun> runs;
        for (uint32_t at = 0, step = 1; at < length; at += step, step = step * 3 % 17 + 1) {
            runs.push_back(clByteRun{in.data() + at, std::min(step, length - at)});
            if (step == 4) runs.push_back(clByteRun{in.data(), 0});
        }
        ScrambleRunsTo(runs.data(), uint32_t(runs.size()), pieces.data(), length);
        EXPECT_EQ(pieces, whole) << length;
        EXPECT_EQ(pieces.back(), 0xEE) << length;
    }
}
