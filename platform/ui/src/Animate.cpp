/*
 * Decodes AVI clips into 32-bit frames and plays them in a window class driven by a timer. ReadAvi
 * walks the file's chunks, takes the first video format it meets and turns the frame chunks into
 * pictures stored top row first. Opening a clip finds its bytes by resource id or file name,
 * decodes them and stores the result in a per-window record. Playing starts a timer whose ticks
 * advance the frame number and ask for a repaint; painting draws the current frame. The records
 * share one lock, which must be free whenever the parent is sent a message.
 */
#include "ui/Animate.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <unordered_map>

#include "core/PathMapper.h"
#include "gdi/DeviceContext.h"

namespace {

// Bounds on the decoded clip. With sides up to 4096 and 10,000 frames, the 64-bit product of
// width, height and frames cannot overflow before it is compared with the pixel limit.
constexpr int kMaxSide = 4096;
constexpr size_t kMaxFrames = 10000;
// 67,108,864 pixels, which at 4 bytes each is 256 MiB of frames. At 640 by 480 (307,200 pixels)
// 218 frames pass and 219 are refused.
constexpr uint64_t kMaxPixels = 64ull << 20;

// Little-endian, read byte by byte so that p needs no alignment. The top byte is widened to
// unsigned first, as shifting it as an int could reach the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
bool Is(const uint8_t* p, const char* four) { return std::memcmp(p, four, 4) == 0; }

// Carries the error text out of the parsing helpers. Fail returns false, so a caller can report
// and leave in one statement; error may be null.
struct Reader {
    const uint8_t* data;
    size_t size;
    std::string* error;
    bool Fail(const char* why)
    {
        if (error) *error = why;
        return false;
    }
};

struct Format {
    int width = 0, height = 0; // height < 0: rows from the top
    int bits = 0;
    uint32_t compression = 0;
    // Filled only for 8-bit frames, then with exactly 256 opaque entries, so a pixel byte can
    // index it without a check.
    std::vector<uint32_t> palette;
};

// Reads a bitmap header and the palette behind it. Size, depth and compression are stored
// unchecked; ReadAvi must check them before any frame is decoded.
bool ReadFormat(Reader& r, const uint8_t* p, size_t n, Format* f)
{
    if (n < 40) return r.Fail("stream format shorter than a bitmap header");
    const uint32_t headerSize = U32(p);
    if (headerSize < 40 || headerSize > n) return r.Fail("bad bitmap header size");
    f->width = static_cast<int32_t>(U32(p + 4));
    f->height = static_cast<int32_t>(U32(p + 8));
    f->bits = U16(p + 14);
    f->compression = U32(p + 16);
    uint32_t used = U32(p + 32);
    if (f->bits == 8) {
        // A count of 0 means the full 256 colours. The count is then cut to what the chunk holds,
        // so the loop stays inside n bytes.
        if (used == 0 || used > 256) used = 256;
        const size_t have = (n - headerSize) / 4;
        if (have < used) used = static_cast<uint32_t>(have);
        for (uint32_t i = 0; i < used; ++i) {
            const uint8_t* e = p + headerSize + 4 * i;
            // Entries are stored blue, green, red; the fourth byte is ignored and alpha set to
            // 255.
            f->palette.push_back(0xFF000000u | (e[2] << 16) | (e[1] << 8) | e[0]);
        }
        f->palette.resize(256, 0xFF000000u);
    }
    return true;
}

// Decodes one chunk into out, top row first whatever the stored order. Expects a format ReadAvi
// has accepted: any compression other than 0 is decoded as RLE8.
bool DecodeFrame(Reader& r, const Format& f, const uint8_t* p, size_t n, std::vector<uint32_t>* out)
{
    const int w = f.width, h = std::abs(f.height);
    const bool topDown = f.height < 0;
    // `out` may hold the frame before: RLE leaves the pixels it skips as they were.
    if (out->size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        out->assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF000000u);
    // Flips rows stored from the bottom: with h = 100, stored row 0 lands in row 99. It checks no
    // bounds, so callers must keep x and y inside the frame.
    auto put = [&](int x, int y, uint32_t c) {
        const int row = topDown ? y : h - 1 - y;
        (*out)[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(x)] = c;
    };
    if (f.compression == 0) {
        // Rows are padded to 4 bytes: 5 pixels of 8 bits give (40 + 31) / 32 = 2 words, 8 bytes; 3
        // pixels of 24 bits give 12.
        const size_t stride = ((static_cast<size_t>(w) * static_cast<size_t>(f.bits) + 31) / 32) * 4;
        if (n < stride * static_cast<size_t>(h)) return r.Fail("frame shorter than its rows");
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = p + stride * static_cast<size_t>(y);
            for (int x = 0; x < w; ++x) {
                if (f.bits == 8) put(x, y, f.palette[row[x]]);
                else if (f.bits == 24) put(x, y, 0xFF000000u | (row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x]);
                else put(x, y, 0xFF000000u | (row[4 * x + 2] << 16) | (row[4 * x + 1] << 8) | row[4 * x]);
            }
        }
        return true;
    }
    // RLE8: (count, index) runs; 0,0 ends a line, 0,1 the frame, 0,2 moves,
    // 0,n (n >= 3) copies n literal indices padded to a word.
    int x = 0, y = 0;
    size_t i = 0;
    while (i + 1 < n) {
        const uint8_t a = p[i], b = p[i + 1];
        i += 2;
        if (a > 0) {
            // Pixels beyond the right edge or below the last row are dropped, but x still
            // advances.
            for (int k = 0; k < a; ++k, ++x)
                if (x < w && y < h) put(x, y, f.palette[b]);
            continue;
        }
        if (b == 0) {
            x = 0;
            ++y;
        } else if (b == 1) {
            return true;
        } else if (b == 2) {
            if (i + 1 >= n) return r.Fail("RLE move past the frame's end");
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {
            if (i + b > n) return r.Fail("RLE literal past the frame's end");
            for (int k = 0; k < b; ++k, ++x)
                if (x < w && y < h) put(x, y, f.palette[p[i + static_cast<size_t>(k)]]);
            // An odd literal count has a pad byte: 3 indices take 4 bytes.
            i += b + (b & 1);
        }
        // y equal to h is allowed, because a line end after the last row may come before the
        // frame's end mark. Nothing is drawn there.
        if (y > h) return r.Fail("RLE rows past the frame");
    }
    return true; // a frame may end without its end mark
}

struct Resources {
    std::mutex lock;
    std::map<std::pair<HINSTANCE, WORD>, std::vector<uint8_t>> avis;
};

// Built on first use, so a module may register clips while static objects are still being set up.
Resources& resources()
{
    static Resources r;
    return r;
}

// --- The control --------------------------------------------------------------

constexpr UINT_PTR kFrameTimer = 1;

// State of one control. frame counts from 0 and is -1 while no clip is open; from and to are both
// inclusive.
struct Anim {
    ui::AviClip clip;
    bool open = false;
    int frame = -1;
    int from = 0, to = 0;
    int repeats = 0; // -1 endless; the passes still to play otherwise
    bool playing = false;
};

// Guards g_anims. It is not recursive, so a parent that answers a notification by messaging the
// control would deadlock if it were still held.
std::mutex g_lock;
std::unordered_map<HWND, Anim> g_anims;

// Runs f on the window's record under the lock, making a default record if there is none. f must
// not call With again, nor send a message that could lead back here.
template <class F>
auto With(HWND h, F f)
{
    std::lock_guard lk(g_lock);
    return f(g_anims[h]);
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

void Tell(HWND h, WORD code)
{
    if (HWND parent = GetParent(h))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), code), reinterpret_cast<LPARAM>(h));
}

// Clears the flag under the lock but notifies after it is released. ACN_STOP goes out only if the
// clip was playing, so repeated calls stay silent.
void Stop(HWND h)
{
    const bool was = With(h, [](Anim& a) {
        const bool p = a.playing;
        a.playing = false;
        return p;
    });
    KillTimer(h, kFrameTimer);
    if (was) Tell(h, ACN_STOP);
}

// Starts from frame `from`. FALSE, with the state unchanged, when no clip is open or the range is
// empty after `to` is cut to the last frame: in a clip of 10 frames, 0xFFFF becomes 9.
BOOL Play(HWND h, int repeats, int from, int to)
{
    DWORD rate = 0;
    const bool ok = With(h, [&](Anim& a) {
        if (!a.open || a.clip.frames.empty()) return false;
        const int last = static_cast<int>(a.clip.frames.size()) - 1;
        if (to == 0xFFFF || to > last) to = last;
        if (from < 0 || from > to) return false;
        a.from = from;
        a.to = to;
        a.frame = from;
        a.repeats = repeats;
        a.playing = true;
        rate = a.clip.microsecondsPerFrame;
        return true;
    });
    if (!ok) return FALSE;
    InvalidateRect(h, nullptr, TRUE);
    Tell(h, ACN_START);
    // A clip without a rate plays at 10 frames a second.
    const UINT ms = rate ? std::max<UINT>(1, static_cast<UINT>((rate + 500) / 1000)) : 100;
    // The rate is rounded to the nearest millisecond: 66,667 microseconds give 67 ms. The least is
    // 1 ms, as a rate of 400 would otherwise round to 0.
    SetTimer(h, kFrameTimer, ms, nullptr);
    return TRUE;
}

// One timer tick. With repeats 3 the count drops to 2 and 1 at the two wraps, and the end of the
// third pass stops the clip, leaving its last frame showing. A count of 0 plays one pass, like 1.
void Step(HWND h)
{
    const bool ended = With(h, [](Anim& a) {
        if (!a.playing) return false;
        if (a.frame < a.to) {
            ++a.frame;
            return false;
        }
        if (a.repeats == -1 || a.repeats > 1) {
            if (a.repeats > 1) --a.repeats;
            a.frame = a.from;
            return false;
        }
        return true;
    });
    if (ended) Stop(h);
    else InvalidateRect(h, nullptr, TRUE);
}

// Closes the old clip before trying the new one, so any failure leaves the control empty. Loading
// and decoding run without the lock; only the finished clip is moved in under it.
BOOL Open(HWND h, HINSTANCE module, LPCSTR name)
{
    Stop(h);
    With(h, [](Anim& a) { a = Anim(); });
    InvalidateRect(h, nullptr, TRUE);
    if (!name) return FALSE; // closing
    std::vector<uint8_t> bytes;
    if (IS_INTRESOURCE(name)) {
        // No module given: the program's, then the shared resources.
        if (!ui::FindAviResource(module ? module : GetModuleHandleA(nullptr),
                                 static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)), &bytes))
            return FALSE;
    } else {
        std::ifstream in(core::ToHostPath(name), std::ios::binary);
        if (!in) return FALSE;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ui::AviClip clip;
    std::string error;
    if (!ui::ReadAvi(bytes.data(), bytes.size(), &clip, &error)) return FALSE;
    With(h, [&](Anim& a) {
        a.clip = std::move(clip);
        a.open = true;
        a.frame = 0;
    });
    if (StyleOf(h) & ACS_AUTOPLAY) Play(h, -1, 0, 0xFFFF);
    return TRUE;
}

void Paint(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    HWND parent = GetParent(h);
    // The parent may choose the background brush. It is asked before the lock is taken, since its
    // handler can message this control.
    const LRESULT brush =
        parent ? SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)) : 0;
    FillRect(dc, &c, brush ? reinterpret_cast<HBRUSH>(brush) : GetSysColorBrush(COLOR_BTNFACE));
    const DWORD style = StyleOf(h);
    With(h, [&](Anim& a) {
        if (!a.open || a.frame < 0 || static_cast<size_t>(a.frame) >= a.clip.frames.size()) return;
        const std::vector<uint32_t>& px = a.clip.frames[static_cast<size_t>(a.frame)];
        const int w = a.clip.width, hh = a.clip.height;
        // Centring 60 pixels in a client width of 100 gives x0 = 20; a clip larger than the client
        // gets a negative origin and is cut evenly on both sides.
        const int x0 = (style & ACS_CENTER) ? (c.right - w) / 2 : 0, y0 = (style & ACS_CENTER) ? (c.bottom - hh) / 2 : 0;
        // The transparent colour is the top left pixel of the first frame and holds for the whole
        // clip, not per frame.
        const uint32_t key = a.clip.frames[0].empty() ? 0 : a.clip.frames[0][0];
        MemoryCanvas canvas(w, hh, 0);
        for (int y = 0; y < hh; ++y) {
            uint32_t* row = canvas.Row(y);
            for (int x = 0; x < w; ++x) row[x] = px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        }
        if (style & ACS_TRANSPARENT) { // the key colour's pixels are left as painted
            for (int y = 0; y < hh; ++y)
                for (int x = 0; x < w; ++x)
                    if (canvas.Row(y)[x] != key) {
                        const uint32_t p = canvas.Row(y)[x];
                        SetPixel(dc, x0 + x, y0 + y,
                                 RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p)));
                    }
        } else {
            gdi::DrawCanvas(dc, x0, y0, canvas);
        }
    });
    EndPaint(h, &ps);
}

LRESULT AnimateProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_CREATE: {
        // A dialog template's text names the clip: "#367" or a file.
        char name[260] = {};
        GetWindowTextA(h, name, sizeof name);
        if (name[0] == '#') Open(h, nullptr, MAKEINTRESOURCEA(static_cast<WORD>(std::atoi(name + 1))));
        else if (name[0]) Open(h, nullptr, name);
        // Open's result is not looked at: a clip that cannot be loaded leaves an empty control,
        // and creation still succeeds.
        return 0;
    }
    case WM_DESTROY: {
        KillTimer(h, kFrameTimer);
        std::lock_guard lk(g_lock);
        g_anims.erase(h);
        return 0;
    }
    case WM_PAINT: Paint(h); return 0;
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_TIMER:
        if (wp == kFrameTimer) Step(h);
        return 0;
    case ACM_OPENA: return Open(h, reinterpret_cast<HINSTANCE>(wp), reinterpret_cast<LPCSTR>(lp));
    case ACM_PLAY:
        // A low word of 0xFFFF is read as -1, endless. The range is unsigned: MAKELPARAM(0, -1)
        // gives from 0 and to 0xFFFF, the whole clip.
        return Play(h, static_cast<int>(static_cast<short>(LOWORD(wp))) == -1 ? -1 : static_cast<int>(wp),
                    LOWORD(static_cast<uintptr_t>(lp)), HIWORD(static_cast<uintptr_t>(lp)));
    case ACM_STOP: Stop(h); return TRUE;
    case ACM_ISPLAYING: return With(h, [](Anim& a) { return a.playing ? TRUE : FALSE; });
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

} // namespace

namespace ui {

bool ReadAvi(const uint8_t* data, size_t size, AviClip* clip, std::string* error)
{
    Reader r{data, size, error};
    if (!data || size < 12 || !Is(data, "RIFF") || !Is(data + 8, "AVI ")) return r.Fail("not an AVI file");
    // The size in the RIFF header leaves out its first 8 bytes. Taking the smaller value keeps the
    // walk inside the buffer when the header claims more than there is.
    const size_t end = std::min(size, static_cast<size_t>(U32(data + 4)) + 8);
    Format format;
    bool haveFormat = false, haveVideo = false;
    DWORD rate = 0;
    std::vector<std::pair<const uint8_t*, size_t>> chunks;
    // Walks chunks and LISTs (hdrl, strl, movi, rec) without recursion.
    size_t at = 12;
    std::vector<size_t> listEnds{end};
    size_t guard = 0;
    while (!listEnds.empty()) {
        if (++guard > 1000000) return r.Fail("too many chunks");
        const size_t limit = listEnds.back();
        // No room for another chunk header: go on in the enclosing list from this one's end.
        // Passing this test also keeps limit - at - 8 below from wrapping.
        if (at + 8 > limit) {
            at = limit;
            listEnds.pop_back();
            continue;
        }
        const uint8_t* id = data + at;
        const size_t length = U32(data + at + 4);
        if (length > limit - at - 8) return r.Fail("chunk runs past its list");
        if (Is(id, "LIST")) {
            if (length < 4) return r.Fail("empty list");
            if (listEnds.size() > 8) return r.Fail("lists nested too deep");
            listEnds.push_back(at + 8 + length);
            // Steps over the id, the length and the list's type only, so the list's own chunks
            // come next.
            at += 12;
            continue;
        }
        const uint8_t* body = data + at + 8;
        if (Is(id, "avih") && length >= 4) {
            rate = U32(body);
        } else if (Is(id, "strh") && length >= 4) {
            // A strf is taken only after a "vids" header, so the format of an audio stream listed
            // earlier is passed over.
            if (!haveVideo && Is(body, "vids")) haveVideo = true;
        } else if (Is(id, "strf") && haveVideo && !haveFormat) {
            if (!ReadFormat(r, body, length, &format)) return false;
            haveFormat = true;
        } else if (id[2] == 'd' && (id[3] == 'b' || id[3] == 'c') && id[0] == '0' && id[1] == '0') {
            if (chunks.size() >= kMaxFrames) return r.Fail("more than 10,000 frames");
            chunks.emplace_back(body, length);
        }
        // Chunks start at even offsets: a body of 5 bytes is followed by one pad byte.
        at += 8 + length + (length & 1);
    }
    if (!haveFormat) return r.Fail("no video stream format");
    const int h = std::abs(format.height);
    if (format.width <= 0 || h <= 0 || format.width > kMaxSide || h > kMaxSide) return r.Fail("bad frame size");
    const bool rle = format.compression == 1 && format.bits == 8;
    if (!(format.compression == 0 && (format.bits == 8 || format.bits == 24 || format.bits == 32)) && !rle)
        return r.Fail("frames neither uncompressed 8, 24 or 32 bits nor RLE8");
    // With this refused, RLE frames are always drawn from the bottom row up.
    if (rle && format.height < 0) return r.Fail("RLE frames stored from the top");
    if (chunks.empty()) return r.Fail("no frames");
    if (static_cast<uint64_t>(format.width) * static_cast<uint64_t>(h) * chunks.size() > kMaxPixels)
        return r.Fail("more than 64 M pixels");
    // Built aside, so a frame that fails to decode leaves the caller's clip as it was.
    AviClip out;
    out.width = format.width;
    out.height = h;
    out.microsecondsPerFrame = rate;
    for (auto& [p, n] : chunks) {
        std::vector<uint32_t> frame;
        // An empty first chunk has nothing to repeat and is decoded: RLE gives a black frame,
        // uncompressed data fails as too short.
        if (n == 0 && !out.frames.empty()) { // an empty chunk repeats the frame before
            out.frames.push_back(out.frames.back());
            continue;
        }
        if (rle && !out.frames.empty()) frame = out.frames.back(); // RLE draws over the frame before
        if (!DecodeFrame(r, format, p, n, &frame)) return false;
        out.frames.push_back(std::move(frame));
    }
    *clip = std::move(out);
    return true;
}

void RegisterAviResource(HINSTANCE module, WORD id, std::vector<uint8_t> bytes)
{
    Resources& r = resources();
    std::lock_guard lk(r.lock);
    r.avis[{module, id}] = std::move(bytes);
}

// Tries the module's own clip, then the one registered under the null module. The bytes are copied
// out under the lock; a null out only asks whether the clip exists.
bool FindAviResource(HINSTANCE module, WORD id, std::vector<uint8_t>* out)
{
    Resources& r = resources();
    std::lock_guard lk(r.lock);
    auto it = r.avis.find({module, id});
    if (it == r.avis.end()) it = r.avis.find({nullptr, id});
    if (it == r.avis.end()) return false;
    if (out) *out = it->second;
    return true;
}

int AnimateFrame(HWND control)
{
    return With(control, [](Anim& a) { return a.open ? a.frame : -1; });
}

void RegisterAnimateClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = AnimateProc;
        wc.lpszClassName = "SysAnimate32";
        RegisterClassExA(&wc);
    });
}

} // namespace ui
