#include "connection/clScramble.h"

#include "connection/ExtAlloc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

uint32_t SideOf(uint32_t length)
{
    uint32_t n = static_cast<uint32_t>(std::sqrt(static_cast<double>(length)));
    while (uint64_t(n) * n < length) ++n;
    while (n > 0 && uint64_t(n - 1) * (n - 1) >= length) --n;
    return n;
}

// The walk over the square visits the anti-diagonals d = 0, 1, ... and on each
// the rows from the highest valid one down. Filled cells are the first L of the
// walk. For every row, rowBase[r] + d is the position in the row-major packed
// form of the cell (r, d - r): rowStart[r] - r, with rowStart the number of
// filled cells in the rows above r. walkStart[d] is the walk index of the first
// cell of diagonal d.
struct Layout {
    uint32_t length = 0; // the payload length the layout was built for (0: none)
    uint32_t n = 0;
    uint32_t fullDiagonals = 0; // diagonals 0 .. fullDiagonals - 1 are completely filled
    std::vector<int64_t> rowBase;
    std::vector<uint64_t> walkStart;
};

Layout& ThreadLayout()
{
    thread_local Layout layout;
    return layout;
}

void BuildLayout(uint32_t length, Layout& layout)
{
    // A stream of equal-sized messages reuses the layout of the last one.
    if (layout.length == length) return;
    layout.length = 0;
    const uint32_t n = SideOf(length);
    layout.n = n;
    layout.rowBase.assign(n, 0);
    layout.walkStart.assign(2 * size_t(n), 0);
    uint64_t before = 0;
    for (uint32_t d = 0; d + 1 < 2 * n; ++d) {
        layout.walkStart[d] = before;
        before += d < n ? d + 1 : 2ull * n - 1 - d;
    }
    layout.walkStart[2 * size_t(n) - 1] = before;
    // The diagonal D holding walk index L - 1 and how many of its cells are filled.
    uint32_t D = 0;
    while (layout.walkStart[D + 1] < length) ++D;
    layout.fullDiagonals = D;
    const uint32_t filledOnD = uint32_t(length - layout.walkStart[D]);
    const uint32_t rTop = D < n ? D : n - 1; // first row walked on D
    const uint32_t rLow = rTop + 1 - filledOnD;
    int64_t start = 0;
    for (uint32_t r = 0; r < n; ++r) {
        layout.rowBase[r] = start - int64_t(r);
        // Cells (r, c) with r + c < D, c < n, plus (r, D - r) when filled.
        int64_t count = int64_t(D) - int64_t(r);
        if (count < 0) count = 0;
        if (count > int64_t(n)) count = n;
        if (r >= rLow && r <= rTop) ++count;
        start += count;
    }
    layout.length = length;
}

// Calls cell(walkIndex, packedIndex) for every filled cell, except where a
// whole kTile x kTile block of rows r0 .. r0 + kTile - 1 and diagonals d0 ..
// d0 + kTile - 1 is filled: there it calls tile(r0, d0) instead. In such a
// block, row r holds kTile consecutive packed bytes from rowBase[r] + d0, and
// diagonal d holds kTile consecutive walk positions from WalkOf(d, r0 + kTile
// - 1), so the block is a byte transpose between the two. Rows are taken in
// bands of kTile so that reads and writes both stay within a few hundred
// cache lines.
constexpr uint32_t kTile = 16;

inline uint64_t WalkOf(const Layout& layout, uint32_t d, uint32_t r)
{
    const uint32_t rTop = d < layout.n ? d : layout.n - 1;
    return layout.walkStart[d] + (rTop - r);
}

template <class Cell, class Tile>
void Walk(uint32_t length, const Layout& layout, Cell cell, Tile tile)
{
    const uint32_t n = layout.n;
    const int64_t* base = layout.rowBase.data();
    for (uint32_t r0 = 0; r0 < n; r0 += kTile) {
        const uint32_t r1 = std::min(n, r0 + kTile) - 1; // last row of the band
        // Blocks start on the first diagonal whose band cells all have
        // columns >= 0 and must end within the last column and below the
        // partly filled diagonal.
        const uint32_t tileFirst = r0 + kTile - 1;
        const uint32_t tileEnd = std::min(r0 + n, layout.fullDiagonals);
        const uint32_t tiles = r1 == tileFirst && tileEnd > tileFirst ? (tileEnd - tileFirst) / kTile : 0;
        for (uint32_t d = r0; d <= r1 + n - 1; ++d) {
            if (tiles > 0 && d == tileFirst) {
                for (uint32_t t = 0; t < tiles; ++t) tile(r0, d + t * kTile);
                d += tiles * kTile - 1;
                continue;
            }
            const uint32_t rTop = d < n ? d : n - 1;
            const uint32_t rLow = d < n ? 0 : d - n + 1;
            const uint32_t hi = std::min(rTop, r1);
            const uint32_t lo = std::max(rLow, r0);
            if (lo > hi) continue;
            const uint64_t first = layout.walkStart[d] + (rTop - hi);
            if (first >= length) break; // later diagonals are empty too
            uint32_t count = hi - lo + 1;
            if (first + count > length) count = uint32_t(length - first);
            uint32_t i = uint32_t(first);
            const int64_t* row = base + hi;
            for (uint32_t k = 0; k < count; ++k, ++i, --row) cell(i, size_t(*row + d));
        }
    }
}

#if defined(__SSE2__)
// In-register transpose of 16 rows of 16 bytes: each round moves the bits of
// the (row, column) index one place round, four rounds swap row and column.
inline void Transpose16(__m128i v[16])
{
    for (int round = 0; round < 4; ++round) {
        __m128i t[16];
        for (int i = 0; i < 8; ++i) {
            t[2 * i] = _mm_unpacklo_epi8(v[i], v[i + 8]);
            t[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + 8]);
        }
        for (int i = 0; i < 16; ++i) v[i] = t[i];
    }
}

// The position XOR of 16 bytes starting at walk position w.
inline __m128i KeyAt(uint64_t w)
{
    const __m128i ramp = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_add_epi8(_mm_set1_epi8(char(uint8_t(w + TqSCRAMBLEKEY))), ramp);
}

static_assert(kTile == 16);

// Vector k of a block is row r0 + 15 - k, so that after the transpose vector j
// is diagonal d0 + j in walk order (rows descending).
void ScrambleTile(const uint8_t* in, uint8_t* out, const Layout& layout, uint32_t r0, uint32_t d0)
{
    __m128i v[16];
    for (uint32_t j = 0; j < 16; ++j) {
        const uint64_t w = WalkOf(layout, d0 + j, r0 + 15);
        v[j] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + w)), KeyAt(w));
    }
    Transpose16(v);
    const int64_t* base = layout.rowBase.data();
    for (uint32_t k = 0; k < 16; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + base[r0 + 15 - k] + d0), v[k]);
}

void UnscrambleTile(const uint8_t* in, uint8_t* out, const Layout& layout, uint32_t r0, uint32_t d0)
{
    __m128i v[16];
    const int64_t* base = layout.rowBase.data();
    for (uint32_t k = 0; k < 16; ++k)
        v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + base[r0 + 15 - k] + d0));
    Transpose16(v);
    for (uint32_t j = 0; j < 16; ++j) {
        const uint64_t w = WalkOf(layout, d0 + j, r0 + 15);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + w), _mm_xor_si128(v[j], KeyAt(w)));
    }
}
#else
// Without byte vectors a block is walked cell by cell.
template <class Cell>
void CellsOfTile(const Layout& layout, uint32_t r0, uint32_t d0, Cell cell)
{
    for (uint32_t j = 0; j < kTile; ++j) {
        const uint32_t d = d0 + j;
        const uint64_t w = WalkOf(layout, d, r0 + kTile - 1);
        for (uint32_t k = 0; k < kTile; ++k)
            cell(uint32_t(w + k), size_t(layout.rowBase[r0 + kTile - 1 - k] + d));
    }
}

void ScrambleTile(const uint8_t* in, uint8_t* out, const Layout& layout, uint32_t r0, uint32_t d0)
{
    CellsOfTile(layout, r0, d0, [&](uint32_t i, size_t packed) { out[packed] = in[i] ^ uint8_t(i + TqSCRAMBLEKEY); });
}

void UnscrambleTile(const uint8_t* in, uint8_t* out, const Layout& layout, uint32_t r0, uint32_t d0)
{
    CellsOfTile(layout, r0, d0, [&](uint32_t i, size_t packed) { out[i] = in[packed] ^ uint8_t(i + TqSCRAMBLEKEY); });
}
#endif

// Short payloads (most service messages are a few dozen bytes) go through a
// table of where each walk position lands in the row-major form: a load, an
// XOR and a store a byte, where the walk above spends a dozen operations a
// cell on finding it. A thread keeps the tables of the last kTables lengths it
// met, so that a stream of equal-sized messages, both ways, builds them once.
// Decided here: up to 1024 bytes (4 KiB of tables a length; beyond that the
// 16 x 16 block moves are as fast) and 4 lengths a thread.
constexpr uint32_t kTableLength = 1024;
constexpr int kTables = 4;

struct WalkTable {
    uint32_t length = 0; // 0: not built
    uint64_t lastUse = 0;
    // Both directions, so that each form reads scattered and writes in order
    // (a scattered store costs more than a scattered load).
    uint16_t packed[kTableLength]; // where walk position i lies row by row
    uint16_t walk[kTableLength];   // the walk position of row-major position j
};

struct WalkTables {
    WalkTable tables[kTables];
    uint64_t clock = 0;
};

const WalkTable& TableFor(uint32_t length)
{
    // Made at a thread's first short payload: threads that never scramble keep no 16 KiB.
    thread_local std::unique_ptr<WalkTables> t_owned;
    if (!t_owned) t_owned = std::make_unique<WalkTables>();
    WalkTables& t_tables = *t_owned;
    WalkTable* victim = &t_tables.tables[0];
    for (WalkTable& t : t_tables.tables) {
        if (t.length == length) {
            t.lastUse = ++t_tables.clock;
            return t;
        }
        if (t.lastUse < victim->lastUse) victim = &t;
    }
    Layout& layout = ThreadLayout();
    BuildLayout(length, layout);
    const uint32_t n = layout.n;
    uint32_t i = 0;
    for (uint32_t d = 0; i < length; ++d) {
        const uint32_t rTop = d < n ? d : n - 1;
        const uint32_t rLow = d < n ? 0 : d - n + 1;
        for (uint32_t r = rTop + 1; r-- > rLow && i < length;)
            victim->packed[i++] = uint16_t(layout.rowBase[r] + d);
    }
    for (i = 0; i < length; ++i) victim->walk[victim->packed[i]] = uint16_t(i);
    victim->length = length;
    victim->lastUse = ++t_tables.clock;
    return *victim;
}

} // namespace

void ScramblePayloadTo(const uint8_t* in, uint8_t* out, uint32_t length)
{
    if (length == 0) return;
    if (length <= kTableLength) {
        const uint16_t* walk = TableFor(length).walk;
        for (uint32_t j = 0; j < length; ++j) out[j] = in[walk[j]] ^ uint8_t(walk[j] + TqSCRAMBLEKEY);
        return;
    }
    Layout& layout = ThreadLayout();
    BuildLayout(length, layout);
    Walk(
        length, layout, [&](uint32_t i, size_t packed) { out[packed] = in[i] ^ uint8_t(i + TqSCRAMBLEKEY); },
        [&](uint32_t r0, uint32_t d0) { ScrambleTile(in, out, layout, r0, d0); });
}

void UnscramblePayloadTo(const uint8_t* in, uint8_t* out, uint32_t length)
{
    if (length == 0) return;
    if (length <= kTableLength) {
        const uint16_t* packed = TableFor(length).packed;
        for (uint32_t i = 0; i < length; ++i) out[i] = in[packed[i]] ^ uint8_t(i + TqSCRAMBLEKEY);
        return;
    }
    Layout& layout = ThreadLayout();
    BuildLayout(length, layout);
    Walk(
        length, layout, [&](uint32_t i, size_t packed) { out[i] = in[packed] ^ uint8_t(i + TqSCRAMBLEKEY); },
        [&](uint32_t r0, uint32_t d0) { UnscrambleTile(in, out, layout, r0, d0); });
}

void ScrambleRunsTo(const clByteRun* runs, uint32_t count, uint8_t* out, uint32_t length)
{
    if (length == 0) return;
    if (length <= kTableLength) {
        // Each byte goes where the walk puts it: in order from each run, to
        // its place in the row-major form (within a short payload's lines).
        const uint16_t* packed = TableFor(length).packed;
        uint32_t i = 0;
        for (uint32_t r = 0; r < count; ++r) {
            const uint8_t* p = runs[r].bytes;
            const uint32_t end = i + runs[r].length;
            for (; i < end; ++i, ++p) out[packed[i]] = *p ^ uint8_t(i + TqSCRAMBLEKEY);
        }
        return;
    }
    thread_local ExtAlloc::vector<uint8_t> joined;
    if (joined.size() < length) joined.resize(length);
    uint32_t at = 0;
    for (uint32_t r = 0; r < count; ++r) {
        if (runs[r].length) std::memcpy(joined.data() + at, runs[r].bytes, runs[r].length);
        at += runs[r].length;
    }
    ScramblePayloadTo(joined.data(), out, length);
    if (joined.capacity() > (1u << 20)) ExtAlloc::vector<uint8_t>().swap(joined); // keep no large block per thread
}

namespace {
template <void (*F)(const uint8_t*, uint8_t*, uint32_t)>
void InPlace(uint8_t* bytes, uint32_t length)
{
    if (length == 0) return;
    thread_local ExtAlloc::vector<uint8_t> copy;
    // Grown only, then copied whole: an assign with the SDK's allocator
    // would copy byte by byte.
    if (copy.size() < length) copy.resize(length);
    std::memcpy(copy.data(), bytes, length);
    F(copy.data(), bytes, length);
    if (copy.capacity() > (1u << 20)) ExtAlloc::vector<uint8_t>().swap(copy); // keep no large block per thread
}
} // namespace

void ScramblePayload(uint8_t* bytes, uint32_t length) { InPlace<ScramblePayloadTo>(bytes, length); }
void UnscramblePayload(uint8_t* bytes, uint32_t length) { InPlace<UnscramblePayloadTo>(bytes, length); }
