#include "Pictrel/Pictrel.h"

#include "gdi/Gdi.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ByteStream.h"
#include "core/DebugOutput.h"
#include "core/PathMapper.h"
#include "inet/Download.h"
#include "jpeg/Jpeg.h"

namespace {

constexpr size_t kMaxStreamBytes = size_t(256) << 20;
constexpr size_t kMaxRemoteBytes = size_t(32) << 20;

void Refuse(const char* kind, const char* why)
{
    std::string line = std::string("Pictrel: ") + kind + " refused: " + why + "\n";
    OutputDebugStringA(line.c_str());
}

bool SizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= Pictrel::kMaxSide && height <= Pictrel::kMaxSide &&
           width * height <= Pictrel::kMaxPixels;
}

bool ReadStream(FILE* stream, std::vector<uint8_t>& out)
{
    out.clear();
    if (!stream) return false;
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, stream)) > 0) {
        if (out.size() + n > kMaxStreamBytes) return false;
        out.insert(out.end(), block, block + n);
    }
    return !std::ferror(stream);
}

std::string Upper(const char* text)
{
    std::string s(text ? text : "");
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

uint8_t Channel(uint32_t word, int shift) { return static_cast<uint8_t>((word >> shift) & 0xFF); }

// d moved toward s by ceil(a * |s - d| / 256).
uint32_t BlendChannel(uint32_t d, uint32_t s, uint32_t a)
{
    uint32_t diff = s > d ? s - d : d - s;
    uint32_t step = (a * diff + 255) / 256;
    return s > d ? d + step : d - step;
}

uint32_t Blend(uint32_t dest, uint32_t source, uint32_t weight)
{
    uint32_t out = dest & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= BlendChannel(Channel(dest, shift), Channel(source, shift), weight) << shift;
    return out;
}

int ToByte(double v) { return std::clamp(static_cast<int>(v * 256.0), 0, 255); }

struct Hsl {
    int h, s, l;
};

Hsl ToHsl(uint32_t word)
{
    double r = Channel(word, 16) / 256.0, g = Channel(word, 8) / 256.0, b = Channel(word, 0) / 256.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double h = 0;
    if (mx > mn) {
        double d = mx - mn;
        if (mx == r) h = (g - b) / d;
        else if (mx == g) h = 2 + (b - r) / d;
        else h = 4 + (r - g) / d;
        h /= 6;
        if (h < 0) h += 1;
    }
    int s = mx == 0 ? 0 : ToByte((mx - mn) / mx);
    return {ToByte(h), s, ToByte((5 * r + 7 * g + 3 * b) / 15)};
}

// The three bytes as hue, saturation and value of the hexagonal model.
uint32_t FromHsv(int hb, int sb, int vb, uint32_t alpha)
{
    double h = hb / 256.0, s = sb / 256.0, v = vb / 256.0;
    double r = v, g = v, b = v;
    if (sb != 0) {
        double h6 = h * 6;
        int sector = static_cast<int>(std::floor(h6));
        double f = h6 - sector;
        double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        switch (sector % 6) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    return (alpha & 0xFF000000u) | uint32_t(ToByte(r)) << 16 | uint32_t(ToByte(g)) << 8 | uint32_t(ToByte(b));
}

} // namespace

Pictrel::~Pictrel() { Destroy(); }

int Pictrel::Create(int width, int height)
{
    if (width <= 0 || height <= 0) return 0;
    if (!SizeAllowed(width, height)) return 0;
    Destroy();
    try {
        pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        pixels_.clear();
        return 0;
    }
    width_ = width;
    height_ = height;
    created_ = true;
    return 1;
}

int Pictrel::Destroy()
{
    std::vector<uint32_t>().swap(pixels_);
    width_ = height_ = 0;
    created_ = false;
    return 1;
}

uint32_t Pictrel::GetPixel(int x, int y) const { return Inside(x, y) ? At(x, y) : 0; }

void Pictrel::SetPixel(int x, int y, uint32_t colour)
{
    if (Inside(x, y)) At(x, y) = (At(x, y) & 0xFF000000u) | (colour & 0x00FFFFFFu);
}

void Pictrel::SetPixelEx(int x, int y, uint32_t word)
{
    if (Inside(x, y)) At(x, y) = word;
}

// ---- loading ----

unsigned Pictrel::Load(const char* pathOrAddress)
{
    if (!pathOrAddress) return kLoadUnknownKind;
    std::string upper = Upper(pathOrAddress);
    for (const char* scheme : {"HTTP://", "HTTPS://", "FTP://", "FTPS://"})
        if (upper.rfind(scheme, 0) == 0) return LoadRemote(pathOrAddress, upper.c_str());
    if (upper.find(".BMP") != std::string::npos) return LoadBMPFromFile(pathOrAddress);
    if (upper.find(".JPG") != std::string::npos) return LoadJPGFromFile(pathOrAddress);
    return kLoadUnknownKind;
}

unsigned Pictrel::LoadRemote(const char* address, const char* upper)
{
    std::string u(upper);
    bool bmp = u.find(".BMP") != std::string::npos;
    if (!bmp && u.find(".JPG") == std::string::npos) return kLoadUnknownKind;
    inet::DownloadLimits limits;
    limits.maxBytes = kMaxRemoteBytes;
    limits.totalTimeoutMs = 30000;
    std::string body;
    inet::DownloadResult got = inet::Download(address, body, limits);
    if (!got.ok) {
        Refuse("remote picture", got.error.c_str());
        return kLoadUnknownKind;
    }
    // A file of our own naming: nothing of the address reaches the file system.
    const char* base = std::getenv("TMPDIR");
    std::string path = std::string(base && *base ? base : "/tmp") + "/yXigHXXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return kLoadCannotOpen;
    unlink(path.c_str()); // gone when closed, whatever happens next
    size_t done = 0;
    while (done < body.size()) {
        ssize_t n = ::write(fd, body.data() + done, body.size() - done);
        if (n <= 0) {
            ::close(fd);
            return kLoadCannotOpen;
        }
        done += static_cast<size_t>(n);
    }
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return kLoadCannotOpen;
    }
    std::rewind(f);
    unsigned result = bmp ? LoadBMPFromStream(f) : LoadJPGFromStream(f);
    std::fclose(f);
    return result;
}

unsigned Pictrel::LoadFile(const char* path, unsigned (Pictrel::*fromStream)(FILE*))
{
    if (!path) return kLoadCannotOpen;
    FILE* f = std::fopen(core::ToHostPath(path).c_str(), "rb");
    if (!f) return kLoadCannotOpen;
    unsigned r = (this->*fromStream)(f);
    std::fclose(f);
    return r;
}

unsigned Pictrel::LoadStream(FILE* stream, const char* kind, unsigned (Pictrel::*fromMemory)(const void*, size_t))
{
    std::vector<uint8_t> bytes;
    if (!ReadStream(stream, bytes)) {
        Destroy();
        Refuse(kind, "stream unreadable or too large");
        return kLoadUnreadable;
    }
    return (this->*fromMemory)(bytes.data(), bytes.size());
}

unsigned Pictrel::LoadBMPFromFile(const char* path) { return LoadFile(path, &Pictrel::LoadBMPFromStream); }
unsigned Pictrel::LoadJPGFromFile(const char* path) { return LoadFile(path, &Pictrel::LoadJPGFromStream); }
unsigned Pictrel::LoadBMPFromStream(FILE* s) { return LoadStream(s, "BMP", &Pictrel::LoadBMPFromMemory); }
unsigned Pictrel::LoadJPGFromStream(FILE* s) { return LoadStream(s, "JPEG", &Pictrel::LoadJPGFromMemory); }

unsigned Pictrel::LoadBMPFromMemory(const void* data, size_t size)
{
    Destroy();
    auto refuse = [this](const char* why) {
        Destroy();
        Refuse("BMP", why);
        return kLoadUnreadable;
    };
    core::ByteReader r(data, size);
    uint8_t b = r.U8(), m = r.U8();
    r.Skip(12); // file size, reserved, data offset: the offset is not trusted
    if (!r.Ok() || b != 'B' || m != 'M') return refuse("no \"BM\" file header");
    uint32_t headerSize = r.U32();
    int32_t width = r.I32();
    int32_t height = r.I32();
    r.U16(); // planes
    uint16_t bits = r.U16();
    uint32_t compression = r.U32();
    r.Skip(12); // image size, resolution
    uint32_t coloursUsed = r.U32();
    r.U32(); // colours important
    if (!r.Ok() || headerSize < 40) return refuse("short info header");
    if (height <= 0 || width <= 0) return refuse("size not positive");
    if (!SizeAllowed(width, height)) return refuse("size beyond the limits");
    if (bits != 4 && bits != 8 && bits != 24 && bits != 32) return refuse("bit depth not supported");
    if (compression != 0 && !(compression == 3 && bits == 32)) return refuse("compression not supported");

    uint64_t entries;
    if (bits <= 8) {
        entries = coloursUsed ? coloursUsed : (1u << bits);
        if (entries > (1u << bits)) return refuse("palette larger than the bit depth allows");
    } else {
        entries = uint64_t(coloursUsed) + (compression == 3 ? 3 : 0);
    }
    uint64_t paletteAt = 14 + uint64_t(headerSize);
    uint64_t dataAt = paletteAt + entries * 4;
    uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    uint64_t need = stride * uint64_t(height);
    if (dataAt > size || need > size - dataAt) return refuse("file shorter than its pixel data");

    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t palette[256] = {};
    if (bits <= 8)
        for (uint64_t i = 0; i < entries; ++i) {
            const uint8_t* e = bytes + paletteAt + i * 4;
            palette[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
    if (!Create(width, height)) return refuse("no memory for the picture");
    for (int row = 0; row < height; ++row) { // storage order: bottom row first
        const uint8_t* src = bytes + dataAt + uint64_t(row) * stride;
        uint32_t* dst = pixels_.data() + size_t(row) * size_t(width);
        for (int x = 0; x < width; ++x) {
            uint32_t index;
            switch (bits) {
            case 32:
                dst[x] = uint32_t(src[4 * x]) | uint32_t(src[4 * x + 1]) << 8 | uint32_t(src[4 * x + 2]) << 16 |
                         uint32_t(src[4 * x + 3]) << 24;
                continue;
            case 24:
                dst[x] = 0xFF000000u | uint32_t(src[3 * x + 2]) << 16 | uint32_t(src[3 * x + 1]) << 8 | src[3 * x];
                continue;
            case 8: index = src[x]; break;
            default: index = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4); break;
            }
            if (index >= entries) return refuse("palette index beyond the palette");
            dst[x] = palette[index];
        }
    }
    return kLoadOk;
}

unsigned Pictrel::LoadJPGFromMemory(const void* data, size_t size)
{
    Destroy();
    std::string error;
    bool ok = jpeg::Decode(
        static_cast<const uint8_t*>(data), size,
        [this, &error](const jpeg::ImageInfo& info) {
            if (info.components != 3) {
                error = "not three components per pixel";
                return false;
            }
            if (!SizeAllowed(info.width, info.height) || !Create(info.width, info.height)) {
                error = "size beyond the limits";
                return false;
            }
            return true;
        },
        [this](int row, const uint8_t* s) {
            if (row < 0 || row >= height_) return;
            uint32_t* dst = &pixels_[Index(0, row)];
            for (int x = 0; x < width_; ++x, s += 3)
                dst[x] = 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
        },
        error);
    if (!ok) {
        Destroy();
        Refuse("JPEG", error.c_str());
        return kLoadUnreadable;
    }
    return kLoadOk;
}

// ---- drawing ----

void Pictrel::Blit(Canvas& canvas, int x, int y, int sx, int sy, int w, int h) const
{
    if (!created_) return;
    int64_t dx = x, dy = y, ax = sx, ay = sy, cw = w, ch = h;
    // Clip to the picture.
    if (ax < 0) dx -= ax, cw += ax, ax = 0;
    if (ay < 0) dy -= ay, ch += ay, ay = 0;
    cw = std::min<int64_t>(cw, width_ - ax);
    ch = std::min<int64_t>(ch, height_ - ay);
    // Clip to the canvas.
    RECT clip = canvas.ClipBox();
    if (dx < clip.left) ax += clip.left - dx, cw -= clip.left - dx, dx = clip.left;
    if (dy < clip.top) ay += clip.top - dy, ch -= clip.top - dy, dy = clip.top;
    cw = std::min<int64_t>(cw, clip.right - dx);
    ch = std::min<int64_t>(ch, clip.bottom - dy);
    if (cw <= 0 || ch <= 0) return;
    for (int64_t i = 0; i < ch; ++i) {
        const uint32_t* src = &pixels_[Index(static_cast<int>(ax), static_cast<int>(ay + i))];
        std::memcpy(canvas.Row(static_cast<int>(dy + i)) + dx, src, static_cast<size_t>(cw) * 4);
    }
}

void Pictrel::Display(Canvas& canvas, int x, int y) const { Blit(canvas, x, y, 0, 0, width_, height_); }

HBITMAP Pictrel::CreateBitmap() const
{
    if (!created_) return nullptr;
    MemoryCanvas canvas(width_, height_);
    Display(canvas, 0, 0);
    return CreateBitmapFromCanvas(canvas);
}

void Pictrel::Display(Canvas& canvas, const RECT& destination) const
{
    Display(canvas, destination, RECT{0, 0, width_, height_});
}

void Pictrel::Display(Canvas& canvas, const RECT& destination, const RECT& source) const
{
    if (!created_) return;
    int64_t dw = int64_t(destination.right) - destination.left, dh = int64_t(destination.bottom) - destination.top;
    int64_t sw = int64_t(source.right) - source.left, sh = int64_t(source.bottom) - source.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    if (dw == sw && dh == sh) {
        // Rows of the source counted from the bottom edge.
        int64_t top = int64_t(height_) - source.bottom;
        if (top < INT32_MIN || top > INT32_MAX) return;
        Blit(canvas, destination.left, destination.top, source.left, static_cast<int>(top), static_cast<int>(sw),
             static_cast<int>(sh));
        return;
    }
    if (!SizeAllowed(dw, dh)) return;
    Pictrel scaled;
    if (!scaled.Create(static_cast<int>(dw), static_cast<int>(dh))) return;
    Resample(source, scaled);
    scaled.Display(canvas, destination.left, destination.top);
}

namespace {
// One axis of the resampling: the two neighbours of each position and their byte weights.
struct Tap {
    int lo, hi, f, g;
};

std::vector<Tap> Taps(double start, double step, int count, int last)
{
    std::vector<Tap> taps(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        double v = start + i * step;
        Tap& t = taps[static_cast<size_t>(i)];
        t.lo = std::clamp(static_cast<int>(std::floor(v)), 0, last);
        t.hi = std::clamp(static_cast<int>(std::ceil(v)), 0, last);
        t.f = std::clamp(static_cast<int>((v - t.lo) * 255), 0, 255);
        // Beyond the last column the clamped ceiling lies behind the position: weight 0.
        t.g = v == std::floor(v) ? 255 : std::clamp(static_cast<int>((t.hi - v) * 255), 0, 255);
    }
    return taps;
}
} // namespace

void Pictrel::Resample(const RECT& source, Pictrel& out) const
{
    const int dw = out.width_, dh = out.height_;
    const auto cols = Taps(source.left, double(int64_t(source.right) - source.left) / dw, dw, width_ - 1);
    const auto rows = Taps(source.top, double(int64_t(source.bottom) - source.top) / dh, dh, height_ - 1);
    for (int i = 0; i < dh; ++i) {
        const Tap& r = rows[static_cast<size_t>(i)];
        const uint32_t* row0 = &pixels_[Index(0, r.lo)];
        const uint32_t* row1 = &pixels_[Index(0, r.hi)];
        uint32_t* dst = &out.pixels_[out.Index(0, i)];
        int px0 = -1, px1 = -1;
        uint32_t q00 = 0, q10 = 0, q01 = 0, q11 = 0;
        for (int j = 0; j < dw; ++j) {
            const Tap& c = cols[static_cast<size_t>(j)];
            if (c.lo != px0 || c.hi != px1) {
                q00 = row0[c.lo], q10 = row0[c.hi], q01 = row1[c.lo], q11 = row1[c.hi];
                px0 = c.lo, px1 = c.hi;
            }
            uint32_t word = 0;
            for (int shift = 0; shift <= 24; shift += 8) {
                int p00 = Channel(q00, shift), p10 = Channel(q10, shift);
                int p01 = Channel(q01, shift), p11 = Channel(q11, shift);
                int t = (p00 + p10) / 2, b = (p01 + p11) / 2, l = (p00 + p01) / 2, rr = (p10 + p11) / 2;
                int v = (b * r.f) / 512 + (rr * c.f) / 512 + (t * r.g) / 512 + (l * c.g) / 512;
                word |= uint32_t(std::min(v, 255)) << shift;
            }
            dst[j] = word;
        }
    }
}

void Pictrel::DisplayTransparent(Canvas& canvas, int x, int y) const
{
    if (!created_ || x < 0 || y < 0) return;
    DisplayTransparent(canvas, RECT{x, y, x + width_, y + height_}, RECT{0, 0, width_, height_});
}

void Pictrel::DisplayTransparent(Canvas& canvas, const RECT& destination, const RECT& source) const
{
    if (!created_) return;
    int64_t dw = int64_t(destination.right) - destination.left, dh = int64_t(destination.bottom) - destination.top;
    int64_t sw = int64_t(source.right) - source.left, sh = int64_t(source.bottom) - source.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !SizeAllowed(dw, dh)) return;
    if (source.left < 0 || source.top < 0) return;
    // Only the opaque pixels are written: the canvas keeps its own words (and
    // their alpha) under the transparent ones, so a tile that is transparent
    // all over leaves the window as it was. Storage rows of the source count
    // from its bottom, so storage row r lands on the destination's row dh-1-r.
    const RECT clip = canvas.ClipBox();
    for (int64_t r = 0; r < dh; ++r) {
        const int64_t row = int64_t(source.top) + r, cy = int64_t(destination.top) + dh - 1 - r;
        if (row >= height_) break;
        if (cy < clip.top || cy >= clip.bottom) continue;
        uint32_t* out = canvas.Row(static_cast<int>(cy));
        for (int64_t k = 0; k < dw && source.left + k < width_; ++k) {
            const int64_t cx = int64_t(destination.left) + k;
            if (cx < clip.left || cx >= clip.right) continue;
            const uint32_t word = pixels_[static_cast<size_t>(row * width_ + source.left + k)];
            if (word >> 24) out[cx] = word;
        }
    }
}

void Pictrel::DisplayTransparentOnBackground(const Pictrel& background, Canvas& canvas, int x, int y,
                                             Pictrel* work) const
{
    if (!created_) return;
    Pictrel own;
    Pictrel& w = work ? *work : own;
    if (w.width_ != width_ || w.height_ != height_ || !w.created_)
        if (!w.Create(width_, height_)) return;
    for (int row = 0; row < height_; ++row)
        for (int col = 0; col < width_; ++col) {
            uint32_t word = At(col, row);
            w.At(col, row) = (word >> 24) ? word : background.GetPixel(col, row);
        }
    w.Display(canvas, x, y);
}

void Pictrel::GetImage(const Canvas& canvas, int x, int y, int width, int height)
{
    if (!created_ || width <= 0 || height <= 0) return;
    if ((width != width_ || height != height_) && !Create(width, height)) return;
    for (int i = 0; i < height_; ++i) {
        int64_t cy = int64_t(y) + i;
        for (int j = 0; j < width_; ++j) {
            int64_t cx = int64_t(x) + j;
            bool inside = cx >= 0 && cy >= 0 && cx < canvas.Width() && cy < canvas.Height();
            At(j, i) = inside ? canvas.Row(static_cast<int>(cy))[cx] & 0x00FFFFFFu : 0;
        }
    }
}

void Pictrel::SetBitmap(const Canvas& canvas)
{
    if (!created_) return;
    int rows = std::min(height_, canvas.Height()), cols = std::min(width_, canvas.Width());
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) At(j, i) = canvas.Row(i)[j];
}

// ---- copying and blending ----

void Pictrel::Copy(const Pictrel& source, int x, int y)
{
    if (!source.created_ || x < 0 || y < 0) return;
    if (!created_) {
        int64_t w = int64_t(x) + source.width_, h = int64_t(y) + source.height_;
        if (!SizeAllowed(w, h) || !Create(static_cast<int>(w), static_cast<int>(h))) return;
    }
    if (x == 0 && y == 0 && width_ == source.width_ && height_ == source.height_) {
        pixels_ = source.pixels_;
        return;
    }
    for (int i = 0; i < source.height_ && int64_t(y) + i < height_; ++i)
        for (int j = 0; j < source.width_ && int64_t(x) + j < width_; ++j) At(x + j, y + i) = source.At(j, i);
}

void Pictrel::CopyRect(const Pictrel& source, int x, int y, const RECT& rect)
{
    if (!created_ || !source.created_ || x < 0 || y < 0 || rect.left < 0 || rect.top < 0) return;
    int64_t w = int64_t(rect.right) - rect.left + 1, h = int64_t(rect.bottom) - rect.top + 1;
    for (int64_t i = 0; i < h && y + i < height_ && rect.top + i < source.height_; ++i)
        for (int64_t j = 0; j < w && x + j < width_ && rect.left + j < source.width_; ++j)
            At(static_cast<int>(x + j), static_cast<int>(y + i)) =
                source.At(static_cast<int>(rect.left + j), static_cast<int>(rect.top + i));
}

void Pictrel::CopyStretch(const Pictrel& source, const RECT& rect)
{
    if (!created_ || !source.created_ || rect.left < 0 || rect.top < 0) return;
    int64_t rw = int64_t(rect.right) - rect.left, rh = int64_t(rect.bottom) - rect.top;
    if (rw <= 0 || rh <= 0) return;
    for (int64_t i = 0; i < rh && rect.top + i < height_; ++i)
        for (int64_t j = 0; j < rw && rect.left + j < width_; ++j)
            At(static_cast<int>(rect.left + j), static_cast<int>(rect.top + i)) =
                source.At(static_cast<int>(j * source.width_ / rw), static_cast<int>(i * source.height_ / rh));
}

void Pictrel::MergeImage(const Pictrel& source, int x, int y)
{
    if (!created_ || !source.created_ || x < 0 || y < 0) return;
    for (int i = 0; i < source.height_ && int64_t(y) + i < height_; ++i)
        for (int j = 0; j < source.width_ && int64_t(x) + j < width_; ++j) {
            uint32_t s = source.At(j, i);
            At(x + j, y + i) = Blend(At(x + j, y + i), s, s >> 24);
        }
}

void Pictrel::MergeImage(const Pictrel& source, int x, int y, uint8_t alpha)
{
    if (!created_ || !source.created_ || x < 0 || y < 0) return;
    for (int i = 0; i < source.height_ && int64_t(y) + i < height_; ++i)
        for (int j = 0; j < source.width_ && int64_t(x) + j < width_; ++j)
            At(x + j, y + i) = Blend(At(x + j, y + i), source.At(j, i), alpha);
}

// ---- colour operations ----

template <class F> void Pictrel::ForEachPixel(F f)
{
    if (!created_) return;
    for (uint32_t& p : pixels_) p = f(p);
}

void Pictrel::ColorFill(uint32_t word)
{
    ForEachPixel([word](uint32_t) { return word; });
}

void Pictrel::ReplaceColor(uint32_t newWord, uint32_t oldWord)
{
    ForEachPixel([=](uint32_t p) { return p == oldWord ? newWord : p; });
}

void Pictrel::SetTransparentColor(uint32_t colour)
{
    uint32_t rgb = colour & 0x00FFFFFFu;
    ForEachPixel([rgb](uint32_t p) { return (p & 0x00FFFFFFu) | ((p & 0x00FFFFFFu) == rgb ? 0 : 0xFF000000u); });
}

void Pictrel::SetTransparencyMask(const Pictrel& mask)
{
    if (!created_ || !mask.created_ || mask.width_ != width_ || mask.height_ != height_) return;
    for (size_t i = 0; i < pixels_.size(); ++i)
        pixels_[i] = (pixels_[i] & 0x00FFFFFFu) | (mask.pixels_[i] & 0xFFu) << 24;
}

void Pictrel::Negative()
{
    ForEachPixel([](uint32_t p) { return p ^ 0x00FFFFFFu; });
}

void Pictrel::BlendWithColor(uint32_t colour)
{
    ForEachPixel([colour](uint32_t p) {
        uint32_t out = p & 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8)
            out |= (uint32_t(Channel(p, shift)) * Channel(colour, shift) / 255) << shift;
        return out;
    });
}

void Pictrel::Desaturate(uint8_t level)
{
    ForEachPixel([level](uint32_t p) {
        Hsl c = ToHsl(p);
        return FromHsv(c.h, c.s * level / 256, c.l, p);
    });
}

void Pictrel::HueShift(int degrees)
{
    degrees = std::clamp(degrees, -180, 180);
    int delta = degrees * 256 / 360; // truncated toward zero
    ForEachPixel([delta](uint32_t p) {
        Hsl c = ToHsl(p);
        return FromHsv(((c.h + delta) % 256 + 256) % 256, c.s, c.l, p);
    });
}

void Pictrel::Rotate(const Pictrel& source, double degrees, uint32_t fill)
{
    RotateZoomTranslate(source, degrees, 1.0, 0, 0, fill);
}

void Pictrel::RotateZoomTranslate(const Pictrel& source, double degrees, double zoom, int xOffset, int yOffset,
                                  uint32_t fill)
{
    if (!created_ || !source.created_ || !(std::fabs(zoom) > 0) || !std::isfinite(zoom)) return;
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    // Pixel centres, relative to the centres of both pictures.
    const double cx = width_ / 2.0, cy = height_ / 2.0;
    const double scx = source.width_ / 2.0, scy = source.height_ / 2.0;
    // The source is read after the loop has begun writing when both are one image.
    const std::vector<uint32_t> copy = &source == this ? pixels_ : std::vector<uint32_t>();
    const uint32_t* src = &source == this ? copy.data() : source.pixels_.data();
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            double fx = std::floor((c * dx + s * dy) / zoom + xOffset + scx);
            double fy = std::floor((-s * dx + c * dy) / zoom + yOffset + scy);
            if (fx >= 0 && fy >= 0 && fx < source.width_ && fy < source.height_) {
                At(x, y) = src[source.Index(static_cast<int>(fx), static_cast<int>(fy))];
            } else if (fill != kKeepPixel) {
                At(x, y) = fill;
            }
        }
}

// ---- regions ----

std::vector<RECT> Pictrel::CreateRgnFromImage() const
{
    std::vector<RECT> region;
    if (!created_) return region;
    bool have = false;
    RECT last{};
    for (int y = height_ - 1; y >= 0; --y) { // bottom row first
        int x = width_ - 1;
        while (x >= 0) {
            while (x >= 0 && !(At(x, y) >> 24)) --x;
            if (x < 0) break;
            int right = x + 1;
            while (x >= 0 && (At(x, y) >> 24)) --x;
            int left = x + 1;
            // Grows only across adjacent rows, so a transparent row in between stays out.
            if (have && last.left == left && last.right == right && last.top == y + 1) {
                last.top = y;
            } else {
                if (have) region.push_back(last);
                last = RECT{left, y, right, y + 1};
                have = true;
            }
        }
    }
    if (have) region.push_back(last);
    return region;
}
