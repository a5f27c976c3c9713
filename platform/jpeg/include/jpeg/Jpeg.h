// JPEG decoding (and encoding, for fixtures and measurements) over
// libjpeg-turbo's 6b interface.
//
// Decode reads a whole JPEG held in memory. It calls start once with the
// output size and the number of components per pixel (3 for colour, 1 for
// grey); start may refuse (false), which ends the decode. Then row receives
// every output scan line from the top, width * components bytes. Any decoding
// error ends the decode with false and a text for the log; warnings count as
// errors, so a truncated or damaged file is refused rather than padded.
// Nothing is read outside the given bytes, and no failure leaves state behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace jpeg {

struct ImageInfo {
    int width = 0;
    int height = 0;
    int components = 0;
};

using StartFn = std::function<bool(const ImageInfo&)>;
using RowFn = std::function<void(int row, const uint8_t* samples)>;

bool Decode(const uint8_t* data, size_t size, const StartFn& start, const RowFn& row, std::string& error);

// Encodes width x height pixels of components bytes each (1 grey, 3 RGB),
// rows from the top, at the given quality (1..100). Empty on error.
std::vector<uint8_t> Encode(const uint8_t* samples, int width, int height, int components, int quality,
                            bool progressive = false);

} // namespace jpeg
