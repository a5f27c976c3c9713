// The OpenGL back end. Every device call updates the shared state shadow
// (which checks the arguments as D3D8 does); the GL state is brought in line
// with the shadow at each draw, group by group, only where the group's inputs
// changed since the last draw.
//
// Conventions kept from D3D8:
// - Matrices are row-vector matrices (v * M); GL loads them as they lie in
//   memory, which is the transpose GL's column vectors need.
// - The framebuffer holds D3D's top row first: the projection negates y, so
//   GL's window y equals D3D's screen y, row for row, and glReadPixels hands
//   back the rows top-down. Texture row 0 is v = 0 in both, so textures and
//   render-target textures need no flip. Clockwise in D3D's screen (front by
//   default) is counter-clockwise for GL on those same coordinates.
// - A D3D pixel's centre is at integer coordinates, GL's at half: the
//   projection shifts everything by half a pixel.
// - Depth: D3D's clip z runs from 0 to w; GL's from -w to w: z' = 2z - w, and
//   the viewport's MinZ/MaxZ become glDepthRange.
//
// Not translated (no fixed-function GL form, or not needed by our callers):
// a light's Range (lights reach everywhere; MaxActiveLights stays 8, D3D8
// has no cap bit for it), range fog (the cap is absent), fog taken from the
// specular alpha when both fog modes are NONE, D3DTA_SPECULAR as a combiner
// argument (read as the diffuse colour), per-vertex point size, WRAPn
// texture-coordinate wrapping, the RESULTARG and COLORARG0/ALPHAARG0 of
// three-argument operations, vertex blending, perspective-correct
// interpolation of pre-transformed (XYZRHW) vertices (their rhw is ignored),
// specular and emissive colour from the vertex when lighting (only the
// diffuse and ambient sources follow the vertex colour), writes through a
// locked render target, and gamma ramps (kept in the shadow only).
#include "d3d8/GLDevice.h"

#include "DeviceCommon.h"
#include "GLContext.h"
#include "core/DebugOutput.h"
#include "win/EventPump.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <tuple>
#include <typeinfo>

namespace {

class GLDevice;

// A window of SDL's dummy video driver shows no one its pixels (unless asked
// to save its frames), so a present there stops at the front buffer: reading
// the frame back, its gamma pass and the scaled copy were most of a headless
// game's frame.
bool WindowShowsNothing()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) == "dummy" &&
           !SDL_GetHintBoolean("SDL_VIDEO_DUMMY_SAVE_FRAMES", SDL_FALSE);
}

// ---------------------------------------------------------------------------
// Formats.

struct GLFormat {
    GLint internal = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool compressed = false;
    bool palette = false;  // expanded to RGBA with the current palette when bound
};

// How a D3D8 texture format is uploaded; internal 0 for one that GL cannot hold.
// D3D8's ARGB formats lie in memory as BGRA bytes or as packed shorts with
// red at the top, which GL reads with BGRA and the _REV packed types.
GLFormat GLFormatOf(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    case D3DFMT_X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE};
    case D3DFMT_R8G8B8: return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
    case D3DFMT_R5G6B5: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case D3DFMT_X1R5G5B5: return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case D3DFMT_A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case D3DFMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case D3DFMT_X4R4G4B4: return {GL_RGB4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case D3DFMT_A8: return {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE};
    case D3DFMT_L8: return {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE};
    case D3DFMT_P8:
    case D3DFMT_A8P8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, true};
    // DXT1 keeps its one-bit alpha; the premultiplied DXT2 and DXT4 decode as 3 and 5.
    case D3DFMT_DXT1: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true};
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
    default: return {};
    }
}

// Render targets and back buffers: the colour formats GL can draw into.
GLint GLTargetFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: return GL_RGBA8;
    case D3DFMT_X8R8G8B8: return GL_RGB8;
    case D3DFMT_R5G6B5: return GL_RGB565;
    case D3DFMT_X1R5G5B5: return GL_RGB5;
    case D3DFMT_A1R5G5B5: return GL_RGB5_A1;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Reference counting shared by every object of this back end.

template <class Interface>
class GLObject : public Interface {
public:
    virtual ~GLObject() = default;
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

// What a device must reach when it goes before the objects it made: the
// objects stay usable on the CPU but lose their GL names.
struct GLTracked {
    virtual void OrphanAll() = 0;

protected:
    ~GLTracked() = default;
};

class GLTextureData;

// One level of a texture, a cube face level, an image surface, a render target,
// the back buffer or the automatic depth buffer.
class GLSurface : public GLObject<IDirect3DSurface8>, public GLTracked {
public:
    enum class Kind { Level, Image, RenderTarget, BackBuffer, Depth };

    GLSurface(GLDevice* device, Kind kind, IUnknown* container, GLTextureData* texture, UINT face, UINT level,
              D3DFORMAT format, UINT width, UINT height, DWORD usage, D3DPOOL pool, bool lockable);
    ~GLSurface() override;
    void OrphanAll() override;

    ULONG AddRef() override { return container_ ? container_->AddRef() : GLObject::AddRef(); }
    ULONG Release() override { return container_ ? container_->Release() : GLObject::Release(); }

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override
    {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = desc_;
        return D3D_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    HRESULT LockCpu(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);

    Kind GetKind() const { return kind_; }
    bool Locked() const { return locked_; }
    std::vector<uint8_t>& Bits() { return bits_; }
    // The CPU copy of a surface GL draws into exists from its first read back.
    void HoldCpuCopy()
    {
        if (bits_.size() != desc_.Size) bits_.assign(desc_.Size, 0);
    }
    const D3DSURFACE_DESC& Desc() const { return desc_; }
    GLTextureData* Texture() const { return texture_; }
    UINT Face() const { return face_; }
    UINT Level() const { return level_; }
    // Whether GL holds the pixels (drawn into) rather than the CPU copy.
    bool OnGpu() const;
    // The framebuffer object that draws into this surface (0 for CPU-only ones).
    GLuint Framebuffer();
    GLuint Renderbuffer() const { return renderbuffer_; }
    void ReleaseGL();

private:
    GLDevice* device_;
    Kind kind_;
    IUnknown* container_;
    GLTextureData* texture_;
    UINT face_, level_;
    bool lockable_;
    bool locked_ = false;
    D3DSURFACE_DESC desc_;
    std::vector<uint8_t> bits_;
    GLuint framebuffer_ = 0;
    GLuint renderbuffer_ = 0;
    GLuint depthRenderbuffer_ = 0;
};

// ---------------------------------------------------------------------------
// Resources.

template <class Interface>
class GLResource : public GLObject<Interface>, public GLTracked {
public:
    GLResource(GLDevice* device, D3DRESOURCETYPE type, D3DPOOL pool, UINT bytes);
    ~GLResource() override;

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return type_; }
    D3DPOOL GetPool() override { return pool_; }
    DWORD SetPriority(DWORD priority) override
    {
        const DWORD old = priority_;
        priority_ = priority;
        return old;
    }
    DWORD GetPriority() override { return priority_; }
    void PreLoad() override {}

protected:
    GLDevice* device_;
    D3DRESOURCETYPE type_;
    D3DPOOL pool_;
    UINT bytes_;
    DWORD priority_ = 0;
};

// The pixels of a texture or cube texture: CPU copies of every level, the GL
// texture they go into, and the expansions of a palettised texture, one per
// palette number, each remembering the palette version and pixel version it
// was made from.
class GLTextureData {
public:
    GLTextureData(GLDevice* device, IUnknown* owner, UINT width, UINT height, UINT levels, UINT faces, DWORD usage,
                  D3DFORMAT format, D3DPOOL pool);
    virtual ~GLTextureData();

    GLSurface* At(UINT face, UINT level) const
    {
        return face < faces_ && level < levels_ ? surfaces_[face * levels_ + level] : nullptr;
    }
    GLenum Target() const { return faces_ == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }
    UINT Levels() const { return levels_; }
    D3DFORMAT Format() const { return format_; }
    bool RenderTarget() const { return (usage_ & D3DUSAGE_RENDERTARGET) != 0; }
    void Changed() { ++version_; }
    // Held from a level's lock to its unlock and while the CPU copy is
    // uploaded: a lock may come from another thread (the video player's
    // streaming thread); the upload stays on the device's thread.
    std::recursive_mutex& CpuMutex() { return cpuMutex_; }
    // The GL texture to sample, brought up to date (0 when it cannot be made).
    GLuint Bind(GLDevice& device);
    // The GL texture a render-target level draws into.
    GLuint Storage(GLDevice& device);
    void ReleaseGL();
    void OrphanSurfaces();

protected:
    UINT width_, height_, levels_, faces_;
    DWORD usage_;
    D3DFORMAT format_;
    std::vector<GLSurface*> surfaces_;
    std::atomic<uint64_t> version_{1};
    std::recursive_mutex cpuMutex_;
    GLDevice* textureDevice_;

private:
    void Upload(GLuint name, const std::vector<PALETTEENTRY>* palette);
    struct Copy {
        GLuint name = 0;
        uint64_t version = 0;
        uint64_t paletteVersion = 0;
        UINT palette = 0;
        uint64_t used = 0;
    };
    Copy plain_;
    std::vector<Copy> paletted_;
    uint64_t uses_ = 0;
};

template <class Interface>
class GLTextureBase : public GLResource<Interface>, public GLTextureData {
public:
    GLTextureBase(GLDevice* device, D3DRESOURCETYPE type, UINT width, UINT height, UINT levels, UINT faces,
                  DWORD usage, D3DFORMAT format, D3DPOOL pool, UINT bytes)
        : GLResource<Interface>(device, type, pool, bytes),
          GLTextureData(device, this, width, height, levels, faces, usage, format, pool)
    {
    }
    DWORD SetLOD(DWORD lod) override
    {
        if (this->pool_ != D3DPOOL_MANAGED) return 0;
        const DWORD old = lod_;
        lod_ = std::min<DWORD>(lod, levels_ - 1);
        return old;
    }
    DWORD GetLOD() override { return lod_; }
    DWORD GetLevelCount() override { return levels_; }
    void OrphanAll() override
    {
        this->device_ = nullptr;
        ReleaseGL();
        OrphanSurfaces();
    }

protected:
    HRESULT LevelDesc(UINT level, D3DSURFACE_DESC* desc) const
    {
        if (level >= levels_) return D3DERR_INVALIDCALL;
        return surfaces_[level]->GetDesc(desc);
    }
    HRESULT Surface(UINT face, UINT level, IDirect3DSurface8** surface) const
    {
        GLSurface* s = At(face, level);
        if (!surface || !s) return D3DERR_INVALIDCALL;
        s->AddRef();
        *surface = s;
        return D3D_OK;
    }
    HRESULT Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) const
    {
        GLSurface* s = At(face, level);
        return s ? s->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
    }
    HRESULT Unlock(UINT face, UINT level) const
    {
        GLSurface* s = At(face, level);
        return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
    }
    DWORD lod_ = 0;
};

class GLTexture : public GLTextureBase<IDirect3DTexture8> {
public:
    GLTexture(GLDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
              UINT bytes)
        : GLTextureBase(device, D3DRTYPE_TEXTURE, width, height, levels, 1, usage, format, pool, bytes)
    {
    }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override { return LevelDesc(level, desc); }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override { return Surface(0, level, surface); }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        return Lock(0, level, locked, rect, flags);
    }
    HRESULT UnlockRect(UINT level) override { return Unlock(0, level); }
};

class GLCubeTexture : public GLTextureBase<IDirect3DCubeTexture8> {
public:
    GLCubeTexture(GLDevice* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, UINT bytes)
        : GLTextureBase(device, D3DRTYPE_CUBETEXTURE, edge, edge, levels, 6, usage, format, pool, bytes)
    {
    }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override { return LevelDesc(level, desc); }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) override
    {
        return Surface(face, level, surface);
    }
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override
    {
        return Lock(face, level, locked, rect, flags);
    }
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override { return Unlock(face, level); }
};

// The bytes of a vertex or index buffer: a CPU copy for every pool (managed
// ones must survive anyway, and a lock without DISCARD must see the old
// contents), the GL buffer they go into, and what changed since the upload.
// A DISCARD lock orphans the GL storage at the next upload, so a draw still
// in flight keeps the bytes it was given.
class GLBufferData {
public:
    GLBufferData(UINT length, DWORD usage) : usage_(usage), data_(length, 0) {}
    virtual ~GLBufferData() = default;

    std::vector<uint8_t>& Data() { return data_; }
    HRESULT LockBytes(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT UnlockBytes();
    // The GL buffer brought up to date and bound to the target.
    GLuint Bind(GLDevice& device, GLenum target);
    void ReleaseGL(GLDevice* device);

protected:
    DWORD usage_;
    std::vector<uint8_t> data_;

private:
    std::mutex lock_;
    bool locked_ = false;
    bool discard_ = false;
    bool readOnly_ = false;
    size_t dirtyLow_ = 0, dirtyHigh_ = 0;  // dirty byte range, empty when equal
    UINT lockOffset_ = 0, lockSize_ = 0;
    GLuint name_ = 0;
    bool allocated_ = false;
    // Set under the lock when a lock wrote or discarded since the upload: a
    // draw from an unchanged buffer takes no lock.
    std::atomic<bool> changed_{false};
};

template <class Interface>
class GLBuffer : public GLResource<Interface>, public GLBufferData {
public:
    GLBuffer(GLDevice* device, D3DRESOURCETYPE type, UINT length, DWORD usage, D3DPOOL pool)
        : GLResource<Interface>(device, type, pool, length), GLBufferData(length, usage)
    {
    }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override
    {
        return LockBytes(offset, size, data, flags);
    }
    HRESULT Unlock() override { return UnlockBytes(); }
    ~GLBuffer() override { ReleaseGL(this->device_); }
    void OrphanAll() override
    {
        ReleaseGL(this->device_);
        this->device_ = nullptr;
    }
};

class GLVertexBuffer : public GLBuffer<IDirect3DVertexBuffer8> {
public:
    GLVertexBuffer(GLDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
        : GLBuffer(device, D3DRTYPE_VERTEXBUFFER, length, usage, pool), fvf_(fvf)
    {
    }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override
    {
        if (!desc) return D3DERR_INVALIDCALL;
        desc->Format = D3DFMT_VERTEXDATA;
        desc->Type = D3DRTYPE_VERTEXBUFFER;
        desc->Usage = usage_;
        desc->Pool = pool_;
        desc->Size = UINT(data_.size());
        desc->FVF = fvf_;
        return D3D_OK;
    }

private:
    DWORD fvf_;
};

class GLIndexBuffer : public GLBuffer<IDirect3DIndexBuffer8> {
public:
    GLIndexBuffer(GLDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : GLBuffer(device, D3DRTYPE_INDEXBUFFER, length, usage, pool), format_(format)
    {
    }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override
    {
        if (!desc) return D3DERR_INVALIDCALL;
        desc->Format = format_;
        desc->Type = D3DRTYPE_INDEXBUFFER;
        desc->Usage = usage_;
        desc->Pool = pool_;
        desc->Size = UINT(data_.size());
        return D3D_OK;
    }
    D3DFORMAT Format() const { return format_; }

private:
    D3DFORMAT format_;
};

// What a caller hands over is one of this back end's objects or refused. The
// exact class tells: our classes have internal linkage, so their type
// identities compare as pointers, where dynamic_cast walks the interface
// hierarchy comparing type names on every call of the draw path.
GLTextureData* TextureDataOf(IDirect3DBaseTexture8* texture)
{
    if (!texture) return nullptr;
    const std::type_info& type = typeid(*texture);
    if (type == typeid(GLTexture)) return static_cast<GLTexture*>(texture);
    if (type == typeid(GLCubeTexture)) return static_cast<GLCubeTexture*>(texture);
    return nullptr;
}

GLVertexBuffer* VertexBufferOf(IDirect3DVertexBuffer8* buffer)
{
    return buffer && typeid(*buffer) == typeid(GLVertexBuffer) ? static_cast<GLVertexBuffer*>(buffer) : nullptr;
}

GLIndexBuffer* IndexBufferOf(IDirect3DIndexBuffer8* buffer)
{
    return buffer && typeid(*buffer) == typeid(GLIndexBuffer) ? static_cast<GLIndexBuffer*>(buffer) : nullptr;
}

// ---------------------------------------------------------------------------
// Vertex layout of a fixed-function vertex format.

struct VertexLayout {
    bool rhw = false;
    int position = 0;  // position floats used (3)
    int normal = -1, diffuse = -1, specular = -1;
    int texSets = 0;
    int tex[8] = {};
    UINT size = 0;
    bool operator==(const VertexLayout&) const = default;
};

bool DecodeFVF(DWORD fvf, VertexLayout* out)
{
    VertexLayout l;
    UINT offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW:
        offset = 16;
        l.rhw = true;
        break;
    case D3DFVF_XYZB1: offset = 16; break;
    case 0x008: offset = 20; break;
    case 0x00A: offset = 24; break;
    case 0x00C: offset = 28; break;
    case 0x00E: offset = 32; break;
    default: return false;
    }
    l.position = 3;
    if (fvf & D3DFVF_NORMAL) {
        l.normal = int(offset);
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = int(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = int(offset);
        offset += 4;
    }
    l.texSets = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    if (l.texSets > 8) return false;
    for (int i = 0; i < l.texSets; ++i) {
        l.tex[i] = int(offset);
        offset += 8;
    }
    l.size = offset;
    if (D3DFVFVertexSize(fvf) != 0 && D3DFVFVertexSize(fvf) != l.size) return false;
    *out = l;
    return true;
}

UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLE_FAN;
    }
}

GLenum CompareFunc(DWORD f)
{
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum BlendFactor(DWORD b)
{
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum StencilOp(DWORD op)
{
    switch (op) {
    case 2: return GL_ZERO;
    case 3: return GL_REPLACE;
    case 4: return GL_INCR;
    case 5: return GL_DECR;
    case 6: return GL_INVERT;
    case 7: return GL_INCR_WRAP;
    case 8: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum AddressMode(DWORD a)
{
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

void ColorFloats(D3DCOLOR c, float out[4])
{
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

// Reads a GL colour framebuffer into top-down rows of a D3D colour format.
void ReadFramebuffer(GLuint framebuffer, D3DFORMAT format, UINT width, UINT height, uint8_t* out)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    switch (format) {
    case D3DFMT_R5G6B5: glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGB, GL_UNSIGNED_SHORT_5_6_5, out); break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, out);
        break;
    default: glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_BYTE, out); break;
    }
}

// A draw's arguments, whichever call it came through.
struct DrawCall {
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    UINT vertices = 0;       // vertices or indices to draw
    const uint8_t* base = nullptr;  // client vertex memory, or null for the bound buffer
    UINT stride = 0;
};

// A group of GL state with the inputs it was last set from.
struct StateGroup {
    std::vector<uint32_t> last;
    bool valid = false;
    // True (and remembers the inputs) when they differ from the last ones.
    bool Changed(const std::vector<uint32_t>& now)
    {
        if (valid && now == last) return false;
        last = now;
        valid = true;
        return true;
    }
};

void Push(std::vector<uint32_t>& key, const D3DMATRIX& m)
{
    for (const auto& row : m.m)
        for (float v : row) key.push_back(D3DFloatBits(v));
}

void Push(std::vector<uint32_t>& key, const D3DCOLORVALUE& c)
{
    for (float v : {c.r, c.g, c.b, c.a}) key.push_back(D3DFloatBits(v));
}

// The render states each group of GL state is set from: its key is built
// from them, and setting one of them marks the group for the next draw.
constexpr D3DRENDERSTATETYPE kRasterStates[] = {
    D3DRS_ZENABLE,      D3DRS_ZWRITEENABLE,    D3DRS_ZFUNC,           D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF,
    D3DRS_ALPHAFUNC,    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,       D3DRS_DESTBLEND,       D3DRS_CULLMODE,
    D3DRS_FILLMODE,     D3DRS_SHADEMODE,       D3DRS_DITHERENABLE,    D3DRS_COLORWRITEENABLE, D3DRS_ZBIAS,
    D3DRS_STENCILENABLE, D3DRS_STENCILFAIL,    D3DRS_STENCILZFAIL,    D3DRS_STENCILPASS,     D3DRS_STENCILFUNC,
    D3DRS_STENCILREF,   D3DRS_STENCILMASK,     D3DRS_STENCILWRITEMASK};
// A raster state's place in the raster key; the depth target's presence follows the states.
constexpr size_t RasterAt(D3DRENDERSTATETYPE s)
{
    for (size_t i = 0; i < std::size(kRasterStates); ++i)
        if (kRasterStates[i] == s) return i;
    return std::size(kRasterStates);
}
constexpr size_t kRasterTarget = std::size(kRasterStates);
static_assert(kRasterTarget < 32, "the raster key's places fit a mask");
// The places of the raster key that feed one GL state, as a mask; worked out
// when compiling, so a pass looks nothing up.
consteval uint32_t RasterBits(std::initializer_list<D3DRENDERSTATETYPE> states, bool target = false)
{
    uint32_t bits = target ? 1u << kRasterTarget : 0u;
    for (D3DRENDERSTATETYPE s : states) bits |= 1u << RasterAt(s);
    return bits;
}
constexpr D3DRENDERSTATETYPE kLightingStates[] = {D3DRS_AMBIENT, D3DRS_LOCALVIEWER, D3DRS_NORMALIZENORMALS,
                                                  D3DRS_COLORVERTEX, D3DRS_DIFFUSEMATERIALSOURCE,
                                                  D3DRS_AMBIENTMATERIALSOURCE, D3DRS_EMISSIVEMATERIALSOURCE};
constexpr D3DRENDERSTATETYPE kFogStates[] = {D3DRS_FOGENABLE,  D3DRS_FOGCOLOR, D3DRS_FOGTABLEMODE, D3DRS_FOGVERTEXMODE,
                                             D3DRS_FOGSTART,   D3DRS_FOGEND,   D3DRS_FOGDENSITY};
// POINTSIZE, its minimum, sprites, scaling, the scale factors A, B, C and
// POINTSIZE_MAX (the last four have no names in our header).
constexpr uint32_t kPointStates[] = {154u, 155u, 156u, 157u, 158u, 159u, 160u, 166u};

// Groups of GL state whose inputs may have changed since the last draw. A
// group not marked is not looked at; a marked one still compares its key, so
// a value set again as it was costs no GL call.
enum : uint32_t {
    kDirtyRaster = 1u << 0,
    kDirtyTransforms = 1u << 1,
    kDirtyLighting = 1u << 2,
    kDirtyFog = 1u << 3,
    kDirtyStages = 1u << 4,
    kDirtyPoints = 1u << 5,
    kDirtyArrays = 1u << 6,
    kDirtyAll = (1u << 7) - 1,
};

// The groups each render state feeds.
struct RenderStateGroups {
    std::array<uint8_t, kD3DRenderStateCount> of{};
    std::array<uint32_t, kD3DRenderStateCount> rasterPlace{};  // a raster state's place in the key, as a bit
    constexpr RenderStateGroups()
    {
        for (size_t i = 0; i < std::size(kRasterStates); ++i) rasterPlace[kRasterStates[i]] = 1u << i;
        for (auto s : kRasterStates) of[s] |= kDirtyRaster;
        for (auto s : kLightingStates) of[s] |= kDirtyLighting;
        for (auto s : kFogStates) of[s] |= kDirtyFog;
        for (auto s : kPointStates) of[s] |= kDirtyPoints;
        of[D3DRS_LIGHTING] |= kDirtyLighting;
        of[D3DRS_SPECULARENABLE] |= kDirtyLighting | kDirtyArrays;
        of[D3DRS_CLIPPLANEENABLE] |= kDirtyTransforms;
        of[D3DRS_TEXTUREFACTOR] |= kDirtyStages;
    }
};
constexpr RenderStateGroups kRenderStateGroups;

// What a GL back buffer can be, on top of what any device takes.
bool GLTargetOk(const D3DPRESENT_PARAMETERS& params)
{
    return GLTargetFormat(params.BackBufferFormat) != 0 && params.BackBufferWidth <= 8192 &&
           params.BackBufferHeight <= 8192;
}

bool ValidParams(const D3D8RecordingConfig& config, UINT adapter, D3DPRESENT_PARAMETERS& params)
{
    return D3D8ValidParams(config, adapter, params, GLTargetOk);
}

class GLDevice : public GLObject<IDirect3DDevice8> {
public:
    GLDevice(IDirect3D8* d3d, const D3D8RecordingConfig& config, UINT adapter, HWND window,
             const D3DPRESENT_PARAMETERS& params, std::unique_ptr<D3D8GLContext> context);
    ~GLDevice() override;

    // Bookkeeping of the objects the device made (from any thread).
    void Created(GLTracked* object, D3DPOOL pool, UINT bytes)
    {
        std::lock_guard lock(books_);
        tracked_.push_back(object);
        if (pool == D3DPOOL_DEFAULT) {
            ++liveDefault_;
            usedMemory_ += bytes;
        }
    }
    void Destroyed(GLTracked* object, const void* self, D3DPOOL pool, UINT bytes)
    {
        std::lock_guard lock(books_);
        tracked_.erase(std::remove(tracked_.begin(), tracked_.end(), object), tracked_.end());
        if (pool == D3DPOOL_DEFAULT) {
            --liveDefault_;
            usedMemory_ -= bytes;
        }
        state_.Forget(self);
    }
    // GL names go now on the owner thread, or wait for its next call.
    void DeleteName(void (*deleter)(GLsizei, const GLuint*), GLuint name)
    {
        if (name == 0) return;
        if (context_->OnOwnerThread() && context_->MakeCurrent()) {
            deleter(1, &name);
            Deleted();
            return;
        }
        std::lock_guard lock(books_);
        pendingDeletes_.push_back({deleter, name});
        deletesPending_.store(true, std::memory_order_release);
    }
    bool OwnerThread() const { return context_->OnOwnerThread(); }
    // Binds a buffer name to the array or element target unless GL has it bound there already.
    void BindBuffer(GLenum target, GLuint name)
    {
        BufferBinding& bound = target == GL_ARRAY_BUFFER ? arrayBinding_ : elementBinding_;
        if (bound.known && bound.name == name) return;
        glBindBuffer(target, name);
        bound = {name, true};
    }
    // Reads a GPU-held surface into its CPU copy.
    bool ReadBack(GLSurface* surface);
    GLuint WhiteTexture() const { return white_; }
    // The current palette's entries and version (null when none is current).
    const std::vector<PALETTEENTRY>* CurrentPalette(UINT* number, uint64_t* version)
    {
        const UINT n = state_.CurrentTexturePalette();
        auto it = palettes_.find(n);
        if (it == palettes_.end()) return nullptr;
        *number = n;
        *version = it->second.version;
        return &it->second.entries;
    }
    bool ReadRenderTarget(UINT* width, UINT* height, std::vector<uint8_t>* rgba);
    std::string Renderer();
    UINT WindowPresents() const { return windowPresents_; }
    uint64_t Draws() const { return draws_; }

    // IDirect3DDevice8
    HRESULT TestCooperativeLevel() override { return Enter() ? D3D_OK : D3DERR_INVALIDCALL; }
    UINT GetAvailableTextureMem() override
    {
        std::lock_guard lock(books_);
        return usedMemory_ >= config_.textureMemory ? 0 : UINT(config_.textureMemory - usedMemory_);
    }
    HRESULT GetDirect3D(IDirect3D8** d3d) override
    {
        if (!d3d) return D3DERR_INVALIDCALL;
        d3d_->AddRef();
        *d3d = d3d_;
        return D3D_OK;
    }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override
    {
        if (!caps) return D3DERR_INVALIDCALL;
        *caps = config_.caps;
        caps->AdapterOrdinal = adapter_;
        return D3D_OK;
    }
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override
    {
        if (!mode) return D3DERR_INVALIDCALL;
        if (params_.Windowed) *mode = config_.adapters[adapter_].current;
        else
            *mode = {params_.BackBufferWidth, params_.BackBufferHeight, params_.FullScreen_RefreshRateInHz,
                     params_.BackBufferFormat};
        return D3D_OK;
    }
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) override
    {
        if (!surface || index > params_.BackBufferCount) return D3DERR_INVALIDCALL;
        backBuffer_->AddRef();
        *surface = backBuffer_;
        return D3D_OK;
    }
    void SetGammaRamp(DWORD, const D3DGAMMARAMP* ramp) override
    {
        if (ramp && Enter()) state_.SetGammaRamp(*ramp);
    }
    void GetGammaRamp(D3DGAMMARAMP* ramp) override
    {
        if (ramp) *ramp = state_.GammaRamp();
    }

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override;
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, BOOL lockable,
                               IDirect3DSurface8** surface) override;
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count, IDirect3DSurface8* dest,
                      const POINT* destPoints) override;
    HRESULT GetFrontBuffer(IDirect3DSurface8* dest) override;
    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** target) override
    {
        if (!target) return D3DERR_INVALIDCALL;
        renderTarget_->AddRef();
        *target = renderTarget_;
        return D3D_OK;
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** depth) override
    {
        if (!depth) return D3DERR_INVALIDCALL;
        *depth = depthTarget_;
        if (!depthTarget_) return D3DERR_NOTFOUND;
        depthTarget_->AddRef();
        return D3D_OK;
    }

    HRESULT BeginScene() override { return Enter() ? state_.BeginScene() : D3DERR_INVALIDCALL; }
    HRESULT EndScene() override
    {
        if (!Enter()) return D3DERR_INVALIDCALL;
        const HRESULT hr = state_.EndScene();
        if (SUCCEEDED(hr)) glFlush();
        return hr;
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override
    {
        if (!Enter()) return D3DERR_INVALIDCALL;
        // World, view and projection place the geometry; the view also places
        // lights, texture matrices feed their stage.
        dirty_ |= kDirtyTransforms | kDirtyLighting | kDirtyStages;
        return state_.SetTransform(state, matrix);
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override
    {
        return state_.GetTransform(state, matrix);
    }
    HRESULT SetViewport(const D3DVIEWPORT8* v) override
    {
        if (!Enter()) return D3DERR_INVALIDCALL;
        if (v && (v->Width == 0 || v->Height == 0 || uint64_t(v->X) + v->Width > renderTarget_->Desc().Width ||
                  uint64_t(v->Y) + v->Height > renderTarget_->Desc().Height))
            return D3DERR_INVALIDCALL;
        dirty_ |= kDirtyTransforms | kDirtyPoints;
        return state_.SetViewport(v);
    }
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override { return state_.GetViewport(viewport); }
    HRESULT SetMaterial(const D3DMATERIAL8* material) override
    {
        if (!Enter()) return D3DERR_INVALIDCALL;
        dirty_ |= kDirtyLighting;
        return state_.SetMaterial(material);
    }
    HRESULT GetMaterial(D3DMATERIAL8* material) override { return state_.GetMaterial(material); }
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override
    {
        if (!Enter()) return D3DERR_INVALIDCALL;
        dirty_ |= kDirtyLighting;
        return state_.SetLight(index, light);
    }
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override { return state_.GetLight(index, light); }
    HRESULT LightEnable(DWORD index, BOOL enable) override
    {
        if (!Enter()) return D3DERR_INVALIDCALL;
        dirty_ |= kDirtyLighting;
        const HRESULT hr = state_.LightEnable(index, enable);
        if (SUCCEEDED(hr)) {
            enabledLights_.erase(std::remove(enabledLights_.begin(), enabledLights_.end(), index),
                                 enabledLights_.end());
            if (enable) enabledLights_.push_back(index);
        }
        return hr;
    }
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override { return state_.GetLightEnable(index, enable); }
    HRESULT SetClipPlane(DWORD index, const float* plane) override
    {
        if (!Enter()) return D3DERR_INVALIDCALL;
        dirty_ |= kDirtyTransforms;
        return state_.SetClipPlane(index, plane);
    }
    HRESULT GetClipPlane(DWORD index, float* plane) override { return state_.GetClipPlane(index, plane); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        if (!Enter()) return D3DERR_INVALIDCALL;
        // A value set again as it was moves no GL state: no group is marked.
        if (state < kD3DRenderStateCount && state_.RenderState(state) == value) return D3D_OK;
        const HRESULT hr = state_.SetRenderState(state, value);
        if (SUCCEEDED(hr)) {
            dirty_ |= kRenderStateGroups.of[state];
            rasterMoved_ |= kRenderStateGroups.rasterPlace[state];
        }
        return hr;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        return state_.GetRenderState(state, value);
    }
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override
    {
        if (!texture || stage >= kD3DMaxTextureStages) return D3DERR_INVALIDCALL;
        *texture = state_.Texture(stage);
        if (*texture) (*texture)->AddRef();
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override
    {
        if (!Enter() || stage >= kD3DMaxTextureStages) return D3DERR_INVALIDCALL;
        if (texture && !TextureDataOf(texture)) return D3DERR_INVALIDCALL;
        Rebind(state_.Texture(stage), texture);
        // A texture that samples as the one before takes no stage pass.
        texturesSet_ |= 1u << stage;
        return state_.SetTexture(stage, texture);
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override
    {
        return state_.GetTextureStageState(stage, type, value);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        if (!Enter()) return D3DERR_INVALIDCALL;
        // A stage's operation decides whether the later ones run; its
        // coordinate index picks an array.
        dirty_ |= kDirtyStages | kDirtyArrays;
        return state_.SetTextureStageState(stage, type, value);
    }
    HRESULT SetPaletteEntries(UINT number, const PALETTEENTRY* entries) override
    {
        if (!Enter()) return D3DERR_INVALIDCALL;
        const HRESULT hr = state_.SetPaletteEntries(number, entries);
        if (SUCCEEDED(hr)) {
            Palette& p = palettes_[number];
            p.entries.assign(entries, entries + 256);
            p.version = ++paletteVersions_;
        }
        return hr;
    }
    HRESULT GetPaletteEntries(UINT number, PALETTEENTRY* entries) override
    {
        return state_.GetPaletteEntries(number, entries);
    }
    HRESULT SetCurrentTexturePalette(UINT number) override
    {
        return Enter() ? state_.SetCurrentTexturePalette(number) : D3DERR_INVALIDCALL;
    }
    HRESULT GetCurrentTexturePalette(UINT* number) override
    {
        if (!number) return D3DERR_INVALIDCALL;
        *number = state_.CurrentTexturePalette();
        return D3D_OK;
    }

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                 UINT count) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT count,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override;
    HRESULT SetVertexShader(DWORD handle) override
    {
        if (!Enter()) return D3DERR_INVALIDCALL;
        state_.SetVertexShader(handle);
        return D3D_OK;
    }
    HRESULT GetVertexShader(DWORD* handle) override
    {
        if (!handle) return D3DERR_INVALIDCALL;
        *handle = state_.VertexShader();
        return D3D_OK;
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override
    {
        if (!Enter() || stream >= D3D8DeviceState::kMaxStreams) return D3DERR_INVALIDCALL;
        // What is bound was checked when it was bound.
        UINT oldStride = 0;
        if (state_.StreamSource(stream, &oldStride) == buffer && oldStride == stride) return D3D_OK;
        if (buffer && !VertexBufferOf(buffer)) return D3DERR_INVALIDCALL;
        Rebind(state_.StreamSource(stream, nullptr), buffer);
        return state_.SetStreamSource(stream, buffer, stride);
    }
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) override
    {
        if (!buffer || !stride || stream >= D3D8DeviceState::kMaxStreams) return D3DERR_INVALIDCALL;
        *buffer = state_.StreamSource(stream, stride);
        if (*buffer) (*buffer)->AddRef();
        return D3D_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex) override
    {
        if (!Enter()) return D3DERR_INVALIDCALL;
        UINT oldBase = 0;
        if (state_.Indices(&oldBase) == buffer && oldBase == baseVertex) return D3D_OK;
        if (buffer && !IndexBufferOf(buffer)) return D3DERR_INVALIDCALL;
        Rebind(state_.Indices(nullptr), buffer);
        state_.SetIndices(buffer, baseVertex);
        return D3D_OK;
    }
    HRESULT GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertex) override
    {
        if (!buffer || !baseVertex) return D3DERR_INVALIDCALL;
        *buffer = state_.Indices(baseVertex);
        if (*buffer) (*buffer)->AddRef();
        return D3D_OK;
    }

private:
    struct Palette {
        std::vector<PALETTEENTRY> entries;
        uint64_t version = 0;
    };

    static void Rebind(IUnknown* old, IUnknown* now)
    {
        if (now) now->AddRef();
        if (old) old->Release();
    }
    // Every device call starts here: refused off the owner thread; otherwise
    // the context is made current and names freed elsewhere are deleted.
    bool Enter();
    void MakeSwapChain();
    void DropSwapChain();
    void FullViewport();
    void Invalidate();
    // After GL names were deleted: a deleted buffer is unbound from its
    // targets and from the arrays, and its name may come back for another
    // one, so the bindings and the arrays are given again.
    void Deleted()
    {
        dirty_ |= kDirtyArrays;
        arrayBinding_.known = elementBinding_.known = false;
    }
    bool CheckTextureArgs(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          D3DRESOURCETYPE type) const;
    bool Claim(D3DPOOL pool, uint64_t bytes);
    // The common tail of every draw: GL state from the shadow, the vertex
    // arrays, then the draw itself.
    HRESULT BeginDraw(D3DPRIMITIVETYPE type, UINT count, VertexLayout* layout, UINT* vertices);
    void BindTarget();
    // Everything a draw needs but its arrays and the call itself.
    void Apply(const VertexLayout& layout);
    void ApplyRaster();
    void ApplyTransforms(const VertexLayout& layout);
    void ApplyLighting(const VertexLayout& layout);
    void ApplyFog(const VertexLayout& layout);
    void ApplyStages(const VertexLayout& layout);
    void ApplyPoints();
    void SetArrays(const VertexLayout& layout, GLuint buffer, const uint8_t* base, UINT stride);
    void BindStageTextures(const VertexLayout& layout);
    void SetCombiner(UINT unit, bool alpha, DWORD op, DWORD arg1, DWORD arg2);
    // Makes unit the active texture unit, asking GL only when it is another.
    void ActiveUnit(GLint unit)
    {
        if (unit == activeUnit_) return;
        glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        activeUnit_ = unit;
    }

    IDirect3D8* d3d_;
    const D3D8RecordingConfig& config_;
    UINT adapter_;
    HWND window_;
    D3DPRESENT_PARAMETERS params_;
    std::unique_ptr<D3D8GLContext> context_;
    D3D8DeviceState state_;
    GLSurface* backBuffer_ = nullptr;
    // What the last Present showed: the back buffer copied on the GPU.
    GLSurface* front_ = nullptr;
    GLSurface* depth_ = nullptr;
    GLSurface* renderTarget_ = nullptr;
    GLSurface* depthTarget_ = nullptr;
    GLuint attachedDepth_ = 0;
    GLuint boundFramebuffer_ = 0;
    GLuint white_ = 0;
    std::array<GLuint, kD3DMaxTextureStages> samplers_{};
    GLint units_ = 1;
    std::map<UINT, Palette> palettes_;
    uint64_t paletteVersions_ = 0;
    std::vector<DWORD> enabledLights_;
    // The raster group runs on most draws: its key has a fixed size.
    struct RasterGroup {
        std::array<uint32_t, kRasterTarget + 1> last{};
        bool valid = false;
    } raster_;
    uint32_t rasterMoved_ = 0;  // the raster states set to another value since the last pass, by place
    StateGroup transforms_, lighting_, fog_, points_;
    uint32_t dirty_ = kDirtyAll;
    // The units the stages ran on at the last whole pass, with what they bound.
    struct StageTexture {
        GLTextureData* texture = nullptr;  // null: the white texture
        GLenum target = GL_TEXTURE_2D;
        DWORD lod = 0;
        UINT levels = 1;
    };
    std::array<StageTexture, kD3DMaxTextureStages> stageTextures_{};
    GLint runningUnits_ = 0;
    uint32_t texturesSet_ = 0;  // the stages given a texture since the last draw
    // The layout inputs of the groups, as of the last draw.
    struct LayoutInputs {
        bool rhw = false;
        int diffuse = -1, texSets = 0;
        bool operator==(const LayoutInputs&) const = default;
    } lastLayout_;
    // The vertex arrays as last specified: the array buffer bound then (0 for
    // the caller's memory), the base and stride, and the layout.
    struct ArrayInputs {
        GLuint buffer = 0;
        const uint8_t* base = nullptr;
        UINT stride = 0;
        VertexLayout layout;
    } arrays_;
    std::array<StateGroup, kD3DMaxTextureStages> stages_, samplerStates_;
    std::vector<uint32_t> key_;
    GLint activeUnit_ = -1;             // the active texture unit GL was last given; -1: not known
    // The buffers bound to the array and element targets as GL last heard.
    struct BufferBinding {
        GLuint name = 0;
        bool known = false;
    };
    BufferBinding arrayBinding_, elementBinding_;
    // The vertex format last decoded.
    struct DecodedFVF {
        DWORD fvf = 0;
        VertexLayout layout;
        bool valid = false;
    } decoded_;
    std::vector<uint8_t> scratch_;
    UINT windowPresents_ = 0;
    uint64_t draws_ = 0;
    bool warnedThread_ = false;

    std::mutex books_;
    std::vector<GLTracked*> tracked_;
    UINT liveDefault_ = 0;
    uint64_t usedMemory_ = 0;
    std::vector<std::pair<void (*)(GLsizei, const GLuint*), GLuint>> pendingDeletes_;
    std::atomic<bool> deletesPending_{false};
};

// --- surfaces -------------------------------------------------------------

GLSurface::GLSurface(GLDevice* device, Kind kind, IUnknown* container, GLTextureData* texture, UINT face, UINT level,
                     D3DFORMAT format, UINT width, UINT height, DWORD usage, D3DPOOL pool, bool lockable)
    : device_(device), kind_(kind), container_(container), texture_(texture), face_(face), level_(level),
      lockable_(lockable)
{
    desc_.Format = format;
    desc_.Type = D3DRTYPE_SURFACE;
    desc_.Usage = usage;
    desc_.Pool = pool;
    desc_.Width = width;
    desc_.Height = height;
    desc_.Size = D3DFormatLevelSize(format, width, height);
    // GL holds the pixels of a render target, a back buffer and a depth
    // buffer: their CPU copy waits for a read back (a depth buffer is never
    // read), so a frame's targets are not held twice.
    if (!OnGpu() && kind_ != Kind::Depth) bits_.assign(desc_.Size, 0);
    if (kind_ == Kind::Image || kind_ == Kind::RenderTarget) device_->Created(this, pool, 0);
}

GLSurface::~GLSurface()
{
    if (device_) {
        ReleaseGL();
        if (kind_ == Kind::Image || kind_ == Kind::RenderTarget)
            device_->Destroyed(this, static_cast<IDirect3DSurface8*>(this), desc_.Pool, 0);
    }
}

void GLSurface::OrphanAll()
{
    ReleaseGL();
    device_ = nullptr;
}

void GLSurface::ReleaseGL()
{
    if (!device_) return;
    device_->DeleteName(glDeleteFramebuffers, framebuffer_);
    device_->DeleteName(glDeleteRenderbuffers, renderbuffer_);
    framebuffer_ = renderbuffer_ = 0;
}

bool GLSurface::OnGpu() const
{
    return kind_ == Kind::RenderTarget || kind_ == Kind::BackBuffer || (texture_ && texture_->RenderTarget());
}

GLuint GLSurface::Framebuffer()
{
    if (framebuffer_ || !device_) return framebuffer_;
    if (kind_ == Kind::RenderTarget || kind_ == Kind::BackBuffer) {
        glGenRenderbuffers(1, &renderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GLenum(GLTargetFormat(desc_.Format)), GLsizei(desc_.Width),
                              GLsizei(desc_.Height));
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
    } else if (kind_ == Kind::Depth) {
        glGenRenderbuffers(1, &renderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(desc_.Width), GLsizei(desc_.Height));
        return 0;
    } else if (texture_ && texture_->RenderTarget()) {
        const GLuint name = texture_->Storage(*device_);
        if (!name) return 0;
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        const GLenum target =
            texture_->Target() == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face_ : GL_TEXTURE_2D;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name, GLint(level_));
    }
    return framebuffer_;
}

HRESULT GLSurface::GetDevice(IDirect3DDevice8** device)
{
    if (!device || !device_) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT GLSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (!texture_) return LockCpu(locked, rect, flags);
    // Another thread's lock is waited for; this thread's own is refused.
    texture_->CpuMutex().lock();
    HRESULT hr = LockCpu(locked, rect, flags);
    if (hr != D3D_OK) texture_->CpuMutex().unlock();
    return hr;
}

HRESULT GLSurface::LockCpu(D3DLOCKED_RECT* locked, const RECT* rect, DWORD)
{
    if (!locked || locked_ || !lockable_ || kind_ == Kind::Depth) return D3DERR_INVALIDCALL;
    const UINT pitch = D3DFormatPitch(desc_.Format, desc_.Width);
    if (pitch == 0) return D3DERR_INVALIDCALL;
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(desc_.Width) || rect->bottom > LONG(desc_.Height) ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        if (D3DFormatIsCompressed(desc_.Format))
            offset = size_t(rect->top / 4) * pitch + size_t(rect->left / 4) * (desc_.Format == D3DFMT_DXT1 ? 8 : 16);
        else
            offset = size_t(rect->top) * pitch + size_t(rect->left) * (pitch / desc_.Width);
    }
    // What GL drew is read back first; that needs the owner thread.
    if (OnGpu() && (!device_ || !device_->ReadBack(this))) return D3DERR_INVALIDCALL;
    locked->Pitch = INT(pitch);
    locked->pBits = bits_.data() + offset;
    locked_ = true;
    return D3D_OK;
}

HRESULT GLSurface::UnlockRect()
{
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    if (texture_ && !texture_->RenderTarget()) texture_->Changed();
    if (texture_) texture_->CpuMutex().unlock();
    return D3D_OK;
}

// --- resources ------------------------------------------------------------

template <class Interface>
GLResource<Interface>::GLResource(GLDevice* device, D3DRESOURCETYPE type, D3DPOOL pool, UINT bytes)
    : device_(device), type_(type), pool_(pool), bytes_(bytes)
{
    device_->Created(this, pool, bytes);
}

template <class Interface>
GLResource<Interface>::~GLResource()
{
    if (device_) device_->Destroyed(this, static_cast<Interface*>(this), pool_, bytes_);
}

template <class Interface>
HRESULT GLResource<Interface>::GetDevice(IDirect3DDevice8** device)
{
    if (!device || !device_) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

GLTextureData::GLTextureData(GLDevice* device, IUnknown* owner, UINT width, UINT height, UINT levels, UINT faces,
                             DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : width_(width), height_(height), levels_(levels), faces_(faces), usage_(usage), format_(format),
      textureDevice_(device)
{
    const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
    for (UINT face = 0; face < faces; ++face)
        for (UINT i = 0; i < levels; ++i)
            surfaces_.push_back(new GLSurface(device, GLSurface::Kind::Level, owner, this, face, i, format,
                                              std::max(1u, width >> i), std::max(1u, height >> i), usage, pool,
                                              lockable));
}

GLTextureData::~GLTextureData()
{
    ReleaseGL();
    for (auto* s : surfaces_) delete s;
}

void GLTextureData::OrphanSurfaces()
{
    for (auto* s : surfaces_) s->OrphanAll();
    textureDevice_ = nullptr;
}

void GLTextureData::ReleaseGL()
{
    if (!textureDevice_) return;
    for (auto* s : surfaces_) s->ReleaseGL();
    textureDevice_->DeleteName(glDeleteTextures, plain_.name);
    plain_ = {};
    for (auto& c : paletted_) textureDevice_->DeleteName(glDeleteTextures, c.name);
    paletted_.clear();
}

GLuint GLTextureData::Storage(GLDevice&)
{
    if (plain_.name) return plain_.name;
    const GLint internal = GLTargetFormat(format_);
    if (!internal) return 0;
    glGenTextures(1, &plain_.name);
    glBindTexture(Target(), plain_.name);
    glTexParameteri(Target(), GL_TEXTURE_MAX_LEVEL, GLint(levels_ - 1));
    for (UINT face = 0; face < faces_; ++face)
        for (UINT level = 0; level < levels_; ++level) {
            const GLenum target = faces_ == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
            glTexImage2D(target, GLint(level), internal, GLsizei(std::max(1u, width_ >> level)),
                         GLsizei(std::max(1u, height_ >> level)), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        }
    plain_.version = version_;
    return plain_.name;
}

void GLTextureData::Upload(GLuint name, const std::vector<PALETTEENTRY>* palette)
{
    std::lock_guard cpu(cpuMutex_);
    const GLFormat f = GLFormatOf(format_);
    glBindTexture(Target(), name);
    glTexParameteri(Target(), GL_TEXTURE_MAX_LEVEL, GLint(levels_ - 1));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    std::vector<uint8_t> expanded;
    for (UINT face = 0; face < faces_; ++face)
        for (UINT level = 0; level < levels_; ++level) {
            GLSurface* s = At(face, level);
            const GLenum target = faces_ == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
            const auto w = GLsizei(s->Desc().Width), h = GLsizei(s->Desc().Height);
            const std::vector<uint8_t>& bits = s->Bits();
            if (f.compressed) {
                glCompressedTexImage2D(target, GLint(level), GLenum(f.internal), w, h, 0, GLsizei(bits.size()),
                                       bits.data());
            } else if (f.palette) {
                // Index (and the A8P8 alpha byte) to RGBA through the palette;
                // a missing palette draws opaque black.
                const size_t pixels = size_t(w) * size_t(h);
                const size_t unit = format_ == D3DFMT_A8P8 ? 2 : 1;
                expanded.assign(pixels * 4, 0);
                for (size_t i = 0; i < pixels && (i + 1) * unit <= bits.size(); ++i) {
                    const uint8_t index = bits[i * unit];
                    uint8_t* out = &expanded[i * 4];
                    if (palette) {
                        const PALETTEENTRY& e = (*palette)[index];
                        out[0] = e.peRed;
                        out[1] = e.peGreen;
                        out[2] = e.peBlue;
                        out[3] = unit == 2 ? bits[i * unit + 1] : e.peFlags;
                    } else {
                        out[3] = 255;
                    }
                }
                glTexImage2D(target, GLint(level), f.internal, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, expanded.data());
            } else {
                glTexImage2D(target, GLint(level), f.internal, w, h, 0, f.format, f.type, bits.data());
            }
        }
}

GLuint GLTextureData::Bind(GLDevice& device)
{
    if (RenderTarget()) return Storage(device);
    const GLFormat f = GLFormatOf(format_);
    if (!f.internal) return 0;
    const uint64_t version = version_;
    if (!f.palette) {
        if (!plain_.name) glGenTextures(1, &plain_.name);
        if (plain_.version != version) {
            Upload(plain_.name, nullptr);
            plain_.version = version;
        }
        return plain_.name;
    }
    // One expansion per palette number, kept while neither the pixels nor
    // that palette change; the least recently used of eight gives way.
    UINT number = 0;
    uint64_t paletteVersion = 0;
    const std::vector<PALETTEENTRY>* palette = device.CurrentPalette(&number, &paletteVersion);
    Copy* copy = nullptr;
    for (auto& c : paletted_)
        if (c.palette == number) copy = &c;
    if (!copy) {
        if (paletted_.size() >= 8) {
            auto oldest = std::min_element(paletted_.begin(), paletted_.end(),
                                           [](const Copy& a, const Copy& b) { return a.used < b.used; });
            device.DeleteName(glDeleteTextures, oldest->name);
            paletted_.erase(oldest);
        }
        paletted_.push_back({});
        copy = &paletted_.back();
        copy->palette = number;
        glGenTextures(1, &copy->name);
    }
    copy->used = ++uses_;
    if (copy->version != version || copy->paletteVersion != paletteVersion) {
        Upload(copy->name, palette);
        copy->version = version;
        copy->paletteVersion = paletteVersion;
    }
    return copy->name;
}

HRESULT GLBufferData::LockBytes(UINT offset, UINT size, BYTE** data, DWORD flags)
{
    std::lock_guard lock(lock_);
    if (!data || locked_) return D3DERR_INVALIDCALL;
    if (offset > data_.size() || size > data_.size() - offset) return D3DERR_INVALIDCALL;
    if ((flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)) && !(usage_ & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    if (flags & D3DLOCK_DISCARD) {
        discard_ = true;
        changed_.store(true, std::memory_order_release);
    }
    readOnly_ = (flags & D3DLOCK_READONLY) != 0;
    // A size of 0 locks from the offset to the end.
    lockOffset_ = offset;
    lockSize_ = size == 0 ? UINT(data_.size()) - offset : size;
    *data = data_.data() + offset;
    locked_ = true;
    return D3D_OK;
}

HRESULT GLBufferData::UnlockBytes()
{
    std::lock_guard lock(lock_);
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    if (!readOnly_ && lockSize_ != 0) {
        const size_t low = lockOffset_, high = size_t(lockOffset_) + lockSize_;
        if (dirtyLow_ == dirtyHigh_) {
            dirtyLow_ = low;
            dirtyHigh_ = high;
        } else {
            dirtyLow_ = std::min(dirtyLow_, low);
            dirtyHigh_ = std::max(dirtyHigh_, high);
        }
        changed_.store(true, std::memory_order_release);
    }
    return D3D_OK;
}

void GLBufferData::ReleaseGL(GLDevice* device)
{
    if (device) device->DeleteName(glDeleteBuffers, name_);
    name_ = 0;
    allocated_ = false;
}

GLuint GLBufferData::Bind(GLDevice& device, GLenum target)
{
    // The name and the allocation change only here and on the owner thread. A
    // lock on another thread that ends after this look reaches GL at the next draw.
    if (allocated_ && !changed_.load(std::memory_order_acquire)) {
        device.BindBuffer(target, name_);
        return name_;
    }
    std::lock_guard lock(lock_);
    if (!name_) glGenBuffers(1, &name_);
    device.BindBuffer(target, name_);
    const GLenum hint = (usage_ & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    if (!allocated_ || discard_) {
        // A discard orphans the old storage: GL keeps it for draws that use it.
        glBufferData(target, GLsizeiptr(data_.size()), data_.data(), hint);
        allocated_ = true;
        discard_ = false;
        dirtyLow_ = dirtyHigh_ = 0;
    } else if (dirtyLow_ != dirtyHigh_) {
        glBufferSubData(target, GLintptr(dirtyLow_), GLsizeiptr(dirtyHigh_ - dirtyLow_), data_.data() + dirtyLow_);
        dirtyLow_ = dirtyHigh_ = 0;
    }
    changed_.store(false, std::memory_order_relaxed);
    return name_;
}

// --- the device -----------------------------------------------------------

GLDevice::GLDevice(IDirect3D8* d3d, const D3D8RecordingConfig& config, UINT adapter, HWND window,
                   const D3DPRESENT_PARAMETERS& params, std::unique_ptr<D3D8GLContext> context)
    : d3d_(d3d), config_(config), adapter_(adapter), window_(window), params_(params), context_(std::move(context))
{
    d3d_->AddRef();
    win::MarkDeviceWindow(window_); // its pixels are ours, not the window tree's display
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units_);
    units_ = std::clamp<GLint>(units_, 1, GLint(kD3DMaxTextureStages));
    glGenSamplers(GLsizei(samplers_.size()), samplers_.data());
    // Stages with an operation but no texture sample opaque white.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glFrontFace(GL_CCW);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    glHint(GL_FOG_HINT, GL_NICEST);
    // D3D's top row is GL's row 0 here, so sprite t = 0 is GL's lower edge.
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    MakeSwapChain();
    state_.Reset(params_.EnableAutoDepthStencil != 0);
    FullViewport();
}

GLDevice::~GLDevice()
{
    context_->MakeCurrent();
    D3D8ReleaseBindings(state_);
    DropSwapChain();
    std::vector<GLTracked*> tracked;
    {
        std::lock_guard lock(books_);
        tracked.swap(tracked_);
    }
    for (GLTracked* t : tracked) t->OrphanAll();
    for (auto& [deleter, name] : pendingDeletes_) deleter(1, &name);
    glDeleteSamplers(GLsizei(samplers_.size()), samplers_.data());
    glDeleteTextures(1, &white_);
    context_.reset();
    d3d_->Release();
}

bool GLDevice::Enter()
{
    // MakeCurrent refuses other threads itself; the thread is asked again
    // only to tell why it refused.
    if (!context_->MakeCurrent()) {
        if (!context_->OnOwnerThread() && !warnedThread_) {
            warnedThread_ = true;
            OutputDebugStringA("d3d8: an OpenGL device was called from a thread other than its own; refused\n");
        }
        return false;
    }
    // The flag spares every call the lock; a name queued just after the look
    // goes at the next call.
    if (!deletesPending_.load(std::memory_order_acquire)) return true;
    std::vector<std::pair<void (*)(GLsizei, const GLuint*), GLuint>> deletes;
    {
        std::lock_guard lock(books_);
        deletes.swap(pendingDeletes_);
        deletesPending_.store(false, std::memory_order_relaxed);
    }
    for (auto& [deleter, name] : deletes) deleter(1, &name);
    Deleted();
    return true;
}

void GLDevice::MakeSwapChain()
{
    backBuffer_ = new GLSurface(this, GLSurface::Kind::BackBuffer, nullptr, nullptr, 0, 0, params_.BackBufferFormat,
                                params_.BackBufferWidth, params_.BackBufferHeight, D3DUSAGE_RENDERTARGET,
                                D3DPOOL_DEFAULT, (params_.Flags & 1) != 0);
    renderTarget_ = backBuffer_;
    renderTarget_->AddRef();
    // A swap-chain surface like the back buffer: the device's own, untracked.
    front_ = new GLSurface(this, GLSurface::Kind::BackBuffer, nullptr, nullptr, 0, 0, params_.BackBufferFormat,
                           params_.BackBufferWidth, params_.BackBufferHeight, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                           false);
    if (const GLuint front = front_->Framebuffer()) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, front);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    }
    if (params_.EnableAutoDepthStencil) {
        depth_ = new GLSurface(this, GLSurface::Kind::Depth, nullptr, nullptr, 0, 0, params_.AutoDepthStencilFormat,
                               params_.BackBufferWidth, params_.BackBufferHeight, D3DUSAGE_DEPTHSTENCIL,
                               D3DPOOL_DEFAULT, false);
        depth_->Framebuffer();
        depthTarget_ = depth_;
        depthTarget_->AddRef();
    }
    boundFramebuffer_ = 0;
    attachedDepth_ = 0;
}

void GLDevice::DropSwapChain()
{
    for (GLSurface** s : {&renderTarget_, &depthTarget_})
        if (*s) {
            (*s)->Release();
            *s = nullptr;
        }
    for (GLSurface** s : {&backBuffer_, &front_, &depth_})
        if (*s) {
            (*s)->OrphanAll();
            (*s)->Release();
            *s = nullptr;
        }
}

void GLDevice::FullViewport()
{
    D3DVIEWPORT8 viewport;
    viewport.Width = renderTarget_->Desc().Width;
    viewport.Height = renderTarget_->Desc().Height;
    state_.SetViewport(&viewport);
    dirty_ |= kDirtyTransforms | kDirtyPoints;
}

void GLDevice::Invalidate()
{
    raster_.valid = false;
    for (StateGroup* g : {&transforms_, &lighting_, &fog_, &points_}) g->valid = false;
    for (auto& g : stages_) g.valid = false;
    for (auto& g : samplerStates_) g.valid = false;
    activeUnit_ = -1;
    arrayBinding_.known = elementBinding_.known = false;
    dirty_ = kDirtyAll;
}

HRESULT GLDevice::Reset(D3DPRESENT_PARAMETERS* params)
{
    if (!params || !Enter()) return D3DERR_INVALIDCALL;
    D3D8ReleaseBindings(state_);
    if (renderTarget_ != backBuffer_) {
        renderTarget_->Release();
        renderTarget_ = backBuffer_;
        renderTarget_->AddRef();
    }
    {
        std::lock_guard lock(books_);
        if (liveDefault_ != 0) return D3DERR_INVALIDCALL;
    }
    D3DPRESENT_PARAMETERS copy = *params;
    if (!ValidParams(config_, adapter_, copy)) return D3DERR_INVALIDCALL;
    *params = copy;
    DropSwapChain();
    params_ = copy;
    MakeSwapChain();
    state_.Reset(params_.EnableAutoDepthStencil != 0);
    FullViewport();
    enabledLights_.clear();
    palettes_.clear();
    Invalidate();
    return D3D_OK;
}

bool GLDevice::ReadBack(GLSurface* surface)
{
    if (!Enter()) return false;
    const GLuint framebuffer = surface->Framebuffer();
    if (!framebuffer) return false;
    const D3DSURFACE_DESC& d = surface->Desc();
    surface->HoldCpuCopy();
    if (surface->Bits().size() < size_t(D3DFormatPitch(d.Format, d.Width)) * d.Height) return false;
    ReadFramebuffer(framebuffer, d.Format, d.Width, d.Height, surface->Bits().data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, boundFramebuffer_);
    return true;
}

bool GLDevice::ReadRenderTarget(UINT* width, UINT* height, std::vector<uint8_t>* rgba)
{
    if (!width || !height || !rgba || !Enter()) return false;
    const D3DSURFACE_DESC& d = renderTarget_->Desc();
    const GLuint framebuffer = renderTarget_->Framebuffer();
    if (!framebuffer) return false;
    *width = d.Width;
    *height = d.Height;
    rgba->assign(size_t(d.Width) * d.Height * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(d.Width), GLsizei(d.Height), GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, boundFramebuffer_);
    return true;
}

std::string GLDevice::Renderer()
{
    if (!Enter()) return {};
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(renderer ? renderer : "") + " | " + (version ? version : "");
}

HRESULT GLDevice::Present(const RECT*, const RECT*, HWND window, const void*)
{
    if (!Enter()) return D3DERR_INVALIDCALL;
    const GLuint back = backBuffer_->Framebuffer(), front = front_ ? front_->Framebuffer() : 0;
    if (back && front) {
        const GLint w = GLint(backBuffer_->Desc().Width), h = GLint(backBuffer_->Desc().Height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, back);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, front);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, boundFramebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, boundFramebuffer_);
    }
    if (window) win::MarkDeviceWindow(window);
    auto* sdl = static_cast<SDL_Window*>(win::SdlWindowOf(window ? window : window_));
    if (!sdl || WindowShowsNothing()) {
        glFlush();
        return D3D_OK;
    }
    // The back buffer is read back and copied into the window's surface,
    // scaled to the window; the context itself stays surfaceless.
    const UINT w = backBuffer_->Desc().Width, h = backBuffer_->Desc().Height;
    scratch_.resize(size_t(w) * h * 4);
    const GLuint framebuffer = backBuffer_->Framebuffer();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, scratch_.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, boundFramebuffer_);
    D3D8GLAccess::ApplyGammaRamp(state_.GammaRamp(), scratch_.data(), size_t(w) * h);
    // The window's surface is the system's own framebuffer (shared memory on
    // X11), not SDL's GL-drawn texture: a GLX context of SDL's beside our EGL
    // one fails on some servers (Xvfb refuses its MakeCurrent and the X error
    // ends the program). The environment can still ask for acceleration. Set
    // once, before any window's surface is first asked for.
    static const bool framebufferHinted =
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT) == SDL_TRUE;
    static_cast<void>(framebufferHinted);
    SDL_Surface* target = SDL_GetWindowSurface(sdl);
    D3D8GLContext::ForgetCurrent();  // the window surface may be SDL's GL renderer
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(scratch_.data(), int(w), int(h), 32, int(w * 4), SDL_PIXELFORMAT_ARGB8888);
    if (!target || !source) {
        if (source) SDL_FreeSurface(source);
        OutputDebugStringA(("d3d8: Present cannot reach the window: " + std::string(SDL_GetError()) + "\n").c_str());
        return D3D_OK;
    }
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitScaled(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(sdl);
    D3D8GLContext::ForgetCurrent();
    ++windowPresents_;
    return D3D_OK;
}

bool GLDevice::CheckTextureArgs(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                D3DRESOURCETYPE type) const
{
    const D3DCAPS8& caps = config_.caps;
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight) return false;
    if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) && ((width & (width - 1)) || (height & (height - 1))))
        return false;
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || GLTargetFormat(format) == 0)) return false;
    if (pool == D3DPOOL_SCRATCH) return D3DFormatPitch(format, width) != 0;
    return config_.Supports(type, format, usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC));
}

bool GLDevice::Claim(D3DPOOL pool, uint64_t bytes)
{
    if (pool != D3DPOOL_DEFAULT) return true;
    std::lock_guard lock(books_);
    return usedMemory_ + bytes <= config_.textureMemory;
}

HRESULT GLDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture8** texture)
{
    if (!texture || !Enter()) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!CheckTextureArgs(width, height, usage, format, pool, D3DRTYPE_TEXTURE)) return D3DERR_INVALIDCALL;
    levels = D3D8LevelCount(width, height, levels);
    const uint64_t bytes = D3D8ChainBytes(format, width, height, levels, 1);
    if (bytes > 0xFFFFFFFFu || !Claim(pool, bytes)) return D3DERR_OUTOFVIDEOMEMORY;
    *texture = new GLTexture(this, width, height, levels, usage, format, pool, UINT(bytes));
    return D3D_OK;
}

HRESULT GLDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DCubeTexture8** texture)
{
    if (!texture || !Enter()) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!CheckTextureArgs(edge, edge, usage, format, pool, D3DRTYPE_CUBETEXTURE)) return D3DERR_INVALIDCALL;
    levels = D3D8LevelCount(edge, edge, levels);
    const uint64_t bytes = D3D8ChainBytes(format, edge, edge, levels, 6);
    if (bytes > 0xFFFFFFFFu || !Claim(pool, bytes)) return D3DERR_OUTOFVIDEOMEMORY;
    *texture = new GLCubeTexture(this, edge, levels, usage, format, pool, UINT(bytes));
    return D3D_OK;
}

HRESULT GLDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer8** buffer)
{
    if (!buffer || !Enter()) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    const UINT vertex = fvf ? D3DFVFVertexSize(fvf) : 0;
    if (length == 0 || (fvf && (vertex == 0 || length < vertex)) || pool == D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    if (!Claim(pool, length)) return D3DERR_OUTOFVIDEOMEMORY;
    *buffer = new GLVertexBuffer(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT GLDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer8** buffer)
{
    if (!buffer || !Enter()) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    const UINT unit = format == D3DFMT_INDEX16 ? 2 : format == D3DFMT_INDEX32 ? 4 : 0;
    if (unit == 0 || length < unit || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    if (!Claim(pool, length)) return D3DERR_OUTOFVIDEOMEMORY;
    *buffer = new GLIndexBuffer(this, length, usage, format, pool);
    return D3D_OK;
}

HRESULT GLDevice::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface)
{
    if (!surface || !Enter()) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || D3DFormatLevelSize(format, width, height) == 0)
        return D3DERR_INVALIDCALL;
    *surface = new GLSurface(this, GLSurface::Kind::Image, nullptr, nullptr, 0, 0, format, width, height, 0,
                             D3DPOOL_SYSTEMMEM, true);
    return D3D_OK;
}

HRESULT GLDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, BOOL lockable,
                                     IDirect3DSurface8** surface)
{
    if (!surface || !Enter()) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > 8192 || height > 8192 || GLTargetFormat(format) == 0 ||
        !config_.Supports(D3DRTYPE_SURFACE, format, D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    *surface = new GLSurface(this, GLSurface::Kind::RenderTarget, nullptr, nullptr, 0, 0, format, width, height,
                             D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, lockable != 0);
    return D3D_OK;
}

HRESULT GLDevice::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count, IDirect3DSurface8* dest,
                            const POINT* destPoints)
{
    if (!Enter()) return D3DERR_INVALIDCALL;
    auto* src = dynamic_cast<GLSurface*>(source);
    auto* dst = dynamic_cast<GLSurface*>(dest);
    // Copies land in CPU copies; a surface GL draws into takes none.
    if (!src || !dst || src == dst || src->Desc().Format != dst->Desc().Format || src->Locked() || dst->Locked() ||
        D3DFormatIsCompressed(src->Desc().Format) || dst->OnGpu() || dst->GetKind() == GLSurface::Kind::Depth ||
        src->GetKind() == GLSurface::Kind::Depth || (count && !sourceRects))
        return D3DERR_INVALIDCALL;
    if (src->OnGpu() && !ReadBack(src)) return D3DERR_INVALIDCALL;
    if (!D3D8CopyRectBits(src->Desc(), src->Bits().data(), dst->Desc(), dst->Bits().data(), sourceRects, count,
                          destPoints))
        return D3DERR_INVALIDCALL;
    if (dst->Texture()) dst->Texture()->Changed();
    return D3D_OK;
}

HRESULT GLDevice::GetFrontBuffer(IDirect3DSurface8* dest)
{
    if (!Enter()) return D3DERR_INVALIDCALL;
    auto* dst = dynamic_cast<GLSurface*>(dest);
    const GLuint front = front_ ? front_->Framebuffer() : 0;
    if (!dst || !front || dst->OnGpu() || dst->Locked() || dst->Desc().Format != D3DFMT_A8R8G8B8 ||
        dst->Desc().Width != front_->Desc().Width || dst->Desc().Height != front_->Desc().Height)
        return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& d = dst->Desc();
    if (dst->Bits().size() < size_t(d.Width) * d.Height * 4) return D3DERR_INVALIDCALL;
    ReadFramebuffer(front, D3DFMT_A8R8G8B8, d.Width, d.Height, dst->Bits().data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, boundFramebuffer_);
    for (size_t i = 3; i < size_t(d.Width) * d.Height * 4; i += 4) dst->Bits()[i] = 0xFF;
    if (dst->Texture()) dst->Texture()->Changed();
    return D3D_OK;
}

HRESULT GLDevice::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth)
{
    if (!Enter()) return D3DERR_INVALIDCALL;
    auto* color = target ? dynamic_cast<GLSurface*>(target) : renderTarget_;
    auto* z = depth ? dynamic_cast<GLSurface*>(depth) : nullptr;
    if (!color || !color->OnGpu() || (depth && (!z || z->GetKind() != GLSurface::Kind::Depth)))
        return D3DERR_INVALIDCALL;
    if (z && (z->Desc().Width < color->Desc().Width || z->Desc().Height < color->Desc().Height))
        return D3DERR_INVALIDCALL;
    if (!color->Framebuffer()) return D3DERR_INVALIDCALL;
    color->AddRef();
    renderTarget_->Release();
    renderTarget_ = color;
    if (z) z->AddRef();
    if (depthTarget_) depthTarget_->Release();
    depthTarget_ = z;
    dirty_ |= kDirtyRaster;
    boundFramebuffer_ = 0;
    FullViewport();
    return D3D_OK;
}

void GLDevice::BindTarget()
{
    const GLuint framebuffer = renderTarget_->Framebuffer();
    const GLuint depth = depthTarget_ ? depthTarget_->Renderbuffer() : 0;
    if (framebuffer != boundFramebuffer_ || depth != attachedDepth_) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // Attached each time the pair changes: a framebuffer object per colour
        // surface, with whichever depth buffer is set beside it.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        boundFramebuffer_ = framebuffer;
        attachedDepth_ = depth;
    }
}

HRESULT GLDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    if (!Enter()) return D3DERR_INVALIDCALL;
    if (count && !rects) return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthTarget_) return D3DERR_INVALIDCALL;
    BindTarget();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        ColorFloats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil(GLint(stencil & 0xFF));
        glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (!mask) return D3D_OK;
    // Clear reaches the viewport only, and within it the rectangles given.
    D3DVIEWPORT8 v;
    state_.GetViewport(&v);
    glEnable(GL_SCISSOR_TEST);
    const UINT n = count ? count : 1;
    for (UINT i = 0; i < n; ++i) {
        LONG x1 = LONG(v.X), y1 = LONG(v.Y), x2 = LONG(v.X + v.Width), y2 = LONG(v.Y + v.Height);
        if (count) {
            x1 = std::max(x1, rects[i].x1);
            y1 = std::max(y1, rects[i].y1);
            x2 = std::min(x2, rects[i].x2);
            y2 = std::min(y2, rects[i].y2);
        }
        if (x2 <= x1 || y2 <= y1) continue;
        glScissor(x1, y1, x2 - x1, y2 - y1);
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
    raster_.valid = false;
    dirty_ |= kDirtyRaster;
    return D3D_OK;
}

// --- draws ----------------------------------------------------------------

HRESULT GLDevice::BeginDraw(D3DPRIMITIVETYPE type, UINT count, VertexLayout* layout, UINT* vertices)
{
    if (!Enter() || !state_.InScene()) return D3DERR_INVALIDCALL;
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
    if (count > config_.caps.MaxPrimitiveCount) return D3DERR_INVALIDCALL;
    // Draws mostly keep their vertex format: the last one decoded is kept.
    const DWORD fvf = state_.VertexShader();
    if (!decoded_.valid || decoded_.fvf != fvf) {
        if (!DecodeFVF(fvf, &decoded_.layout)) {
            decoded_.valid = false;
            return D3DERR_INVALIDCALL;
        }
        decoded_.fvf = fvf;
        decoded_.valid = true;
    }
    *layout = decoded_.layout;
    *vertices = VertexCount(type, count);
    return D3D_OK;
}

void GLDevice::ApplyRaster()
{
    auto rs = [this](D3DRENDERSTATETYPE s) { return state_.RenderState(s); };
    // Only the GL states whose inputs moved since the last pass are set: a
    // state toggled on every draw (blending, say) costs its own call, not the
    // group's twenty. The states set since are known by place; one set and
    // set back costs nothing. A group made invalid (a clear, a new context)
    // sets all.
    const uint32_t target = depthTarget_ != nullptr;
    const bool all = !raster_.valid;
    uint32_t changed = ~0u;  // the key's places that moved
    if (!all) {
        changed = 0;
        for (uint32_t set = rasterMoved_; set; set &= set - 1) {
            const int i = std::countr_zero(set);
            if (rs(kRasterStates[i]) != raster_.last[size_t(i)]) changed |= 1u << i;
        }
        if (target != raster_.last[kRasterTarget]) changed |= 1u << kRasterTarget;
    }
    rasterMoved_ = 0;
    if (!changed) return;
    for (uint32_t set = changed & ((1u << kRasterTarget) - 1); set; set &= set - 1) {
        const int i = std::countr_zero(set);
        raster_.last[size_t(i)] = rs(kRasterStates[i]);
    }
    raster_.last[kRasterTarget] = target;
    raster_.valid = true;
    const auto moved = [changed](uint32_t bits) { return (changed & bits) != 0; };

    if (moved(RasterBits({D3DRS_ZENABLE}, true))) {
        if (depthTarget_ && rs(D3DRS_ZENABLE) != D3DZB_FALSE) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
    }
    if (moved(RasterBits({D3DRS_ZWRITEENABLE}))) glDepthMask(rs(D3DRS_ZWRITEENABLE) ? GL_TRUE : GL_FALSE);
    if (moved(RasterBits({D3DRS_ZFUNC}))) glDepthFunc(CompareFunc(rs(D3DRS_ZFUNC)));

    if (moved(RasterBits({D3DRS_ALPHATESTENABLE}))) {
        if (rs(D3DRS_ALPHATESTENABLE)) glEnable(GL_ALPHA_TEST);
        else glDisable(GL_ALPHA_TEST);
    }
    if (moved(RasterBits({D3DRS_ALPHAFUNC, D3DRS_ALPHAREF})))
        glAlphaFunc(CompareFunc(rs(D3DRS_ALPHAFUNC)), float(rs(D3DRS_ALPHAREF) & 0xFF) / 255.0f);

    if (moved(RasterBits({D3DRS_ALPHABLENDENABLE}))) {
        if (rs(D3DRS_ALPHABLENDENABLE)) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
    }
    if (moved(RasterBits({D3DRS_SRCBLEND, D3DRS_DESTBLEND}))) {
        GLenum src = BlendFactor(rs(D3DRS_SRCBLEND)), dst = BlendFactor(rs(D3DRS_DESTBLEND));
        // The "both" factors set the destination from the source.
        if (rs(D3DRS_SRCBLEND) == D3DBLEND_BOTHSRCALPHA) {
            src = GL_SRC_ALPHA;
            dst = GL_ONE_MINUS_SRC_ALPHA;
        } else if (rs(D3DRS_SRCBLEND) == D3DBLEND_BOTHINVSRCALPHA) {
            src = GL_ONE_MINUS_SRC_ALPHA;
            dst = GL_SRC_ALPHA;
        }
        glBlendFunc(src, dst);
    }
    if (all) glBlendEquation(GL_FUNC_ADD);

    if (moved(RasterBits({D3DRS_CULLMODE}))) {
        switch (rs(D3DRS_CULLMODE)) {
        case D3DCULL_NONE: glDisable(GL_CULL_FACE); break;
        case D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        default:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
        }
    }
    if (moved(RasterBits({D3DRS_FILLMODE}))) {
        const DWORD fill = rs(D3DRS_FILLMODE);
        glPolygonMode(GL_FRONT_AND_BACK,
                      fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    }
    if (moved(RasterBits({D3DRS_SHADEMODE}))) glShadeModel(rs(D3DRS_SHADEMODE) == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    if (moved(RasterBits({D3DRS_DITHERENABLE}))) {
        if (rs(D3DRS_DITHERENABLE)) glEnable(GL_DITHER);
        else glDisable(GL_DITHER);
    }
    if (moved(RasterBits({D3DRS_COLORWRITEENABLE}))) {
        const DWORD write = rs(D3DRS_COLORWRITEENABLE);
        glColorMask((write & 1) != 0, (write & 2) != 0, (write & 4) != 0, (write & 8) != 0);
    }
    // ZBIAS 0 to 16 pulls a polygon towards the viewer.
    if (moved(RasterBits({D3DRS_ZBIAS}))) {
        if (const DWORD bias = rs(D3DRS_ZBIAS)) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(0.0f, -float(std::min<DWORD>(bias, 16)));
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
    }
    if (moved(RasterBits({D3DRS_STENCILENABLE}, true))) {
        if (depthTarget_ && rs(D3DRS_STENCILENABLE)) glEnable(GL_STENCIL_TEST);
        else glDisable(GL_STENCIL_TEST);
    }
    if (moved(RasterBits({D3DRS_STENCILFUNC, D3DRS_STENCILREF, D3DRS_STENCILMASK})))
        glStencilFunc(CompareFunc(rs(D3DRS_STENCILFUNC)), GLint(rs(D3DRS_STENCILREF) & 0xFF),
                      rs(D3DRS_STENCILMASK) & 0xFF);
    if (moved(RasterBits({D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS})))
        glStencilOp(StencilOp(rs(D3DRS_STENCILFAIL)), StencilOp(rs(D3DRS_STENCILZFAIL)),
                    StencilOp(rs(D3DRS_STENCILPASS)));
    if (moved(RasterBits({D3DRS_STENCILWRITEMASK}))) glStencilMask(rs(D3DRS_STENCILWRITEMASK) & 0xFF);
}

void GLDevice::ApplyTransforms(const VertexLayout& layout)
{
    D3DMATRIX world, view, projection;
    state_.GetTransform(D3DTS_WORLD, &world);
    state_.GetTransform(D3DTS_VIEW, &view);
    state_.GetTransform(D3DTS_PROJECTION, &projection);
    D3DVIEWPORT8 v;
    state_.GetViewport(&v);
    key_.clear();
    key_.push_back(layout.rhw);
    for (DWORD x : {v.X, v.Y, v.Width, v.Height, D3DFloatBits(v.MinZ), D3DFloatBits(v.MaxZ),
                    state_.RenderState(D3DRS_CLIPPLANEENABLE)})
        key_.push_back(x);
    if (!layout.rhw) {
        Push(key_, world);
        Push(key_, view);
        Push(key_, projection);
        for (DWORD i = 0; i < D3D8DeviceState::kMaxClipPlanes; ++i) {
            float p[4];
            state_.GetClipPlane(i, p);
            for (float f : p) key_.push_back(D3DFloatBits(f));
        }
    }
    if (!transforms_.Changed(key_)) return;

    glViewport(GLint(v.X), GLint(v.Y), GLsizei(v.Width), GLsizei(v.Height));
    const float w = float(v.Width), h = float(v.Height);
    D3DMATRIX gl;
    if (layout.rhw) {
        // Screen coordinates straight to GL's clip space, centres matched.
        gl.m[0][0] = 2.0f / w;
        gl.m[1][1] = 2.0f / h;
        gl.m[2][2] = 2.0f;
        gl.m[3][0] = 2.0f * (0.5f - float(v.X)) / w - 1.0f;
        gl.m[3][1] = 2.0f * (0.5f - float(v.Y)) / h - 1.0f;
        gl.m[3][2] = -1.0f;
        gl.m[3][3] = 1.0f;
        glDepthRange(0.0, 1.0);
    } else {
        // After D3D's projection: y negated, half a pixel over, z from 0..w to -w..w.
        D3DMATRIX fix;
        fix.m[0][0] = 1.0f;
        fix.m[1][1] = -1.0f;
        fix.m[2][2] = 2.0f;
        fix.m[3][0] = 1.0f / w;
        fix.m[3][1] = 1.0f / h;
        fix.m[3][2] = -1.0f;
        fix.m[3][3] = 1.0f;
        gl = Multiply(projection, fix);
        glDepthRange(v.MinZ, v.MaxZ);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(&gl.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    const DWORD planes = layout.rhw ? 0 : state_.RenderState(D3DRS_CLIPPLANEENABLE);
    // Clip planes are given in world space: set under the view alone.
    glLoadMatrixf(&view.m[0][0]);
    for (DWORD i = 0; i < D3D8DeviceState::kMaxClipPlanes; ++i) {
        if (planes & (1u << i)) {
            float p[4];
            state_.GetClipPlane(i, p);
            const double d[4] = {p[0], p[1], p[2], p[3]};
            glClipPlane(GL_CLIP_PLANE0 + i, d);
            glEnable(GL_CLIP_PLANE0 + i);
        } else {
            glDisable(GL_CLIP_PLANE0 + i);
        }
    }
    if (layout.rhw) {
        glLoadIdentity();
    } else {
        const D3DMATRIX modelView = Multiply(world, view);
        glLoadMatrixf(&modelView.m[0][0]);
    }
    lighting_.valid = false;  // lights are placed under the view matrix
    for (auto& g : stages_) g.valid = false;  // so are eye-linear coordinates
    dirty_ |= kDirtyLighting | kDirtyStages;
}

void GLDevice::ApplyLighting(const VertexLayout& layout)
{
    auto rs = [this](D3DRENDERSTATETYPE s) { return state_.RenderState(s); };
    const bool lit = rs(D3DRS_LIGHTING) && !layout.rhw;
    key_.clear();
    key_.push_back(lit);
    key_.push_back(layout.diffuse >= 0);
    key_.push_back(rs(D3DRS_SPECULARENABLE));
    if (lit) {
        for (D3DRENDERSTATETYPE s : kLightingStates) key_.push_back(rs(s));
        D3DMATERIAL8 m;
        state_.GetMaterial(&m);
        for (const D3DCOLORVALUE* c : {&m.Diffuse, &m.Ambient, &m.Specular, &m.Emissive}) Push(key_, *c);
        key_.push_back(D3DFloatBits(m.Power));
        for (size_t i = 0; i < enabledLights_.size() && i < 8; ++i) {
            D3DLIGHT8 l;
            state_.GetLight(enabledLights_[i], &l);
            key_.push_back(l.Type);
            for (const D3DCOLORVALUE* c : {&l.Diffuse, &l.Specular, &l.Ambient}) Push(key_, *c);
            for (float f : {l.Position.x, l.Position.y, l.Position.z, l.Direction.x, l.Direction.y, l.Direction.z,
                            l.Falloff, l.Attenuation0, l.Attenuation1, l.Attenuation2, l.Theta, l.Phi})
                key_.push_back(D3DFloatBits(f));
        }
        key_.push_back(uint32_t(enabledLights_.size()));
    }
    if (!lighting_.Changed(key_)) return;

    if (!lit) {
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_NORMALIZE);
        return;
    }
    glEnable(GL_LIGHTING);
    if (rs(D3DRS_NORMALIZENORMALS)) glEnable(GL_NORMALIZE);
    else glDisable(GL_NORMALIZE);
    float ambient[4];
    ColorFloats(rs(D3DRS_AMBIENT), ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs(D3DRS_LOCALVIEWER) ? GL_TRUE : GL_FALSE);

    D3DMATERIAL8 m;
    state_.GetMaterial(&m);
    auto material = [](GLenum what, const D3DCOLORVALUE& c) {
        const float f[4] = {c.r, c.g, c.b, c.a};
        glMaterialfv(GL_FRONT_AND_BACK, what, f);
    };
    glDisable(GL_COLOR_MATERIAL);
    material(GL_DIFFUSE, m.Diffuse);
    material(GL_AMBIENT, m.Ambient);
    material(GL_SPECULAR, rs(D3DRS_SPECULARENABLE) ? m.Specular : D3DCOLORVALUE{});
    material(GL_EMISSION, m.Emissive);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
    // The vertex colour stands in for the material colours that name it as
    // their source; GL follows one primary colour, so diffuse and ambient
    // are the ones served.
    if (rs(D3DRS_COLORVERTEX) && layout.diffuse >= 0) {
        const bool diffuse = rs(D3DRS_DIFFUSEMATERIALSOURCE) == D3DMCS_COLOR1;
        const bool ambientToo = rs(D3DRS_AMBIENTMATERIALSOURCE) == D3DMCS_COLOR1;
        const bool emissive = rs(D3DRS_EMISSIVEMATERIALSOURCE) == D3DMCS_COLOR1;
        GLenum mode = 0;
        if (diffuse && ambientToo) mode = GL_AMBIENT_AND_DIFFUSE;
        else if (diffuse) mode = GL_DIFFUSE;
        else if (ambientToo) mode = GL_AMBIENT;
        else if (emissive) mode = GL_EMISSION;
        if (mode) {
            glColorMaterial(GL_FRONT_AND_BACK, mode);
            glEnable(GL_COLOR_MATERIAL);
        }
    }

    // Lights are given in world space: placed under the view matrix.
    D3DMATRIX view;
    state_.GetTransform(D3DTS_VIEW, &view);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(&view.m[0][0]);
    for (GLenum i = 0; i < 8; ++i) {
        const GLenum light = GL_LIGHT0 + i;
        if (i >= enabledLights_.size()) {
            glDisable(light);
            continue;
        }
        D3DLIGHT8 l;
        state_.GetLight(enabledLights_[i], &l);
        glEnable(light);
        const float diffuse[4] = {l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Diffuse.a};
        const float specular[4] = {l.Specular.r, l.Specular.g, l.Specular.b, l.Specular.a};
        const float lightAmbient[4] = {l.Ambient.r, l.Ambient.g, l.Ambient.b, l.Ambient.a};
        glLightfv(light, GL_DIFFUSE, diffuse);
        glLightfv(light, GL_SPECULAR, specular);
        glLightfv(light, GL_AMBIENT, lightAmbient);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            const float towards[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            glLightfv(light, GL_POSITION, towards);
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
            glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
            continue;
        }
        const float position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
        glLightfv(light, GL_POSITION, position);
        float a0 = l.Attenuation0, a1 = l.Attenuation1, a2 = l.Attenuation2;
        if (a0 <= 0 && a1 <= 0 && a2 <= 0) a0 = 1.0f;
        glLightf(light, GL_CONSTANT_ATTENUATION, std::max(0.0f, a0));
        glLightf(light, GL_LINEAR_ATTENUATION, std::max(0.0f, a1));
        glLightf(light, GL_QUADRATIC_ATTENUATION, std::max(0.0f, a2));
        if (l.Type == D3DLIGHT_SPOT) {
            const float direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
            glLightfv(light, GL_SPOT_DIRECTION, direction);
            // GL has one cone: the outer one, with the falloff as its exponent.
            glLightf(light, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.2957795f, 0.0f, 90.0f));
            glLightf(light, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
        } else {
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        }
    }
    glPopMatrix();
}

void GLDevice::ApplyFog(const VertexLayout&)
{
    auto rs = [this](D3DRENDERSTATETYPE s) { return state_.RenderState(s); };
    key_.clear();
    for (D3DRENDERSTATETYPE s : kFogStates) key_.push_back(rs(s));
    if (!fog_.Changed(key_)) return;
    // The table mode wins over the vertex mode; both work on the eye depth.
    const DWORD mode = rs(D3DRS_FOGTABLEMODE) != D3DFOG_NONE ? rs(D3DRS_FOGTABLEMODE) : rs(D3DRS_FOGVERTEXMODE);
    if (!rs(D3DRS_FOGENABLE) || mode == D3DFOG_NONE) {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, mode == D3DFOG_EXP ? GL_EXP : mode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
    glFogf(GL_FOG_START, D3DBitsFloat(rs(D3DRS_FOGSTART)));
    glFogf(GL_FOG_END, D3DBitsFloat(rs(D3DRS_FOGEND)));
    glFogf(GL_FOG_DENSITY, D3DBitsFloat(rs(D3DRS_FOGDENSITY)));
    float color[4];
    ColorFloats(rs(D3DRS_FOGCOLOR), color);
    glFogfv(GL_FOG_COLOR, color);
}

GLenum CombinerSource(DWORD arg, UINT unit)
{
    switch (arg & 0xF) {
    case D3DTA_CURRENT: return unit == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
    case D3DTA_TEXTURE: return GL_TEXTURE;
    case D3DTA_TFACTOR: return GL_CONSTANT;
    default: return GL_PRIMARY_COLOR;  // diffuse, and specular read as diffuse
    }
}

GLenum CombinerOperand(DWORD arg, bool alpha)
{
    const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    if (alpha || (arg & D3DTA_ALPHAREPLICATE)) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

void GLDevice::SetCombiner(UINT unit, bool alpha, DWORD op, DWORD arg1, DWORD arg2)
{
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum source[3] = {alpha ? GLenum(GL_SRC0_ALPHA) : GLenum(GL_SRC0_RGB),
                              alpha ? GLenum(GL_SRC1_ALPHA) : GLenum(GL_SRC1_RGB),
                              alpha ? GLenum(GL_SRC2_ALPHA) : GLenum(GL_SRC2_RGB)};
    const GLenum operand[3] = {alpha ? GLenum(GL_OPERAND0_ALPHA) : GLenum(GL_OPERAND0_RGB),
                               alpha ? GLenum(GL_OPERAND1_ALPHA) : GLenum(GL_OPERAND1_RGB),
                               alpha ? GLenum(GL_OPERAND2_ALPHA) : GLenum(GL_OPERAND2_RGB)};
    const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    auto arg = [&](int slot, DWORD value) {
        glTexEnvi(GL_TEXTURE_ENV, source[slot], GLint(CombinerSource(value, unit)));
        glTexEnvi(GL_TEXTURE_ENV, operand[slot], GLint(CombinerOperand(value, alpha)));
    };
    auto blend = [&](GLenum with) {
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_INTERPOLATE);
        arg(0, arg1);
        arg(1, arg2);
        glTexEnvi(GL_TEXTURE_ENV, source[2], GLint(with));
        glTexEnvi(GL_TEXTURE_ENV, operand[2], GL_SRC_ALPHA);
    };
    glTexEnvf(GL_TEXTURE_ENV, scale, 1.0f);
    switch (op) {
    case D3DTOP_DISABLE:  // alpha only: the colour stage still runs
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
        arg(0, D3DTA_CURRENT);
        break;
    case D3DTOP_SELECTARG1:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
        arg(0, arg1);
        break;
    case D3DTOP_SELECTARG2:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
        arg(0, arg2);
        break;
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X:
    case D3DTOP_MODULATE4X:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE);
        arg(0, arg1);
        arg(1, arg2);
        glTexEnvf(GL_TEXTURE_ENV, scale, op == D3DTOP_MODULATE ? 1.0f : op == D3DTOP_MODULATE2X ? 2.0f : 4.0f);
        break;
    case D3DTOP_ADD:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_ADD);
        arg(0, arg1);
        arg(1, arg2);
        break;
    case D3DTOP_ADDSIGNED:
    case 9:  // ADDSIGNED2X
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_ADD_SIGNED);
        arg(0, arg1);
        arg(1, arg2);
        if (op == 9) glTexEnvf(GL_TEXTURE_ENV, scale, 2.0f);
        break;
    case 10:  // SUBTRACT
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_SUBTRACT);
        arg(0, arg1);
        arg(1, arg2);
        break;
    case D3DTOP_BLENDDIFFUSEALPHA: blend(GL_PRIMARY_COLOR); break;
    case D3DTOP_BLENDTEXTUREALPHA: blend(GL_TEXTURE); break;
    case D3DTOP_BLENDFACTORALPHA: blend(GL_CONSTANT); break;
    case D3DTOP_BLENDCURRENTALPHA: blend(unit == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS); break;
    case 24:  // DOTPRODUCT3
        if (!alpha) {
            glTexEnvi(GL_TEXTURE_ENV, combine, GL_DOT3_RGBA);
            arg(0, arg1);
            arg(1, arg2);
            break;
        }
        [[fallthrough]];
    default:  // an operation GL's combiners lack: the plain product
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE);
        arg(0, arg1);
        arg(1, arg2);
        break;
    }
}

void GLDevice::ApplyStages(const VertexLayout& layout)
{
    texturesSet_ = 0;
    bool running = true;
    const GLint ranBefore = runningUnits_;
    runningUnits_ = 0;
    for (GLint unit = 0; unit < units_; ++unit) {
        const auto stage = DWORD(unit);
        DWORD colorOp = D3DTOP_DISABLE;
        state_.GetTextureStageState(stage, D3DTSS_COLOROP, &colorOp);
        running = running && colorOp != D3DTOP_DISABLE;
        // The units past the last that ran at the pass before were off then
        // and are off now (a stage that is off turns off all later ones):
        // nothing of theirs is looked at again.
        if (!running && unit >= ranBefore && stages_[unit].valid) break;
        DWORD s[kD3DTextureStageStateCount] = {};
        if (running)
            for (DWORD t = 0; t < kD3DTextureStageStateCount; ++t)
                state_.GetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(t), &s[t]);
        // A unit that stays off is not made active: eight units asked for
        // on every pass cost more than the pass's own calls.
        if (running) ActiveUnit(unit);
        GLTextureData* texture = running ? TextureDataOf(state_.Texture(stage)) : nullptr;
        const GLuint name = texture ? texture->Bind(*this) : white_;
        const GLenum target = texture ? texture->Target() : GL_TEXTURE_2D;

        key_.clear();
        key_.push_back(running);
        if (running) {
            key_.insert(key_.end(), s, s + kD3DTextureStageStateCount);
            key_.push_back(target);
            key_.push_back(state_.RenderState(D3DRS_TEXTUREFACTOR));
            key_.push_back(uint32_t(layout.texSets));
            key_.push_back(layout.rhw);
            D3DMATRIX m;
            state_.GetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &m);
            Push(key_, m);
        }
        if (stages_[unit].Changed(key_)) {
            ActiveUnit(unit);
            if (!running) {
                glDisable(GL_TEXTURE_2D);
                glDisable(GL_TEXTURE_CUBE_MAP);
                for (GLenum g : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R}) glDisable(g);
                continue;
            }
            glDisable(target == GL_TEXTURE_2D ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
            glEnable(target);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            float factor[4];
            ColorFloats(state_.RenderState(D3DRS_TEXTUREFACTOR), factor);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            SetCombiner(UINT(unit), false, s[D3DTSS_COLOROP], s[D3DTSS_COLORARG1], s[D3DTSS_COLORARG2]);
            SetCombiner(UINT(unit), true, s[D3DTSS_ALPHAOP], s[D3DTSS_ALPHAARG1], s[D3DTSS_ALPHAARG2]);

            // Coordinates generated in camera space, or a set from the vertex.
            const DWORD generate = s[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
            const GLenum gens[3] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R};
            const GLenum coords[3] = {GL_S, GL_T, GL_R};
            if (generate && !layout.rhw) {
                GLint mode = GL_EYE_LINEAR;
                if (generate == D3DTSS_TCI_CAMERASPACENORMAL) mode = GL_NORMAL_MAP;
                else if (generate == 0x30000) mode = GL_REFLECTION_MAP;
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                glLoadIdentity();
                for (int i = 0; i < 3; ++i) {
                    float plane[4] = {0, 0, 0, 0};
                    plane[i] = 1.0f;
                    glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, mode);
                    if (mode == GL_EYE_LINEAR) glTexGenfv(coords[i], GL_EYE_PLANE, plane);
                    glEnable(gens[i]);
                }
                glPopMatrix();
            } else {
                for (GLenum g : gens) glDisable(g);
            }
            // D3D pads two coordinates to (u, v, 1, 0): its third row is the
            // translation, which GL's (s, t, 0, 1) finds in the fourth.
            glMatrixMode(GL_TEXTURE);
            if (s[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF) {
                D3DMATRIX m;
                state_.GetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &m);
                if (!generate) std::swap(m.m[2], m.m[3]);
                glLoadMatrixf(&m.m[0][0]);
            } else {
                glLoadIdentity();
            }
            glMatrixMode(GL_MODELVIEW);
        }
        if (!running) continue;
        glBindTexture(target, name ? name : white_);

        // Sampling: filters, addressing and level limits, in the unit's sampler.
        const DWORD lod = texture ? DWORD(state_.Texture(stage)->GetLOD()) : 0;
        runningUnits_ = unit + 1;
        const UINT levels = texture ? texture->Levels() : 1;
        stageTextures_[unit] = {texture, target, lod, levels};
        key_.clear();
        for (D3DTEXTURESTAGESTATETYPE t :
             {D3DTSS_ADDRESSU, D3DTSS_ADDRESSV, D3DTSS_ADDRESSW, D3DTSS_BORDERCOLOR, D3DTSS_MAGFILTER,
              D3DTSS_MINFILTER, D3DTSS_MIPFILTER, D3DTSS_MIPMAPLODBIAS, D3DTSS_MAXMIPLEVEL, D3DTSS_MAXANISOTROPY})
            key_.push_back(s[t]);
        key_.push_back(lod);
        key_.push_back(levels);
        if (samplerStates_[unit].Changed(key_)) {
            const GLuint sampler = samplers_[unit];
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(AddressMode(s[D3DTSS_ADDRESSU])));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(AddressMode(s[D3DTSS_ADDRESSV])));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(AddressMode(s[D3DTSS_ADDRESSW])));
            float border[4];
            ColorFloats(s[D3DTSS_BORDERCOLOR], border);
            glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
            const bool magLinear = s[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
            const bool minLinear = s[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
            glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
            GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
            if (levels > 1 && s[D3DTSS_MIPFILTER] == D3DTEXF_POINT)
                minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            else if (levels > 1 && s[D3DTSS_MIPFILTER] >= D3DTEXF_LINEAR)
                minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
            glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, D3DBitsFloat(s[D3DTSS_MIPMAPLODBIAS]));
            glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(std::max(lod, s[D3DTSS_MAXMIPLEVEL])));
            const bool anisotropic = s[D3DTSS_MINFILTER] == D3DTEXF_ANISOTROPIC;
            glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY,
                                anisotropic ? float(std::clamp<DWORD>(s[D3DTSS_MAXANISOTROPY], 1, 16)) : 1.0f);
            glBindSampler(GLuint(unit), sampler);
        }
    }
    ActiveUnit(0);
}

// Between changes of the stage states only the textures can move: another
// texture set on a stage, or what a bound one holds (its pixels, the palette
// it is expanded with, its level limit). Each is brought up to date and bound
// again, as the whole pass does. A texture that samples otherwise than the
// one before (another target, level count or level limit) takes the whole
// pass; so does a moved level limit. Stages that did not run at the last
// pass sample nothing: their textures wait for the pass that turns them on.
void GLDevice::BindStageTextures(const VertexLayout& layout)
{
    const uint32_t set = texturesSet_;
    texturesSet_ = 0;
    for (GLint unit = 0; unit < runningUnits_; ++unit) {
        StageTexture& t = stageTextures_[unit];
        IDirect3DBaseTexture8* now = state_.Texture(DWORD(unit));
        if (set & (1u << unit)) {
            GLTextureData* texture = TextureDataOf(now);
            const StageTexture wanted{texture, texture ? texture->Target() : GLenum(GL_TEXTURE_2D),
                                      texture ? DWORD(now->GetLOD()) : 0, texture ? texture->Levels() : 1};
            if (wanted.target != t.target || wanted.lod != t.lod || wanted.levels != t.levels) {
                ApplyStages(layout);
                return;
            }
            t.texture = texture;
        } else if (t.texture && DWORD(now->GetLOD()) != t.lod) {
            ApplyStages(layout);
            return;
        }
    }
    for (GLint unit = 0; unit < runningUnits_; ++unit) {
        const StageTexture& t = stageTextures_[unit];
        ActiveUnit(unit);
        const GLuint name = t.texture ? t.texture->Bind(*this) : white_;
        glBindTexture(t.target, name ? name : white_);
    }
    ActiveUnit(0);
}

void GLDevice::ApplyPoints()
{
    auto rs = [this](uint32_t s) { return state_.RenderState(D3DRENDERSTATETYPE(s)); };
    D3DVIEWPORT8 v;
    state_.GetViewport(&v);
    key_.clear();
    for (uint32_t s : kPointStates) key_.push_back(rs(s));
    key_.push_back(v.Height);
    if (!points_.Changed(key_)) return;
    const bool scale = rs(D3DRS_POINTSCALEENABLE) != 0;
    float size = D3DBitsFloat(rs(D3DRS_POINTSIZE));
    float maximum = D3DBitsFloat(rs(166));
    if (!(maximum > 0)) maximum = config_.caps.MaxPointSize;
    if (scale) size *= float(v.Height);
    glPointSize(std::clamp(size, 1.0f, 1024.0f));
    glPointParameterf(GL_POINT_SIZE_MIN, std::max(0.0f, D3DBitsFloat(rs(D3DRS_POINTSIZE_MIN))));
    glPointParameterf(GL_POINT_SIZE_MAX, maximum);
    float attenuation[3] = {1.0f, 0.0f, 0.0f};
    if (scale) {
        const float a = D3DBitsFloat(rs(158)), b = D3DBitsFloat(rs(159)), c = D3DBitsFloat(rs(160));
        if (a > 0 || b > 0 || c > 0) {
            attenuation[0] = a;
            attenuation[1] = b;
            attenuation[2] = c;
        }
    }
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    const bool sprite = rs(D3DRS_POINTSPRITEENABLE) != 0;
    if (sprite) glEnable(GL_POINT_SPRITE);
    else glDisable(GL_POINT_SPRITE);
    for (GLint unit = 0; unit < units_; ++unit) {
        ActiveUnit(unit);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, sprite ? GL_TRUE : GL_FALSE);
    }
    ActiveUnit(0);
}

void GLDevice::SetArrays(const VertexLayout& layout, GLuint buffer, const uint8_t* base, UINT stride)
{
    // Specifying an array again makes Mesa check the vertex layout again at
    // the draw: only when something changed.
    if (!(dirty_ & kDirtyArrays) && arrays_.buffer == buffer && arrays_.base == base && arrays_.stride == stride &&
        arrays_.layout == layout)
        return;
    dirty_ &= ~kDirtyArrays;
    arrays_ = {buffer, base, stride, layout};
    const auto at = [base](int offset) { return static_cast<const void*>(base + offset); };
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, GLsizei(stride), at(0));
    if (layout.normal >= 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, GLsizei(stride), at(layout.normal));
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    // D3DCOLOR lies in memory as B, G, R, A.
    if (layout.diffuse >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(stride), at(layout.diffuse));
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    const bool specular = layout.specular >= 0 && state_.RenderState(D3DRS_SPECULARENABLE);
    if (specular) {
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(stride), at(layout.specular));
        glEnable(GL_COLOR_SUM);
    } else {
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        glSecondaryColor3f(0.0f, 0.0f, 0.0f);
        glDisable(GL_COLOR_SUM);
    }
    for (GLint unit = 0; unit < units_; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + GLenum(unit));
        DWORD index = 0;
        state_.GetTextureStageState(DWORD(unit), D3DTSS_TEXCOORDINDEX, &index);
        const DWORD set = index & 0xFFFF;
        if ((index & 0xFFFF0000u) == 0 && int(set) < layout.texSets) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, GLsizei(stride), at(layout.tex[set]));
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    glClientActiveTexture(GL_TEXTURE0);
}

void GLDevice::Apply(const VertexLayout& layout)
{
    BindTarget();
    const LayoutInputs inputs{layout.rhw, layout.diffuse, layout.texSets};
    if (!(inputs == lastLayout_)) {
        lastLayout_ = inputs;
        dirty_ |= kDirtyTransforms | kDirtyLighting | kDirtyStages;
    }
    // Each group's bit is taken before it runs: a group may mark a later one.
    const auto take = [this](uint32_t bit) {
        const bool set = (dirty_ & bit) != 0;
        dirty_ &= ~bit;
        return set;
    };
    if (take(kDirtyRaster)) ApplyRaster();
    if (take(kDirtyTransforms)) ApplyTransforms(layout);
    if (take(kDirtyLighting)) ApplyLighting(layout);
    if (take(kDirtyFog)) ApplyFog(layout);
    if (take(kDirtyStages)) ApplyStages(layout);
    else BindStageTextures(layout);
    if (take(kDirtyPoints)) ApplyPoints();
}

HRESULT GLDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count)
{
    VertexLayout layout;
    UINT n = 0;
    if (HRESULT hr = BeginDraw(type, count, &layout, &n); FAILED(hr)) return hr;
    UINT stride = 0;
    GLBufferData* buffer = VertexBufferOf(state_.StreamSource(0, &stride));
    if (!buffer || stride < layout.size) return D3DERR_INVALIDCALL;
    if (n == 0) return D3D_OK;
    // The whole range read must lie inside the buffer.
    if ((uint64_t(startVertex) + n - 1) * stride + layout.size > buffer->Data().size()) return D3DERR_INVALIDCALL;
    Apply(layout);
    SetArrays(layout, buffer->Bind(*this, GL_ARRAY_BUFFER), nullptr, stride);
    glDrawArrays(PrimitiveMode(type), GLint(startVertex), GLsizei(n));
    ++draws_;
    return D3D_OK;
}

// The largest index in a run of 16- or 32-bit indices.
uint32_t MaxIndex(const uint8_t* indices, UINT count, UINT unit)
{
    uint32_t most = 0;
    for (UINT i = 0; i < count; ++i) {
        uint32_t v = 0;
        if (unit == 2) v = uint32_t(indices[2 * i]) | uint32_t(indices[2 * i + 1]) << 8;
        else
            v = uint32_t(indices[4 * i]) | uint32_t(indices[4 * i + 1]) << 8 | uint32_t(indices[4 * i + 2]) << 16 |
                uint32_t(indices[4 * i + 3]) << 24;
        most = std::max(most, v);
    }
    return most;
}

uint32_t MinIndex(const uint8_t* indices, UINT count, UINT unit)
{
    uint32_t least = 0xFFFFFFFFu;
    for (UINT i = 0; i < count; ++i) {
        uint32_t v = 0;
        if (unit == 2) v = uint32_t(indices[2 * i]) | uint32_t(indices[2 * i + 1]) << 8;
        else
            v = uint32_t(indices[4 * i]) | uint32_t(indices[4 * i + 1]) << 8 | uint32_t(indices[4 * i + 2]) << 16 |
                uint32_t(indices[4 * i + 3]) << 24;
        least = std::min(least, v);
    }
    return least;
}

HRESULT GLDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT, UINT, UINT startIndex, UINT count)
{
    VertexLayout layout;
    UINT n = 0;
    if (HRESULT hr = BeginDraw(type, count, &layout, &n); FAILED(hr)) return hr;
    UINT stride = 0, baseVertex = 0;
    GLBufferData* vertices = VertexBufferOf(state_.StreamSource(0, &stride));
    GLIndexBuffer* indices = IndexBufferOf(state_.Indices(&baseVertex));
    if (!vertices || !indices || stride < layout.size) return D3DERR_INVALIDCALL;
    if (n == 0) return D3D_OK;
    const UINT unit = indices->Format() == D3DFMT_INDEX32 ? 4 : 2;
    if ((uint64_t(startIndex) + n) * unit > indices->Data().size()) return D3DERR_INVALIDCALL;
    // Every index, moved by the base vertex, must name a vertex in the buffer:
    // GL would read past the buffer's end otherwise.
    const uint64_t highest = uint64_t(MaxIndex(indices->Data().data() + size_t(startIndex) * unit, n, unit)) + baseVertex;
    if (highest * stride + layout.size > vertices->Data().size()) return D3DERR_INVALIDCALL;
    Apply(layout);
    const GLuint arrayBuffer = vertices->Bind(*this, GL_ARRAY_BUFFER);
    indices->Bind(*this, GL_ELEMENT_ARRAY_BUFFER);
    SetArrays(layout, arrayBuffer, nullptr, stride);
    const GLenum indexType = unit == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const auto* offset = reinterpret_cast<const void*>(uintptr_t(startIndex) * unit);
    if (baseVertex == 0) glDrawElements(PrimitiveMode(type), GLsizei(n), indexType, offset);
    else glDrawElementsBaseVertex(PrimitiveMode(type), GLsizei(n), indexType, offset, GLint(baseVertex));
    ++draws_;
    return D3D_OK;
}

HRESULT GLDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride)
{
    VertexLayout layout;
    UINT n = 0;
    if (HRESULT hr = BeginDraw(type, count, &layout, &n); FAILED(hr)) return hr;
    if (!vertices || stride < layout.size) return D3DERR_INVALIDCALL;
    // D3D8 unbinds stream 0 after a user-pointer draw.
    Rebind(state_.StreamSource(0, nullptr), nullptr);
    state_.SetStreamSource(0, nullptr, 0);
    if (n == 0) return D3D_OK;
    Apply(layout);
    BindBuffer(GL_ARRAY_BUFFER, 0);
    SetArrays(layout, 0, static_cast<const uint8_t*>(vertices), stride);
    glDrawArrays(PrimitiveMode(type), 0, GLsizei(n));
    ++draws_;
    return D3D_OK;
}

HRESULT GLDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT count,
                                         const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                         UINT stride)
{
    VertexLayout layout;
    UINT n = 0;
    if (HRESULT hr = BeginDraw(type, count, &layout, &n); FAILED(hr)) return hr;
    const UINT unit = indexFormat == D3DFMT_INDEX16 ? 2 : indexFormat == D3DFMT_INDEX32 ? 4 : 0;
    if (!vertices || !indices || unit == 0 || stride < layout.size) return D3DERR_INVALIDCALL;
    Rebind(state_.StreamSource(0, nullptr), nullptr);
    state_.SetStreamSource(0, nullptr, 0);
    Rebind(state_.Indices(nullptr), nullptr);
    state_.SetIndices(nullptr, 0);
    if (n == 0) return D3D_OK;
    // The caller's vertices are minIndex .. minIndex + vertexCount - 1: an
    // index outside them would read memory the caller never handed over.
    const auto* bytes = static_cast<const uint8_t*>(indices);
    if (MinIndex(bytes, n, unit) < minIndex || uint64_t(MaxIndex(bytes, n, unit)) >= uint64_t(minIndex) + vertexCount)
        return D3DERR_INVALIDCALL;
    Apply(layout);
    BindBuffer(GL_ARRAY_BUFFER, 0);
    BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    SetArrays(layout, 0, static_cast<const uint8_t*>(vertices), stride);
    glDrawElements(PrimitiveMode(type), GLsizei(n), unit == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
    ++draws_;
    return D3D_OK;
}

// --- the Direct3D object ----------------------------------------------------

// Adapter queries are answered as the recording back end answers them from
// the same configuration; devices are OpenGL ones.
class GLDirect3D : public GLObject<IDirect3D8> {
public:
    explicit GLDirect3D(const D3D8RecordingConfig& config)
        : config_(config), queries_(CreateRecordingDirect3D8(config))
    {
    }
    ~GLDirect3D() override { queries_->Release(); }

    UINT GetAdapterCount() override { return queries_->GetAdapterCount(); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        const HRESULT hr = queries_->GetAdapterIdentifier(adapter, flags, identifier);
        if (SUCCEEDED(hr)) {
            std::memset(identifier->Driver, 0, sizeof identifier->Driver);
            std::strncpy(identifier->Driver, "corvane-opengl", sizeof identifier->Driver - 1);
        }
        return hr;
    }
    UINT GetAdapterModeCount(UINT adapter) override { return queries_->GetAdapterModeCount(adapter); }
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override
    {
        return queries_->EnumAdapterModes(adapter, mode, out);
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        return queries_->GetAdapterDisplayMode(adapter, mode);
    }
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override
    {
        return queries_->CheckDeviceType(adapter, type, displayFormat, backBufferFormat, windowed);
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override
    {
        return queries_->CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType, checkFormat);
    }
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) override
    {
        return queries_->CheckDepthStencilMatch(adapter, type, adapterFormat, renderTargetFormat, depthFormat);
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override
    {
        return queries_->GetDeviceCaps(adapter, type, caps);
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** device) override
    {
        if (!device || !params || adapter >= config_.adapters.size()) return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (type != config_.caps.DeviceType) return D3DERR_NOTAVAILABLE;
        D3DPRESENT_PARAMETERS copy = *params;
        if (!ValidParams(config_, adapter, copy)) return D3DERR_INVALIDCALL;
        std::string error;
        auto context = D3D8GLContext::Create(&error);
        if (!context) {
            OutputDebugStringA(("d3d8: no OpenGL context: " + error + "\n").c_str());
            return D3DERR_NOTAVAILABLE;
        }
        *params = copy;
        *device = new GLDevice(this, config_, adapter, params->hDeviceWindow ? params->hDeviceWindow : focusWindow,
                               copy, std::move(context));
        return D3D_OK;
    }

private:
    D3D8RecordingConfig config_;
    IDirect3D8* queries_;
};

GLDevice* AsGL(IDirect3DDevice8* device)
{
    return dynamic_cast<GLDevice*>(device);
}

} // namespace

std::vector<D3DDISPLAYMODE> D3D8ModesFromDisplay(const std::vector<D3D8DisplayMode>& display)
{
    std::vector<D3DDISPLAYMODE> out;
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        const size_t first = out.size();
        for (const D3D8DisplayMode& m : display)
            if (m.width && m.height) out.push_back({m.width, m.height, m.refreshRate, format});
        auto key = [](const D3DDISPLAYMODE& m) { return std::tuple(m.Width, m.Height, m.RefreshRate); };
        std::sort(out.begin() + first, out.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
        out.erase(std::unique(out.begin() + first, out.end(),
                              [&](const auto& a, const auto& b) { return key(a) == key(b); }),
                  out.end());
    }
    return out;
}

namespace {

// SDL's modes of the first display, or nothing headless: with no video up, off
// the one thread of SDL's display calls, or on the dummy driver (whose one
// invented mode would make tests depend on it).
std::vector<D3D8DisplayMode> SdlDisplayModes(D3DDISPLAYMODE* desktop)
{
    std::vector<D3D8DisplayMode> out;
    const char* driver = win::VideoStarted() && win::OnVideoThread() ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver || std::string_view(driver) == "dummy") return out;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w > 0 && mode.h > 0)
            out.push_back({UINT(mode.w), UINT(mode.h), UINT(std::max(mode.refresh_rate, 0))});
    }
    SDL_DisplayMode current{};
    if (!out.empty() && SDL_GetDesktopDisplayMode(0, &current) == 0 && current.w > 0 && current.h > 0)
        *desktop = {UINT(current.w), UINT(current.h), UINT(std::max(current.refresh_rate, 0)),
                    SDL_BITSPERPIXEL(current.format) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8};
    return out;
}

} // namespace

D3D8RecordingConfig D3D8GLConfig()
{
    D3D8RecordingConfig config = D3D8RecordingConfig::Default();
    config.adapters[0].description = "Corvane OpenGL adapter";
    D3DDISPLAYMODE desktop = config.adapters[0].current;
    if (auto modes = D3D8ModesFromDisplay(SdlDisplayModes(&desktop)); !modes.empty()) {
        // The fixed table's sizes stay listed beside the display's: a window of
        // any of them can be made, and a display offering one size alone (a
        // virtual X server) must not refuse the game's own window size.
        for (const D3DDISPLAYMODE& fixed : config.adapters[0].modes)
            if (std::none_of(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& m) {
                    return m.Width == fixed.Width && m.Height == fixed.Height && m.Format == fixed.Format;
                }))
                modes.push_back(fixed);
        config.adapters[0].modes = std::move(modes);
        config.adapters[0].current = desktop;
    }
    // Range fog has no GL form: the engine falls back to plain fog.
    config.caps.RasterCaps &= ~D3DPRASTERCAPS_FOGRANGE;
    for (D3DFORMAT f : {D3DFMT_A8, D3DFMT_L8, D3DFMT_R8G8B8, D3DFMT_X4R4G4B4, D3DFMT_A8P8, D3DFMT_DXT2, D3DFMT_DXT4})
        config.formats.push_back({D3DRTYPE_TEXTURE, f, D3DUSAGE_DYNAMIC});
    return config;
}

IDirect3D8* CreateGLDirect3D8(std::string* error)
{
    // A context is made and dropped once here, so that a caller learns at
    // once whether this back end can work at all.
    std::string why;
    auto probe = D3D8GLContext::Create(&why);
    if (!probe) {
        if (error) *error = why;
        return nullptr;
    }
    probe.reset();
    return new GLDirect3D(D3D8GLConfig());
}

IDirect3DDevice8* CreateGLDevice(UINT width, UINT height, std::string* error)
{
    IDirect3D8* d3d = CreateGLDirect3D8(error);
    if (!d3d) return nullptr;
    D3DPRESENT_PARAMETERS params;
    params.Windowed = 1;
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    params.Flags = 1;  // a lockable back buffer
    IDirect3DDevice8* device = nullptr;
    const HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device);
    d3d->Release();  // the device holds the Direct3D object
    if (FAILED(hr) && error) *error = "CreateDevice failed (" + std::to_string(uint32_t(hr)) + ")";
    return SUCCEEDED(hr) ? device : nullptr;
}

bool D3D8GLAccess::IsGL(IDirect3DDevice8* device)
{
    return AsGL(device) != nullptr;
}

bool D3D8GLAccess::ReadRenderTarget(IDirect3DDevice8* device, UINT* width, UINT* height, std::vector<uint8_t>* rgba)
{
    GLDevice* d = AsGL(device);
    return d && d->ReadRenderTarget(width, height, rgba);
}

std::string D3D8GLAccess::Renderer(IDirect3DDevice8* device)
{
    GLDevice* d = AsGL(device);
    return d ? d->Renderer() : std::string();
}

bool D3D8GLAccess::ApplyGammaRamp(const D3DGAMMARAMP& ramp, uint8_t* bgra, size_t pixels)
{
    uint8_t lut[3][256];
    bool identity = true;
    for (int i = 0; i < 256; ++i) {
        lut[0][i] = uint8_t(ramp.blue[i] >> 8);
        lut[1][i] = uint8_t(ramp.green[i] >> 8);
        lut[2][i] = uint8_t(ramp.red[i] >> 8);
        identity = identity && lut[0][i] == i && lut[1][i] == i && lut[2][i] == i;
    }
    if (identity || !bgra) return false;
    for (size_t p = 0; p < pixels; ++p, bgra += 4) {
        bgra[0] = lut[0][bgra[0]];
        bgra[1] = lut[1][bgra[1]];
        bgra[2] = lut[2][bgra[2]];
    }
    return true;
}

UINT D3D8GLAccess::WindowPresents(IDirect3DDevice8* device)
{
    GLDevice* d = AsGL(device);
    return d ? d->WindowPresents() : 0;
}

uint64_t D3D8GLAccess::Draws(IDirect3DDevice8* device)
{
    GLDevice* d = AsGL(device);
    return d ? d->Draws() : 0;
}
