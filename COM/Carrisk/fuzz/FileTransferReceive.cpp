// Received file-transfer datagrams: the input is a run of datagrams, each a
// 2-byte big-endian length and that many bytes, fed to one receive window.
#include <cstddef>
#include <cstdint>

#include "Carrisk/FTProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ft::CFTReceiveWindow window;
    uint64_t offered = 0;
    size_t pos = 0;
    while (pos + 2 <= size) {
        size_t n = (static_cast<size_t>(data[pos]) << 8) | data[pos + 1];
        pos += 2;
        if (n > size - pos) n = size - pos;
        uint8_t before = window.expectedId;
        auto r = window.Take(data + pos, n);
        if (r == ft::CFTReceiveWindow::kValid) {
            if (window.slot.length > n - ft::kHeader || window.slot.length > ft::kMaxData) __builtin_trap();
            offered += window.slot.length;
        } else if (window.expectedId != before) {
            __builtin_trap(); // only an accepted frame moves the window
        }
        pos += n;
    }
    if (window.bytesAccepted != offered || window.expectedId >= ft::kIds) __builtin_trap();
    return 0;
}
