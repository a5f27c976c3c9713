// The graph's own picture converter: planar YUV 4:2:0 (what MPEG-1, MPEG-4
// part 2 and MJPEG decode to) into 32-bit BGRA, the RGB32 layout, with the
// alpha opaque. It takes the place of libswscale for those pictures when no
// scaling is asked; every other format and layout still goes through
// libswscale.
//
// BT.601 coefficients in fixed point, the same arithmetic on every path, so
// the SSE2 and AVX2 paths give the scalar path's bytes exactly: Y and U - 128,
// V - 128 are taken in units of 1/256 and multiplied by the coefficients in
// units of 1/4096, keeping the high 16 bits of each product (R, G and B then
// in units of 1/16); the sums are rounded to the nearest and clamped to
// 0..255. The floors of the products and the coefficients' rounding stay
// under a quarter of a step, so the results are within 1 of the exact
// formula. Each chroma sample colours its 2 x 2 block of pixels (no
// interpolation), as libswscale's own 4:2:0 converter does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace video {

// Limited: Y 16..235, U and V 16..240 (MPEG). Full: all of 0..255 (JPEG).
enum class YuvRange { Limited, Full };

enum class ConvertPath { Scalar, Sse2, Avx2 };

struct YuvPicture {
    const uint8_t* planes[3] = {};  // Y, U, V
    ptrdiff_t strides[3] = {};      // bytes from one row to the next
    int width = 0;
    int height = 0;
    YuvRange range = YuvRange::Limited;

    // From a decoder's three plane pointers and row strides.
    static YuvPicture Of(const uint8_t* const* planes, const int* strides, int width, int height, YuvRange range)
    {
        YuvPicture p;
        for (int i = 0; i < 3; ++i) {
            p.planes[i] = planes[i];
            p.strides[i] = strides[i];
        }
        p.width = width;
        p.height = height;
        p.range = range;
        return p;
    }
};

// The fastest path this processor runs (chosen once, at the first call).
ConvertPath BestConvertPath();
// Whether this build and processor have the path.
bool HasConvertPath(ConvertPath path);

// Writes width x height BGRA pixels, the picture's top row at dst and each
// next row dstStride bytes on (negative for a bottom-up buffer). Bytes past
// each row's width * 4 are left alone. A path the processor lacks falls back
// to the best it has.
void Yuv420ToBgra(const YuvPicture& picture, uint8_t* dst, ptrdiff_t dstStride,
                  ConvertPath path = BestConvertPath());

}  // namespace video
