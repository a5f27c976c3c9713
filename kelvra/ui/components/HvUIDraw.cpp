#include "ui/components/HvUIDraw.h"

#include <fstream>
#include <map>
#include <vector>

#include "foundation/HvFileData.h"
#include "foundation/HvFileName.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvRenderDevice.h"
#include "render/images/HvImage.h"
#include "render/surfaces/HvSurface.h"
#include "ui/components/HvUISurface.h"

namespace {

struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

std::string g_folder;
std::map<std::u16string, IDirect3DTexture8*> g_textures;
IDirect3DDevice8* g_texturesDevice = nullptr;
const std::u16string* g_lastName = nullptr; // a key of g_textures
IDirect3DTexture8* g_lastTexture = nullptr;

uint32_t Argb(const HvColor& c)
{
    auto byte = [](float v) { return uint32_t(!(v > 0) ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f); };
    return byte(c.alpha) << 24 | byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
}

// A name missing from the texture folder is asked of the data finder, which
// knows the data's sub-folders and the mods (the screens' pictures lie in
// "shell\").
bool ReadFoundImage(const std::string& file, HvImage& image)
{
    HvFileData* finder = HvFileData::Get();
    if (!finder) return false;
    std::string game = file;
    for (char& c : game)
        if (c == '/') c = '\\';
    HvFileName found;
    found.SetFileNameAndResolve(HvString(game.c_str()));
    if (!found.IsFound()) return false;
    std::istream* in = found.OpenReadBinary();
    const bool read = in && in->good() && image.Read(*in);
    finder->CloseStreams(found.GetFileName());
    return read;
}

IDirect3DTexture8* Texture(IDirect3DDevice8* d3d, const std::u16string& name)
{
    if (name.empty()) return nullptr;
    if (g_texturesDevice != d3d) HvUIDraw::Reset();
    g_texturesDevice = d3d;
    // Surfaces in a row mostly share a texture: the last one found is
    // tried before the map.
    if (g_lastName && *g_lastName == name) return g_lastTexture;
    auto it = g_textures.find(name);
    if (it != g_textures.end()) {
        g_lastName = &it->first;
        g_lastTexture = it->second;
        return it->second;
    }
    IDirect3DTexture8* texture = nullptr;
    std::string file;
    for (char16_t c : name) file += c == u'\\' ? '/' : char(c < 128 ? c : '_');
    std::ifstream in(g_folder + "/" + file, std::ios::binary);
    HvImage image;
    bool read = in && image.Read(in);
    if (!in.is_open()) read = ReadFoundImage(file, image);
    if (read && image.width && image.height && !image.indexed) {
        if (SUCCEEDED(d3d->CreateTexture(image.width, image.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                         &texture))) {
            D3DLOCKED_RECT lock{};
            if (SUCCEEDED(texture->LockRect(0, &lock, nullptr, 0))) {
                const uint32_t bpp = image.bytesPerPixel;
                for (uint32_t y = 0; y < image.height; ++y) {
                    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch);
                    for (uint32_t x = 0; x < image.width; ++x) {
                        int r = 0, g = 0, b = 0, a = 255;
                        image.UnpackPixel(image.pixels.data() + (size_t(y) * image.width + x) * bpp, r, g, b, a);
                        if (image.alphaBits == 0) a = 255;
                        row[x] = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
                    }
                }
                texture->UnlockRect(0);
            }
        }
    }
    g_textures[name] = texture; // a texture that cannot be made is not tried again
    return texture;
}

// The states a surface sets, in the order they are asked for, set and put back.
constexpr D3DRENDERSTATETYPE kStates[] = {D3DRS_ZENABLE,          D3DRS_ZWRITEENABLE, D3DRS_LIGHTING,
                                          D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,     D3DRS_DESTBLEND,
                                          D3DRS_ALPHATESTENABLE,  D3DRS_CULLMODE,     D3DRS_FOGENABLE,
                                          D3DRS_FILLMODE};
constexpr D3DTEXTURESTAGESTATETYPE kStage[] = {D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                               D3DTSS_ALPHAOP,   D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2,
                                               D3DTSS_MINFILTER, D3DTSS_MAGFILTER};

// One device value the drawer changes. The device is asked once, at the
// first surface since the last put-back (queries cost no call on the
// device's side); after that the drawer knows what the device holds and sets
// only a value that differs. The put-back restores the value asked for, and
// nothing where the device already holds it. A value the device cannot tell
// is set and left, as there is nothing to put back.
struct HeldValue {
    bool known = false, got = false;
    DWORD saved = 0, current = 0;

    template <class Get, class Set>
    void Want(DWORD wanted, Get get, Set set)
    {
        if (!known) {
            known = true;
            got = get(&saved);
            current = saved;
            if (!got) {
                set(wanted);
                current = wanted;
                return;
            }
        }
        if (current != wanted) {
            set(wanted);
            current = wanted;
        }
    }
    template <class Set>
    void PutBack(Set set)
    {
        if (known && got && current != saved) set(saved);
        known = false;
    }
};

struct HeldTexture {
    bool known = false, got = false;
    IDirect3DBaseTexture8* saved = nullptr; // a reference, from the query
    IDirect3DBaseTexture8* current = nullptr;
};

// What the drawer changed on the device since its last put-back. Outside a
// frame every surface puts back at once; inside one the states stay lent to
// the UI until the frame ends or another drawer reclaims them.
struct Held {
    IDirect3DDevice8* device = nullptr;
    int frames = 0;
    bool lent = false;
    int key = -1; // the choices of the last surface's states; -1 after a put-back
    HeldValue states[std::size(kStates)], stage[std::size(kStage)], stage1, shader;
    HeldTexture texture;
};
Held g_held;

void PutBackNow()
{
    Held& held = g_held;
    IDirect3DDevice8* d3d = held.device;
    if (!d3d) return;
    held.shader.PutBack([&](DWORD value) { d3d->SetVertexShader(value); });
    held.stage1.PutBack([&](DWORD value) { d3d->SetTextureStageState(1, D3DTSS_COLOROP, value); });
    if (held.texture.known) {
        if (held.texture.got && held.texture.current != held.texture.saved) d3d->SetTexture(0, held.texture.saved);
        if (held.texture.saved) held.texture.saved->Release();
        held.texture = {};
    }
    for (size_t i = 0; i < std::size(kStage); ++i)
        held.stage[i].PutBack([&](DWORD value) { d3d->SetTextureStageState(0, kStage[i], value); });
    for (size_t i = 0; i < std::size(kStates); ++i)
        held.states[i].PutBack([&](DWORD value) { d3d->SetRenderState(kStates[i], value); });
    held.device = nullptr;
    held.key = -1;
}

void WantStates(Held& held, IDirect3DDevice8* d3d, const DWORD (&values)[std::size(kStates)],
                const DWORD (&stageValues)[std::size(kStage)])
{
    for (size_t i = 0; i < std::size(kStates); ++i)
        held.states[i].Want(
            values[i], [&](DWORD* value) { return SUCCEEDED(d3d->GetRenderState(kStates[i], value)); },
            [&](DWORD value) { d3d->SetRenderState(kStates[i], value); });
    for (size_t i = 0; i < std::size(kStage); ++i)
        held.stage[i].Want(
            stageValues[i], [&](DWORD* value) { return SUCCEEDED(d3d->GetTextureStageState(0, kStage[i], value)); },
            [&](DWORD value) { d3d->SetTextureStageState(0, kStage[i], value); });
}

// Called by the render device when another drawer reclaims the states.
void Reclaimed()
{
    g_held.lent = false;
    PutBackNow();
}

} // namespace

namespace HvUIDraw {

void Install(const std::string& textureFolder)
{
    g_folder = textureFolder;
    HvUISurface::SetDrawer(&Draw);
}

const std::string& TextureFolder() { return g_folder; }

void Uninstall()
{
    if (HvUISurface::GetDrawer() == &Draw) HvUISurface::SetDrawer(nullptr);
    Reset();
}

void Reset()
{
    // What the frame holds goes back while the device is still there.
    PutBack();
    for (auto& [name, t] : g_textures)
        if (t) t->Release();
    g_textures.clear();
    g_texturesDevice = nullptr;
    g_lastName = nullptr;
    g_lastTexture = nullptr;
}

void Draw(const HvUISurface& surface)
{
    auto* device = dynamic_cast<HvD3D8RenderDevice*>(HvRenderDevice::Get());
    IDirect3DDevice8* d3d = device ? device->Device() : nullptr;
    const int32_t quads = surface.DrawnQuads();
    if (!d3d || quads <= 0) return;
    const float w = float(device->GetWidth()), h = float(device->GetHeight());
    // One buffer for every draw: it only grows, so a frame allocates nothing
    // (and a small surface after the text's large one fills nothing anew).
    static std::vector<Vertex> v;
    const size_t count = size_t(quads) * 6;
    if (v.size() < count) v.resize(count);
    Vertex* out = v.data();
    for (int32_t q = 0; q < quads; ++q) {
        const HvUIVertex* c = &surface.vertices[size_t(q) * 4];
        Vertex corner[4];
        for (int i = 0; i < 4; ++i) corner[i] = {c[i].x * w, c[i].y * h, 0, 1, Argb(c[i].colour), c[i].s, c[i].t};
        for (int i : {2, 3, 0, 3, 1, 0}) *out++ = corner[i];
    }
    // A video's frames carry no alpha (the decoder leaves it 0): they are
    // drawn opaque.
    const bool video = surface.textureSurface && surface.textureSurface->videoTexture;
    IDirect3DBaseTexture8* texture = video ? surface.textureSurface->videoTexture : Texture(d3d, surface.texture);
    const bool additive = surface.blendKey[0] == 1;
    const DWORD values[] = {FALSE, FALSE, FALSE, DWORD(video ? FALSE : TRUE), D3DBLEND_SRCALPHA,
                            DWORD(additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA), FALSE, D3DCULL_NONE, FALSE,
                            D3DFILL_SOLID};
    const DWORD texOp = texture ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
    const DWORD stageValues[] = {texOp, D3DTA_TEXTURE, D3DTA_DIFFUSE, texOp, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                                 D3DTEXF_POINT, D3DTEXF_POINT};
    Held& held = g_held;
    if (held.device != d3d) {
        PutBack();
        held.device = d3d;
    }
    if (held.frames > 0 && !held.lent) {
        held.lent = true;
        HvRenderDevice::LendStates(&Reclaimed);
    }
    // The states follow from three choices; a surface that makes the same
    // ones as the surface before it has nothing to compare.
    const int key = int(video) | int(additive) << 1 | int(texture != nullptr) << 2;
    if (key != held.key) {
        held.key = key;
        WantStates(held, d3d, values, stageValues);
    }
    if (!held.texture.known) {
        held.texture.known = true;
        held.texture.got = SUCCEEDED(d3d->GetTexture(0, &held.texture.saved));
        held.texture.current = held.texture.saved;
    }
    if (!held.texture.got || held.texture.current != texture) {
        d3d->SetTexture(0, texture);
        held.texture.current = texture;
    }
    held.stage1.Want(
        D3DTOP_DISABLE, [&](DWORD* value) { return SUCCEEDED(d3d->GetTextureStageState(1, D3DTSS_COLOROP, value)); },
        [&](DWORD value) { d3d->SetTextureStageState(1, D3DTSS_COLOROP, value); });
    held.shader.Want(kFvf, [&](DWORD* value) { return SUCCEEDED(d3d->GetVertexShader(value)); },
                     [&](DWORD value) { d3d->SetVertexShader(value); });
    d3d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(count / 3), v.data(), sizeof(Vertex));
    if (held.frames == 0) PutBack();
}

void PutBack()
{
    if (g_held.lent) HvRenderDevice::ReclaimStates();
    // Still lent if another lender came since: ours goes back all the same.
    if (g_held.lent) Reclaimed();
    else PutBackNow();
}

Frame::Frame() { ++g_held.frames; }

Frame::~Frame()
{
    if (--g_held.frames == 0) PutBack();
}

} // namespace HvUIDraw
