#include "connection/clScramble.h"

#include "connection/ExtAlloc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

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
    uint32_t n = 0;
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
}

// Calls f(walkIndex, packedIndex) for every filled cell. Rows are taken in
// bands so that the band's read or write positions stay in the first-level
// cache; within a band, diagonal by diagonal, the cells come in walk order.
constexpr uint32_t kBandRows = 1024;

template <class F>
void Walk(uint32_t length, const Layout& layout, F f)
{
    const uint32_t n = layout.n;
    const int64_t* base = layout.rowBase.data();
    for (uint32_t r0 = 0; r0 < n; r0 += kBandRows) {
        const uint32_t r1 = std::min(n, r0 + kBandRows) - 1; // last row of the band
        for (uint32_t d = r0; d <= r1 + n - 1; ++d) {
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
            for (uint32_t k = 0; k < count; ++k, ++i, --row) f(i, size_t(*row + d));
        }
    }
}

} // namespace

void ScramblePayloadTo(const uint8_t* in, uint8_t* out, uint32_t length)
{
    if (length == 0) return;
    Layout& layout = ThreadLayout();
    BuildLayout(length, layout);
    Walk(length, layout, [&](uint32_t i, size_t packed) { out[packed] = in[i] ^ uint8_t(i + TqSCRAMBLEKEY); });
}

void UnscramblePayloadTo(const uint8_t* in, uint8_t* out, uint32_t length)
{
    if (length == 0) return;
    Layout& layout = ThreadLayout();
    BuildLayout(length, layout);
    Walk(length, layout, [&](uint32_t i, size_t packed) { out[i] = in[packed] ^ uint8_t(i + TqSCRAMBLEKEY); });
}

namespace {
template <void (*F)(const uint8_t*, uint8_t*, uint32_t)>
void InPlace(uint8_t* bytes, uint32_t length)
{
    if (length == 0) return;
    thread_local ExtAlloc::vector<uint8_t> copy;
    copy.assign(bytes, bytes + length);
    F(copy.data(), bytes, length);
    if (copy.capacity() > (1u << 20)) ExtAlloc::vector<uint8_t>().swap(copy); // keep no large block per thread
}
} // namespace

void ScramblePayload(uint8_t* bytes, uint32_t length) { InPlace<ScramblePayloadTo>(bytes, length); }
void UnscramblePayload(uint8_t* bytes, uint32_t length) { InPlace<UnscramblePayloadTo>(bytes, length); }
