/*
 * Implements a Direct3D 8 back end that draws nothing: it checks calls against configured
 * adapters, caps and formats, keeps device state and resource memory on the CPU, and writes calls
 * with their arguments to a log. Direct3DCreate8 chooses between this back end and the OpenGL one;
 * the Direct3D object then creates devices, and a device creates textures, buffers and surfaces
 * that report back to it through a raw pointer. The device tracks those objects so that their
 * death updates its counters and state, and so that it can cut their pointers when it goes first.
 * One process-wide table gives objects the numeric ids that stand for them in the log.
 * D3D8RecordingAccess lets the holder of a device read its log and state or simulate a lost
 * device.
 */
#include "d3d8/RecordingDevice.h"

#include "DeviceCommon.h"
#include "core/DebugOutput.h"
#include "d3d8/GLDevice.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string_view>
#include <unordered_map>

// ---------------------------------------------------------------------------
// Configuration and the log.

D3D8RecordingConfig D3D8RecordingConfig::Default()
{
    // Describes one adapter with six modes, two formats times three sizes, at 60 Hz, and a desktop
    // of 1024x768 in X8R8G8B8. The checks further down answer from these tables and not from real
    // hardware, so a change here changes which calls succeed.
    D3D8RecordingConfig config;
    D3D8RecordingAdapter adapter;
    for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        for (auto [w, h] : {std::pair<UINT, UINT>{640, 480}, {800, 600}, {1024, 768}})
            adapter.modes.push_back({w, h, 60, f});
    adapter.current = {1024, 768, 60, D3DFMT_X8R8G8B8};
    config.adapters.push_back(adapter);

    D3DCAPS8& caps = config.caps;
    // This is the one device type the Direct3D object accepts. CheckDeviceType, GetDeviceCaps and
    // CreateDevice compare against it and answer D3DERR_NOTAVAILABLE for another type.
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.Caps2 = D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANRENDERWINDOWED;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                      D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_ANTIALIASEDGES | D3DPRASTERCAPS_MIPMAPLODBIAS |
                      D3DPRASTERCAPS_ZBIAS | D3DPRASTERCAPS_FOGRANGE;
    // Two of these bits steer the device itself: POW2 makes CheckTextureArgs refuse sizes that are
    // not powers of two, and CreateCubeTexture fails without CUBEMAP.
    caps.TextureCaps = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP |
                       D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_ALPHAPALETTE;
    // The limit is inclusive: CheckTextureArgs accepts a 2048-texel side and refuses the next
    // power of two, 4096.
    caps.MaxTextureWidth = caps.MaxTextureHeight = 2048;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 4;
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = 6;
    caps.MaxPointSize = 64.0f;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFF;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 255;

    for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                        D3DFMT_A4R4G4B4, D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5, D3DFMT_P8}) {
        // Just three of the ten formats may be render targets. The usage stored here is the full
        // set of bits a request may carry, so a DXT1 render target is refused while a plain or
        // dynamic DXT1 texture passes.
        const DWORD usage = (f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5)
                                ? D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC
                                : D3DUSAGE_DYNAMIC;
        config.formats.push_back({D3DRTYPE_TEXTURE, f, usage});
        // Without a cube row for P8, CheckDeviceFormat reports palettized cube maps as
        // unavailable, and CreateCubeTexture refuses them in pools other than scratch.
        if (f != D3DFMT_P8) config.formats.push_back({D3DRTYPE_CUBETEXTURE, f, usage});
        config.formats.push_back({D3DRTYPE_SURFACE, f, usage});
    }
    // Depth formats exist as surfaces only, and with no other usage bit. A D16 texture therefore
    // finds no row, and CreateRenderTarget refuses D24S8 because the render-target bit is absent.
    for (D3DFORMAT f : {D3DFMT_D16, D3DFMT_D24S8}) config.formats.push_back({D3DRTYPE_SURFACE, f, D3DUSAGE_DEPTHSTENCIL});
    return config;
}

bool D3D8RecordingConfig::Supports(D3DRESOURCETYPE type, D3DFORMAT format, DWORD usage) const
{
    // One row must cover the whole request; bits are not gathered across rows. With a row that
    // allows DYNAMIC, a request for RENDERTARGET | DYNAMIC leaves the RENDERTARGET bit after
    // masking and fails, while a usage of 0 matches on type and format alone.
    for (const auto& f : formats)
        if (f.type == type && f.format == format && (usage & ~f.usage) == 0) return true;
    return false;
}

std::string D3D8Call::ToString() const
{
    std::ostringstream out;
    out << method << '(';
    // The separator goes before each argument but the first, so stage 0 and object id 5 give
    // "SetTexture(0, 5)" and a call without arguments gives "BeginScene()".
    for (size_t i = 0; i < args.size(); ++i) out << (i ? ", " : "") << args[i];
    out << ')';
    return out.str();
}

std::vector<D3D8Call> D3D8CallLog::Of(const std::string& method) const
{
    std::vector<D3D8Call> out;
    // Matches the exact method name and returns copies in call order, so the result stays valid
    // after the log is cleared or grows.
    for (const auto& c : calls_)
        if (c.method == method) out.push_back(c);
    return out;
}

size_t D3D8CallLog::Count(const std::string& method) const
{
    return size_t(std::count_if(calls_.begin(), calls_.end(), [&](const D3D8Call& c) { return c.method == method; }));
}

std::string D3D8CallLog::ToString() const
{
    // Each call ends with a newline, the last one included; an empty log gives an empty string.
    std::string out;
    for (const auto& c : calls_) out += c.ToString() + "\n";
    return out;
}

// ---------------------------------------------------------------------------
// Object ids for the log.

namespace {

// Guards both the table and the counter. They are shared by all devices in the process, and
// objects may be created, released or looked up from different threads.
std::mutex gIdMutex;
std::unordered_map<const void*, uint32_t> gIds;
// Starts at 1 because IdOf returns 0 for null and for addresses that are not in the table.
uint32_t gNextId = 1;

uint32_t Register(const void* object)
{
    // Numbers are handed out in order of construction and are not returned when an object dies, so
    // an address that the heap reuses gets a new id. In a fresh process the Direct3D object is 1,
    // its first device 2, the back buffer 3 and an automatic depth surface 4; a texture created
    // next is 5 and its levels follow from 6.
    std::lock_guard lock(gIdMutex);
    return gIds[object] = gNextId++;
}

void Unregister(const void* object)
{
    // Removes the entry so that a pointer to a dead object no longer resolves to its old number.
    std::lock_guard lock(gIdMutex);
    gIds.erase(object);
}

class RecDevice;

// Reference counting shared by every recording object.
template <class Interface>
class RecObject : public Interface {
public:
    // The table is keyed by the interface address, since that is the pointer callers later pass to
    // SetTexture, SetStreamSource and the like. The RecTracked part of the same object lies at a
    // different address and would not be found.
    RecObject() { id_ = Register(static_cast<Interface*>(this)); }
    virtual ~RecObject() { Unregister(static_cast<Interface*>(this)); }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        // IUnknown is the one interface answered; a request for a derived interface such as
        // IDirect3DTexture8 gets E_NOINTERFACE and a null result. AddRef is called virtually, so
        // for a texture level the reference lands on the texture.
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
        // The count is copied before the delete, because refs_ is gone once the object is
        // destroyed. The virtual destructor makes the delete reach the concrete class.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    uint32_t Id() const { return id_; }

private:
    // An object is born with one reference, which belongs to whoever called new; the create
    // methods pass that reference to the application without another AddRef.
    std::atomic<ULONG> refs_{1};
    uint32_t id_ = 0;
};

uint32_t IdOf(const void* object)
{
    // Expects an interface pointer, the same address that Register stored. It is used for logging
    // only, so an unknown object is not an error and simply logs as 0.
    if (!object) return 0;
    std::lock_guard lock(gIdMutex);
    auto it = gIds.find(object);
    return it == gIds.end() ? 0 : it->second;
}

// What a device must reach when it goes before the objects it made.
struct RecTracked {
    // Called from the device's destructor. It must clear every device pointer the object holds,
    // including those in surfaces it owns, and must not touch the device's tracked list, which is
    // being walked at that moment.
    virtual void OrphanAll() = 0;

protected:
    // Protected and not virtual: the device only refers to objects through this type and cannot
    // delete them through it.
    ~RecTracked() = default;
};

// One level of a texture, a cube face level or a standalone surface.
class RecSurface : public RecObject<IDirect3DSurface8>, public RecTracked {
public:
    // A tracked surface is one the caller made (an image surface, a render
    // target); level surfaces and the swap chain's are not.
    RecSurface(RecDevice* device, IUnknown* container, D3DFORMAT format, UINT width, UINT height, DWORD usage,
               D3DPOOL pool, bool lockable, bool tracked = false)
        : device_(device), container_(container), lockable_(lockable), tracked_(tracked)
    {
        // The description is complete before Track runs, since Track reads the pool from it. The
        // storage starts zeroed and covers just this one level.
        desc_.Format = format;
        desc_.Type = D3DRTYPE_SURFACE;
        desc_.Usage = usage;
        desc_.Pool = pool;
        desc_.Width = width;
        desc_.Height = height;
        desc_.Size = D3DFormatLevelSize(format, width, height);
        bits_.assign(desc_.Size, 0);
        if (tracked_) Track();
    }
    ~RecSurface() override;
    // The surface stays usable after this: it can still be locked and read, but it logs nothing
    // and GetDevice fails.
    void OrphanAll() override { device_ = nullptr; }

    // Surfaces inside a texture live and die with it.
    ULONG AddRef() override { return container_ ? container_->AddRef() : RecObject::AddRef(); }
    // For a texture level both counting calls go to the texture, so holding a level keeps the
    // whole texture alive, and the returned count is the texture's. The level's own counter is not
    // used, and the texture deletes it directly.
    ULONG Release() override { return container_ ? container_->Release() : RecObject::Release(); }

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override
    {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = desc_;
        return D3D_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    HRESULT LockCpu(D3DLOCKED_RECT* locked, const RECT* rect);

    void Orphan() { device_ = nullptr; }
    bool Locked() const { return locked_; }
    void SetLockable(bool lockable) { lockable_ = lockable; }
    std::vector<uint8_t>& Bits() { return bits_; }
    const D3DSURFACE_DESC& Desc() const { return desc_; }

private:
    // A raw pointer without a reference, null once the surface is orphaned. Code here tests it
    // before each log call.
    RecDevice* device_;
    // The owning texture, or null for a standalone or swap-chain surface. No reference is held, as
    // one would form a cycle that keeps the texture alive for good.
    IUnknown* container_;
    bool lockable_;
    bool tracked_;
    // Held from LockRect to UnlockRect, so that a lock from another thread
    // (the video player's streaming thread) waits for the CPU copy.
    std::recursive_mutex cpuMutex_;
    // Atomic because CopyRects and GetFrontBuffer read it through Locked() without taking
    // cpuMutex_.
    std::atomic<bool> locked_{false};
    void Track();
    D3DSURFACE_DESC desc_;
    std::vector<uint8_t> bits_;
};

// Base of textures and buffers. Its constructor and destructor do the device bookkeeping, so a
// derived class gets the live count, memory use and the Destroy log entry without code of its own.
template <class Interface>
class RecResource : public RecObject<Interface>, public RecTracked {
public:
    RecResource(RecDevice* device, D3DRESOURCETYPE type, D3DPOOL pool, UINT bytes);
    ~RecResource() override;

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

    void Orphan() { device_ = nullptr; }
    void OrphanAll() override { Orphan(); }

protected:
    RecDevice* device_;
    D3DRESOURCETYPE type_;
    D3DPOOL pool_;
    // The size charged to the device at creation. It is kept so that the destructor gives back
    // exactly the same amount.
    UINT bytes_;
    DWORD priority_ = 0;
};

template <class Interface>
class RecTextureBase : public RecResource<Interface> {
public:
    RecTextureBase(RecDevice* device, D3DRESOURCETYPE type, D3DPOOL pool, UINT bytes, UINT levels)
        : RecResource<Interface>(device, type, pool, bytes), levels_(levels)
    {
    }
    DWORD SetLOD(DWORD lod) override
    {
        // LOD applies to managed resources only; for other pools the call changes nothing and
        // returns 0.
        if (this->pool_ != D3DPOOL_MANAGED) return 0;
        const DWORD old = lod_;
        // Clamps to the last level, so SetLOD(9) on a texture with four levels stores 3. The
        // subtraction is unsigned and relies on levels_ being at least 1.
        lod_ = std::min<DWORD>(lod, levels_ - 1);
        return old;
    }
    DWORD GetLOD() override { return lod_; }
    DWORD GetLevelCount() override { return levels_; }

protected:
    UINT levels_;
    DWORD lod_ = 0;
};

class RecTexture : public RecTextureBase<IDirect3DTexture8> {
public:
    RecTexture(RecDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
               D3DPOOL pool, UINT bytes)
        : RecTextureBase(device, D3DRTYPE_TEXTURE, pool, bytes, levels)
    {
        // A default-pool texture can be locked only when it was created as dynamic; managed,
        // system-memory and scratch textures can always be locked. The answer is fixed here for
        // all levels.
        const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
        // Each level halves both sides and stops at one texel: an 8x2 texture has the levels 8x2,
        // 4x1, 2x1 and 1x1. The levels are untracked, because the texture itself is what the
        // device counts and orphans.
        for (UINT i = 0; i < levels; ++i)
            surfaces_.emplace_back(new RecSurface(device, this, format, std::max(1u, width >> i),
                                                  std::max(1u, height >> i), usage, pool, lockable));
    }
    ~RecTexture() override
    {
        // Deletes the levels directly, since Release on a level would forward to this texture,
        // which is already being destroyed. The base destructor then logs and unregisters the
        // texture.
        for (auto* s : surfaces_) delete s;
    }

    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override
    {
        if (level >= surfaces_.size()) return D3DERR_INVALIDCALL;
        return surfaces_[level]->GetDesc(desc);
    }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override
    {
        if (!surface || level >= surfaces_.size()) return D3DERR_INVALIDCALL;
        // The reference goes to the texture through the level's forwarding AddRef, and the caller
        // gives it back by releasing the surface.
        surfaces_[level]->AddRef();
        *surface = surfaces_[level];
        return D3D_OK;
    }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    void OrphanAll() override
    {
        Orphan();
        // The levels carry their own copy of the device pointer for logging, so they must be cut
        // off together with the texture.
        for (auto* s : surfaces_) s->Orphan();
    }

private:
    std::vector<RecSurface*> surfaces_;
};

class RecCubeTexture : public RecTextureBase<IDirect3DCubeTexture8> {
public:
    RecCubeTexture(RecDevice* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                   UINT bytes)
        : RecTextureBase(device, D3DRTYPE_CUBETEXTURE, pool, bytes, levels)
    {
        const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
        // Surfaces are stored face by face, with the full mip chain of one face before the next
        // begins. At depends on this order.
        for (int face = 0; face < 6; ++face)
            for (UINT i = 0; i < levels; ++i)
                surfaces_.emplace_back(new RecSurface(device, this, format, std::max(1u, edge >> i),
                                                      std::max(1u, edge >> i), usage, pool, lockable));
    }
    ~RecCubeTexture() override
    {
        for (auto* s : surfaces_) delete s;
    }

    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override
    {
        if (level >= levels_) return D3DERR_INVALIDCALL;
        // The first levels_ entries are face 0. All faces share the same sizes and format, so its
        // description serves for the others.
        return surfaces_[level]->GetDesc(desc);
    }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) override
    {
        RecSurface* s = At(face, level);
        if (!surface || !s) return D3DERR_INVALIDCALL;
        s->AddRef();
        *surface = s;
        return D3D_OK;
    }
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;

    void OrphanAll() override
    {
        Orphan();
        for (auto* s : surfaces_) s->Orphan();
    }

private:
    RecSurface* At(D3DCUBEMAP_FACES face, UINT level) const
    {
        // Both indices are checked here, and null tells the callers to refuse. With four levels,
        // face 2 at level 1 is entry 2 * 4 + 1 = 9.
        if (face > 5 || level >= levels_) return nullptr;
        return surfaces_[face * levels_ + level];
    }
    std::vector<RecSurface*> surfaces_;
};

// A buffer is one flat, zero-filled byte array. Vertex and index buffers share the locking rules
// and add only their own description.
template <class Interface, class Desc>
class RecBuffer : public RecResource<Interface> {
public:
    RecBuffer(RecDevice* device, D3DRESOURCETYPE type, UINT length, DWORD usage, D3DPOOL pool, UINT bytes)
        : RecResource<Interface>(device, type, pool, bytes), usage_(usage), data_(length, 0)
    {
    }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;

    std::vector<uint8_t>& Data() { return data_; }

protected:
    DWORD usage_;
    std::vector<uint8_t> data_;
    bool locked_ = false;
};

class RecVertexBuffer : public RecBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC> {
public:
    RecVertexBuffer(RecDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, UINT bytes)
        : RecBuffer(device, D3DRTYPE_VERTEXBUFFER, length, usage, pool, bytes), fvf_(fvf)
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

class RecIndexBuffer : public RecBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC> {
public:
    RecIndexBuffer(RecDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, UINT bytes)
        : RecBuffer(device, D3DRTYPE_INDEXBUFFER, length, usage, pool, bytes), format_(format)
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

private:
    D3DFORMAT format_;
};

class RecDirect3D;

// The device holds a reference on the Direct3D object, on its swap-chain surfaces and on what is
// bound. State setters and draws write to the log before they validate, so refused calls show up
// there too.
class RecDevice : public RecObject<IDirect3DDevice8> {
public:
    RecDevice(RecDirect3D* d3d, UINT adapter, const D3DPRESENT_PARAMETERS& params, D3D8CallLog* sharedLog);
    ~RecDevice() override;

    D3D8CallLog& Log() { return *log_; }
    const D3D8DeviceState& State() const { return state_; }
    void SetLost(bool lost)
    {
        // Loss ends in two steps. SetLost(true) makes TestCooperativeLevel return
        // D3DERR_DEVICELOST; SetLost(false) only marks the lost device as ready, which changes the
        // answer to D3DERR_DEVICENOTRESET. A successful Reset is what clears the loss. On a device
        // that is not lost, SetLost(false) does nothing.
        if (lost) lost_ = true;
        else if (lost_) resetReady_ = true;
    }
    UINT LiveDefaultPool() const { return liveDefault_; }

    // Resource bookkeeping.
    void Created(RecTracked* object, D3DPOOL pool, UINT bytes)
    {
        // Objects of every pool are tracked for orphaning, but only the default pool counts
        // towards the live total that blocks Reset and towards the memory budget.
        tracked_.push_back(object);
        if (pool == D3DPOOL_DEFAULT) {
            ++liveDefault_;
            usedMemory_ += bytes;
        }
    }
    void Destroyed(RecTracked* tracked, const void* object, D3DPOOL pool, UINT bytes)
    {
        // Takes two pointers to the same object: the RecTracked address identifies it in the list,
        // the interface address identifies it in the device state. Pool and bytes must equal what
        // Created was given, or the unsigned counters drift.
        tracked_.erase(std::remove(tracked_.begin(), tracked_.end(), tracked), tracked_.end());
        if (pool == D3DPOOL_DEFAULT) {
            --liveDefault_;
            usedMemory_ -= bytes;
        }
        // Removes any leftover mention of the dying object from the state, so that no getter can
        // return its address afterwards.
        state_.Forget(object);
    }
    void LogCall(std::string_view method, std::initializer_list<uint32_t> args) { log_->Add(method, args); }

    // IDirect3DDevice8
    HRESULT TestCooperativeLevel() override
    {
        if (!lost_) return D3D_OK;
        return resetReady_ ? D3DERR_DEVICENOTRESET : D3DERR_DEVICELOST;
    }
    UINT GetAvailableTextureMem() override;
    HRESULT GetDirect3D(IDirect3D8** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* source, const RECT*, HWND, const void*) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) override
    {
        if (!surface || index > params_.BackBufferCount) return D3DERR_INVALIDCALL;
        // One surface serves for the whole chain, so each accepted index returns the same pointer.
        // The caller owns the added reference and must release it before the surface can go.
        backBuffer_->AddRef();
        *surface = backBuffer_;
        return D3D_OK;
    }
    void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override
    {
        LogCall("SetGammaRamp", {flags});
        if (ramp) state_.SetGammaRamp(*ramp);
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
    // Nothing is drawn here: the front buffer is black.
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
        *depth = depth_;
        // The output has already been set to null at this point, so a caller that ignores
        // D3DERR_NOTFOUND does not see a stale pointer.
        if (!depth_) return D3DERR_NOTFOUND;
        depth_->AddRef();
        return D3D_OK;
    }

    HRESULT BeginScene() override
    {
        LogCall("BeginScene", {});
        return state_.BeginScene();
    }
    HRESULT EndScene() override
    {
        LogCall("EndScene", {});
        return state_.EndScene();
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override
    {
        LogCall("Clear", {count, flags, color, D3DFloatBits(z), stencil});
        // Two refusals: a rectangle count without rectangles, and a depth or stencil clear when
        // the device has no depth surface. A count of 0 means the whole target and needs no array.
        if (count && !rects) return D3DERR_INVALIDCALL;
        if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_) return D3DERR_INVALIDCALL;
        return D3D_OK;
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override
    {
        // One word for the transform state plus sixteen for the matrix, row by row, with floats
        // passed through D3DFloatBits because log arguments are 32-bit words. A null matrix logs
        // the state alone.
        uint32_t words[17] = {uint32_t(state)};
        size_t n = 1;
        if (matrix)
            for (const auto& row : matrix->m)
                for (float v : row) words[n++] = D3DFloatBits(v);
        log_->Add("SetTransform", words, n);
        return state_.SetTransform(state, matrix);
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override
    {
        return state_.GetTransform(state, matrix);
    }
    HRESULT SetViewport(const D3DVIEWPORT8* v) override
    {
        if (v) LogCall("SetViewport", {v->X, v->Y, v->Width, v->Height, D3DFloatBits(v->MinZ), D3DFloatBits(v->MaxZ)});
        else LogCall("SetViewport", {});
        return state_.SetViewport(v);
    }
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override { return state_.GetViewport(viewport); }
    HRESULT SetMaterial(const D3DMATERIAL8* material) override
    {
        // Four colours of four components plus the power make 17 words. With a null material n
        // stays 0 and none of the array is read.
        uint32_t words[17];
        size_t n = 0;
        if (material) {
            for (const D3DCOLORVALUE* c : {&material->Diffuse, &material->Ambient, &material->Specular,
                                           &material->Emissive})
                for (float v : {c->r, c->g, c->b, c->a}) words[n++] = D3DFloatBits(v);
            words[n++] = D3DFloatBits(material->Power);
        }
        log_->Add("SetMaterial", words, n);
        return state_.SetMaterial(material);
    }
    HRESULT GetMaterial(D3DMATERIAL8* material) override { return state_.GetMaterial(material); }
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override
    {
        LogCall("SetLight", {index, light ? uint32_t(light->Type) : 0u});
        return state_.SetLight(index, light);
    }
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override { return state_.GetLight(index, light); }
    HRESULT LightEnable(DWORD index, BOOL enable) override
    {
        LogCall("LightEnable", {index, uint32_t(enable)});
        return state_.LightEnable(index, enable);
    }
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override { return state_.GetLightEnable(index, enable); }
    HRESULT SetClipPlane(DWORD index, const float* p) override
    {
        if (p) LogCall("SetClipPlane", {index, D3DFloatBits(p[0]), D3DFloatBits(p[1]), D3DFloatBits(p[2]),
                                        D3DFloatBits(p[3])});
        else LogCall("SetClipPlane", {index});
        return state_.SetClipPlane(index, p);
    }
    HRESULT GetClipPlane(DWORD index, float* plane) override { return state_.GetClipPlane(index, plane); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        LogCall("SetRenderState", {uint32_t(state), value});
        return state_.SetRenderState(state, value);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        return state_.GetRenderState(state, value);
    }
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override
    {
        if (!texture || stage >= kD3DMaxTextureStages) return D3DERR_INVALIDCALL;
        *texture = state_.Texture(stage);
        // The state holds plain pointers, so the reference for the caller is added here. An empty
        // stage succeeds with a null texture.
        if (*texture) (*texture)->AddRef();
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override
    {
        LogCall("SetTexture", {stage, IdOf(texture)});
        // The stage is checked before Rebind, because a refused call must not move any reference
        // and the state must not be asked for a stage it does not have.
        if (stage >= kD3DMaxTextureStages) return D3DERR_INVALIDCALL;
        // The old texture has to be fetched before the state is overwritten, or the device's
        // reference on it would be lost. Releasing it may destroy it, which calls back into
        // Destroyed before the new texture is stored.
        Rebind(state_.Texture(stage), texture);
        return state_.SetTexture(stage, texture);
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override
    {
        return state_.GetTextureStageState(stage, type, value);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        LogCall("SetTextureStageState", {stage, uint32_t(type), value});
        return state_.SetTextureStageState(stage, type, value);
    }
    HRESULT SetPaletteEntries(UINT number, const PALETTEENTRY* entries) override
    {
        // The palette number plus 256 entries, each packed with red in the low byte: red 1, green
        // 2, blue 3 and flags 4 become 0x04030201.
        uint32_t words[257] = {number};
        size_t n = 1;
        if (entries)
            for (int i = 0; i < 256; ++i)
                words[n++] = uint32_t(entries[i].peRed) | uint32_t(entries[i].peGreen) << 8 |
                             uint32_t(entries[i].peBlue) << 16 | uint32_t(entries[i].peFlags) << 24;
        log_->Add("SetPaletteEntries", words, n);
        return state_.SetPaletteEntries(number, entries);
    }
    HRESULT GetPaletteEntries(UINT number, PALETTEENTRY* entries) override
    {
        return state_.GetPaletteEntries(number, entries);
    }
    HRESULT SetCurrentTexturePalette(UINT number) override
    {
        LogCall("SetCurrentTexturePalette", {number});
        return state_.SetCurrentTexturePalette(number);
    }
    HRESULT GetCurrentTexturePalette(UINT* number) override
    {
        if (!number) return D3DERR_INVALIDCALL;
        *number = state_.CurrentTexturePalette();
        return D3D_OK;
    }

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) override
    {
        LogCall("DrawPrimitive", {uint32_t(type), startVertex, count});
        // A draw needs an open scene and a vertex buffer on stream 0. Only this is checked; the
        // vertex range is logged as given and not compared with the buffer size.
        if (!state_.InScene() || !state_.StreamSource(0, nullptr)) return D3DERR_INVALIDCALL;
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                 UINT count) override
    {
        LogCall("DrawIndexedPrimitive", {uint32_t(type), minIndex, vertexCount, startIndex, count});
        if (!state_.InScene() || !state_.StreamSource(0, nullptr) || !state_.Indices(nullptr))
            return D3DERR_INVALIDCALL;
        return D3D_OK;
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) override
    {
        LogCall("DrawPrimitiveUP", {uint32_t(type), count, stride});
        if (!state_.InScene() || !vertices) return D3DERR_INVALIDCALL;
        // D3D8 unbinds stream 0 after a user-pointer draw.
        Rebind(state_.StreamSource(0, nullptr), nullptr);
        state_.SetStreamSource(0, nullptr, 0);
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT count,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override
    {
        LogCall("DrawIndexedPrimitiveUP",
                {uint32_t(type), minIndex, vertexCount, count, uint32_t(indexFormat), stride});
        if (!state_.InScene() || !vertices || !indices) return D3DERR_INVALIDCALL;
        Rebind(state_.StreamSource(0, nullptr), nullptr);
        state_.SetStreamSource(0, nullptr, 0);
        // An indexed user-pointer draw drops the index buffer as well as stream 0, so the
        // application must set both again before its next DrawIndexedPrimitive.
        Rebind(state_.Indices(nullptr), nullptr);
        state_.SetIndices(nullptr, 0);
        return D3D_OK;
    }
    HRESULT SetVertexShader(DWORD handle) override
    {
        LogCall("SetVertexShader", {handle});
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
        LogCall("SetStreamSource", {stream, IdOf(buffer), stride});
        if (stream >= D3D8DeviceState::kMaxStreams) return D3DERR_INVALIDCALL;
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
        LogCall("SetIndices", {IdOf(buffer), baseVertex});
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
    // The device holds a reference on what it has bound, as D3D8 does.
    static void Rebind(IUnknown* old, IUnknown* now)
    {
        // AddRef must come first. If the same object is bound again and the device holds its last
        // reference, releasing first would destroy it before it is bound.
        if (now) now->AddRef();
        if (old) old->Release();
    }
    void MakeSwapChain();
    void DropSwapChain();
    bool CheckTextureArgs(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          D3DRESOURCETYPE type) const;
    // Claims default-pool memory; false when the budget is exhausted.
    bool Claim(D3DPOOL pool, UINT bytes) const;

    RecDirect3D* d3d_;
    UINT adapter_;
    D3DPRESENT_PARAMETERS params_;
    // Set only when no shared log was passed in; log_ then points into it. With a shared log this
    // stays null and the device does not own what log_ points to.
    std::unique_ptr<D3D8CallLog> ownLog_;
    D3D8CallLog* log_;
    D3D8DeviceState state_;
    RecSurface* backBuffer_ = nullptr;
    // Made by MakeSwapChain when EnableAutoDepthStencil is set and null otherwise, which is why
    // its users test it first.
    RecSurface* depth_ = nullptr;
    // Holds its own reference even when it is the same surface as backBuffer_, so the two can be
    // released independently.
    RecSurface* renderTarget_ = nullptr;
    // Counts the tracked objects in the default pool. The swap chain's own surfaces are not among
    // them; if they were, Reset could never succeed.
    UINT liveDefault_ = 0;
    uint64_t usedMemory_ = 0;
    bool lost_ = false;
    bool resetReady_ = false;
    // Raw pointers without references: an entry is removed by the object's own destructor through
    // Destroyed.
    std::vector<RecTracked*> tracked_;

    friend class RecDirect3D;
};

class RecDirect3D : public RecObject<IDirect3D8> {
public:
    // Copies the configuration but only borrows the log, which must outlive this object and its
    // devices. With a null log each device makes its own.
    RecDirect3D(const D3D8RecordingConfig& config, D3D8CallLog* log) : config_(config), log_(log) {}

    const D3D8RecordingConfig& Config() const { return config_; }

    UINT GetAdapterCount() override { return UINT(config_.adapters.size()); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        if (!identifier || adapter >= config_.adapters.size()) return D3DERR_INVALIDCALL;
        *identifier = D3DADAPTER_IDENTIFIER8{};
        // The structure was zeroed just before, and copying at most size minus one bytes keeps the
        // final zero, so a description that is too long is cut but still terminated.
        std::strncpy(identifier->Driver, "corvane-recording", sizeof identifier->Driver - 1);
        std::strncpy(identifier->Description, config_.adapters[adapter].description.c_str(),
                     sizeof identifier->Description - 1);
        // Gives each adapter a different, non-zero identifier: adapter 0 gets 1, adapter 1 gets 2.
        identifier->DeviceIdentifier.Data1 = adapter + 1;
        return D3D_OK;
    }
    UINT GetAdapterModeCount(UINT adapter) override
    {
        return adapter < config_.adapters.size() ? UINT(config_.adapters[adapter].modes.size()) : 0;
    }
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override
    {
        if (!out || adapter >= config_.adapters.size() || mode >= config_.adapters[adapter].modes.size())
            return D3DERR_INVALIDCALL;
        *out = config_.adapters[adapter].modes[mode];
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        if (!mode || adapter >= config_.adapters.size()) return D3DERR_INVALIDCALL;
        *mode = config_.adapters[adapter].current;
        return D3D_OK;
    }
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override
    {
        if (adapter >= config_.adapters.size()) return D3DERR_INVALIDCALL;
        if (type != config_.caps.DeviceType) return D3DERR_NOTAVAILABLE;
        // Full screen needs a display mode in the requested format. A windowed device runs on the
        // current desktop, so the mode list is not consulted.
        if (!windowed && !HasModeFormat(adapter, displayFormat)) return D3DERR_NOTAVAILABLE;
        // A back buffer in the display format is accepted as it is; a different one must be listed
        // as a surface format.
        if (backBufferFormat != displayFormat && !config_.Supports(D3DRTYPE_SURFACE, backBufferFormat, 0))
            return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resourceType,
                              D3DFORMAT checkFormat) override
    {
        if (adapter >= config_.adapters.size()) return D3DERR_INVALIDCALL;
        if (type != config_.caps.DeviceType) return D3DERR_NOTAVAILABLE;
        return config_.Supports(resourceType, checkFormat, usage) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT,
                                   D3DFORMAT depthFormat) override
    {
        if (adapter >= config_.adapters.size()) return D3DERR_INVALIDCALL;
        if (type != config_.caps.DeviceType) return D3DERR_NOTAVAILABLE;
        return config_.Supports(D3DRTYPE_SURFACE, depthFormat, D3DUSAGE_DEPTHSTENCIL) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override
    {
        if (!caps || adapter >= config_.adapters.size()) return D3DERR_INVALIDCALL;
        if (type != config_.caps.DeviceType) return D3DERR_NOTAVAILABLE;
        *caps = config_.caps;
        // The configured caps are shared by all adapters, so the ordinal is filled in on the
        // caller's copy.
        caps->AdapterOrdinal = adapter;
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** device) override
    {
        if (log_) log_->Add("CreateDevice", {adapter, uint32_t(type), behaviorFlags});
        if (!device || !params || adapter >= config_.adapters.size()) return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (type != config_.caps.DeviceType) return D3DERR_NOTAVAILABLE;
        // The parameters go in by reference, so any adjustment made during the check reaches both
        // the caller's structure and the device built from it.
        if (!ValidParams(adapter, *params)) return D3DERR_INVALIDCALL;
        *device = new RecDevice(this, adapter, *params, log_);
        return D3D_OK;
    }

    bool ValidParams(UINT adapter, D3DPRESENT_PARAMETERS& params) const
    {
        return D3D8ValidParams(config_, adapter, params);
    }

private:
    bool HasModeFormat(UINT adapter, D3DFORMAT format) const
    {
        // Indexes the adapter without a check; the caller has already compared it with the adapter
        // count.
        for (const auto& m : config_.adapters[adapter].modes)
            if (m.Format == format) return true;
        return false;
    }

    D3D8RecordingConfig config_;
    D3D8CallLog* log_;
};

// --- surfaces -------------------------------------------------------------

void RecSurface::Track()
{
    // Registers with a size of 0, so a tracked surface in the default pool counts as live but uses
    // none of the memory budget.
    device_->Created(this, desc_.Pool, 0);
}

RecSurface::~RecSurface()
{
    // Level and swap-chain surfaces were never registered and must not be unregistered. A null
    // device means it was destroyed first and has already let go of this surface.
    if (tracked_ && device_) {
        device_->LogCall("Destroy", {Id()});
        device_->Destroyed(this, static_cast<IDirect3DSurface8*>(this), desc_.Pool, 0);
    }
}

HRESULT RecSurface::GetDevice(IDirect3DDevice8** device)
{
    if (!device || !device_) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT RecSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (device_) device_->LogCall("LockSurface", {Id(), flags});
    // Another thread's lock is waited for; this thread's own is refused.
    cpuMutex_.lock();
    // On success the mutex stays held after the return, until UnlockRect. It is recursive so that
    // a second lock from the same thread gets this far and is refused by the locked_ test instead
    // of waiting for itself.
    HRESULT hr = LockCpu(locked, rect);
    if (hr != D3D_OK) cpuMutex_.unlock();
    return hr;
}

HRESULT RecSurface::LockCpu(D3DLOCKED_RECT* locked, const RECT* rect)
{
    // Called with cpuMutex_ held. A refusal leaves locked_ unchanged, and LockRect then gives back
    // the hold it has just taken.
    if (!locked || locked_ || !lockable_) return D3DERR_INVALIDCALL;
    const UINT pitch = D3DFormatPitch(desc_.Format, desc_.Width);
    size_t offset = 0;
    if (rect) {
        // The rectangle must lie inside the surface and must not be empty; right and bottom are
        // exclusive and may equal the width and height.
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(desc_.Width) || rect->bottom > LONG(desc_.Height) ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        // Compressed formats are addressed in 4x4 blocks: left 8, top 4 in DXT1 is one row of
        // blocks plus two 8-byte blocks, so pitch + 16. Otherwise pitch divided by width gives the
        // bytes per pixel: with a pitch of 2560 and a width of 640, left 10, top 2 gives 2 * 2560
        // + 10 * 4 = 5160.
        if (D3DFormatIsCompressed(desc_.Format))
            offset = size_t(rect->top / 4) * pitch + size_t(rect->left / 4) * (desc_.Format == D3DFMT_DXT1 ? 8 : 16);
        else
            offset = size_t(rect->top) * pitch + size_t(rect->left) * (pitch / desc_.Width);
    }
    locked->Pitch = INT(pitch);
    locked->pBits = bits_.data() + offset;
    locked_ = true;
    return D3D_OK;
}

HRESULT RecSurface::UnlockRect()
{
    if (device_) device_->LogCall("UnlockSurface", {Id()});
    // For the locking thread this is a second hold on the mutex. Another thread waits here until
    // the owner has unlocked, then finds locked_ false and is refused, so a lock must be released
    // on the thread that took it.
    std::lock_guard cpu(cpuMutex_);
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    cpuMutex_.unlock();  // the lock's own hold
    return D3D_OK;
}

// --- resources ------------------------------------------------------------

template <class Interface>
RecResource<Interface>::RecResource(RecDevice* device, D3DRESOURCETYPE type, D3DPOOL pool, UINT bytes)
    : device_(device), type_(type), pool_(pool), bytes_(bytes)
{
    // Runs before the derived constructor, so the device may only store the pointer here and not
    // call into the object yet.
    device_->Created(this, pool, bytes);
}

template <class Interface>
RecResource<Interface>::~RecResource()
{
    // The derived part is already destroyed here, so only base members are used. An orphaned
    // resource skips this block, since the counters and the log may be gone with the device.
    if (device_) {
        device_->LogCall("Destroy", {this->Id()});
        device_->Destroyed(this, static_cast<Interface*>(this), pool_, bytes_);
    }
}

template <class Interface>
HRESULT RecResource<Interface>::GetDevice(IDirect3DDevice8** device)
{
    if (!device || !device_) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT RecTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (device_) device_->LogCall("LockRect", {Id(), level, flags});
    if (level >= surfaces_.size()) return D3DERR_INVALIDCALL;
    // The qualified call goes straight to the surface's lock, which adds its own entry: one
    // texture lock logs LockRect with the texture's id and then LockSurface with the level's id.
    return surfaces_[level]->RecSurface::LockRect(locked, rect, flags);
}

HRESULT RecTexture::UnlockRect(UINT level)
{
    if (device_) device_->LogCall("UnlockRect", {Id(), level});
    if (level >= surfaces_.size()) return D3DERR_INVALIDCALL;
    return surfaces_[level]->RecSurface::UnlockRect();
}

HRESULT RecCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                 DWORD flags)
{
    // Logged before the face and level are checked, and with the face as an extra argument, so a
    // cube lock has four arguments where a plain texture lock has three.
    if (device_) device_->LogCall("LockRect", {Id(), uint32_t(face), level, flags});
    RecSurface* s = At(face, level);
    if (!s) return D3DERR_INVALIDCALL;
    return s->RecSurface::LockRect(locked, rect, flags);
}

HRESULT RecCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level)
{
    if (device_) device_->LogCall("UnlockRect", {Id(), uint32_t(face), level});
    RecSurface* s = At(face, level);
    if (!s) return D3DERR_INVALIDCALL;
    return s->RecSurface::UnlockRect();
}

template <class Interface, class Desc>
HRESULT RecBuffer<Interface, Desc>::Lock(UINT offset, UINT size, BYTE** data, DWORD flags)
{
    if (this->device_) this->device_->LogCall("Lock", {this->Id(), offset, size, flags});
    if (!data || locked_) return D3DERR_INVALIDCALL;
    // Written as a subtraction so that a huge size cannot wrap around; the first test keeps the
    // subtraction itself from going below zero. With 100 bytes and offset 60, size 40 passes and
    // 41 is refused.
    if (offset > data_.size() || size > data_.size() - offset) return D3DERR_INVALIDCALL;
    // Discard and no-overwrite are promises about streaming use and are accepted only on buffers
    // created as dynamic.
    if ((flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)) && !(usage_ & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    *data = data_.data() + offset;
    locked_ = true;
    return D3D_OK;
}

template <class Interface, class Desc>
HRESULT RecBuffer<Interface, Desc>::Unlock()
{
    if (this->device_) this->device_->LogCall("Unlock", {this->Id()});
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

// --- the device -----------------------------------------------------------

RecDevice::RecDevice(RecDirect3D* d3d, UINT adapter, const D3DPRESENT_PARAMETERS& params, D3D8CallLog* sharedLog)
    : d3d_(d3d), adapter_(adapter), params_(params)
{
    // Keeps the Direct3D object alive for as long as the device uses its configuration, even if
    // the application releases it first.
    d3d_->AddRef();
    if (sharedLog) log_ = sharedLog;
    else {
        ownLog_ = std::make_unique<D3D8CallLog>();
        log_ = ownLog_.get();
    }
    // The swap chain comes first so that a render target exists from the start; the viewport is
    // set after the state reset, which would otherwise overwrite it, and covers the whole back
    // buffer.
    MakeSwapChain();
    state_.Reset(params_.EnableAutoDepthStencil != 0);
    D3DVIEWPORT8 viewport;
    viewport.Width = params_.BackBufferWidth;
    viewport.Height = params_.BackBufferHeight;
    state_.SetViewport(&viewport);
}

RecDevice::~RecDevice()
{
    // Order matters here. Releasing bindings and the swap chain can destroy objects, and their
    // destructors still log to and update this device. Objects the application still holds are
    // orphaned afterwards, and the Direct3D object goes last.
    D3D8ReleaseBindings(state_);
    DropSwapChain();
    for (RecTracked* t : tracked_) t->OrphanAll();
    d3d_->Release();
}

void RecDevice::MakeSwapChain()
{
    // The new surface's first reference belongs to backBuffer_. Bit 0 of Flags decides whether the
    // application may lock it.
    backBuffer_ = new RecSurface(this, nullptr, params_.BackBufferFormat, params_.BackBufferWidth,
                                 params_.BackBufferHeight, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                 (params_.Flags & 1) != 0);
    renderTarget_ = backBuffer_;
    renderTarget_->AddRef();
    if (params_.EnableAutoDepthStencil)
        depth_ = new RecSurface(this, nullptr, params_.AutoDepthStencilFormat, params_.BackBufferWidth,
                                params_.BackBufferHeight, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, false);
}

void RecDevice::DropSwapChain()
{
    if (renderTarget_) renderTarget_->Release();
    renderTarget_ = nullptr;
    // The application may still hold the back buffer or depth surface, so each is cut off from the
    // device before the device's reference is dropped. Such a surface lives on until its last
    // holder releases it.
    for (RecSurface** s : {&backBuffer_, &depth_})
        if (*s) {
            (*s)->Orphan();
            (*s)->Release();
            *s = nullptr;
        }
}

UINT RecDevice::GetAvailableTextureMem()
{
    const uint64_t budget = d3d_->Config().textureMemory;
    // The comparison comes first because the subtraction is unsigned and would wrap to a huge
    // value.
    return usedMemory_ >= budget ? 0 : UINT(budget - usedMemory_);
}

HRESULT RecDevice::Present(const RECT* source, const RECT*, HWND, const void*)
{
    // Clearing before the log entry means the log then holds this Present and the calls made after
    // it, up to the next Present.
    if (d3d_->Config().logLastFrameOnly) log_->Clear();
    // A partial present logs its source rectangle.
    if (source)
        LogCall("Present", {uint32_t(source->left), uint32_t(source->top), uint32_t(source->right),
                            uint32_t(source->bottom)});
    else LogCall("Present", {});
    if (lost_) return D3DERR_DEVICELOST;
    return D3D_OK;
}

HRESULT RecDevice::GetDirect3D(IDirect3D8** d3d)
{
    if (!d3d) return D3DERR_INVALIDCALL;
    d3d_->AddRef();
    *d3d = d3d_;
    return D3D_OK;
}

HRESULT RecDevice::GetDeviceCaps(D3DCAPS8* caps)
{
    return d3d_->GetDeviceCaps(adapter_, d3d_->Config().caps.DeviceType, caps);
}

HRESULT RecDevice::GetDisplayMode(D3DDISPLAYMODE* mode)
{
    if (!mode) return D3DERR_INVALIDCALL;
    // A window shares the desktop mode; full screen reports the mode the device was created or
    // last reset with.
    if (params_.Windowed) return d3d_->GetAdapterDisplayMode(adapter_, mode);
    *mode = {params_.BackBufferWidth, params_.BackBufferHeight, params_.FullScreen_RefreshRateInHz,
             params_.BackBufferFormat};
    return D3D_OK;
}

HRESULT RecDevice::Reset(D3DPRESENT_PARAMETERS* params)
{
    LogCall("Reset", {params ? params->BackBufferWidth : 0u, params ? params->BackBufferHeight : 0u,
                      params ? uint32_t(params->BackBufferFormat) : 0u});
    if (!params) return D3DERR_INVALIDCALL;
    // A lost device cannot be reset until SetLost(false) has marked it ready. Resetting a device
    // that was never lost is allowed.
    if (lost_ && !resetReady_) return D3DERR_DEVICELOST;
    // Bindings hold no default-pool object alive for the rule below.
    D3D8ReleaseBindings(state_);
    // An application render target may be alive only through this reference, and it would count as
    // a live default-pool object, so the device returns to its back buffer first.
    if (renderTarget_ != backBuffer_) {
        renderTarget_->Release();
        renderTarget_ = backBuffer_;
        renderTarget_->AddRef();
    }
    // Any default-pool texture, buffer or render target still alive makes Reset fail. The swap
    // chain and the lost flags are untouched then, but the bindings have already been dropped.
    if (liveDefault_ != 0) return D3DERR_INVALIDCALL;
    // Checked on a copy, so a refused Reset changes neither the caller's structure nor the
    // device's own parameters.
    D3DPRESENT_PARAMETERS copy = *params;
    if (!d3d_->ValidParams(adapter_, copy)) return D3DERR_INVALIDCALL;
    *params = copy;
    DropSwapChain();
    params_ = copy;
    MakeSwapChain();
    state_.Reset(params_.EnableAutoDepthStencil != 0);
    D3DVIEWPORT8 viewport;
    viewport.Width = params_.BackBufferWidth;
    viewport.Height = params_.BackBufferHeight;
    state_.SetViewport(&viewport);
    lost_ = resetReady_ = false;
    return D3D_OK;
}

bool RecDevice::CheckTextureArgs(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 D3DRESOURCETYPE type) const
{
    const D3DCAPS8& caps = d3d_->Config().caps;
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight) return false;
    // A power of two shares no bit with the number below it: 256 & 255 is 0 and passes, 300 & 299
    // is 296 and fails.
    if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) && ((width & (width - 1)) || (height & (height - 1))))
        return false;
    if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height) return false;
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return false;
    // Scratch textures are never bound to hardware limits on format, so a format with a known
    // pitch is enough. The size checks above still apply.
    if (pool == D3DPOOL_SCRATCH) return D3DFormatPitch(format, width) != 0;
    return d3d_->Config().Supports(type, format, usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC));
}

bool RecDevice::Claim(D3DPOOL pool, UINT bytes) const
{
    // Only tests the budget and reserves nothing; usedMemory_ grows in Created when the object is
    // constructed. The sum is 64-bit, so it cannot wrap.
    if (pool != D3DPOOL_DEFAULT) return true;
    return usedMemory_ + bytes <= d3d_->Config().textureMemory;
}

HRESULT RecDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 IDirect3DTexture8** texture)
{
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!CheckTextureArgs(width, height, usage, format, pool, D3DRTYPE_TEXTURE)) {
        LogCall("CreateTexture", {width, height, levels, usage, uint32_t(format), uint32_t(pool), 0});
        return D3DERR_INVALIDCALL;
    }
    // From here on levels is the resolved count, and it is what the later log entries show. The
    // entry for refused arguments above shows the count as the caller passed it.
    levels = D3D8LevelCount(width, height, levels);
    const uint64_t bytes = D3D8ChainBytes(format, width, height, levels, 1);
    // The size is computed in 64 bits and compared before the cast, as a chain of 4 GB or more
    // would wrap to a small UINT and slip through the budget test.
    if (bytes > 0xFFFFFFFFu || !Claim(pool, UINT(bytes))) {
        LogCall("CreateTexture", {width, height, levels, usage, uint32_t(format), uint32_t(pool), 0});
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    auto* t = new RecTexture(this, width, height, levels, usage, format, pool, UINT(bytes));
    // Logged after construction because the last argument is the new object's id. A refused
    // creation logs 0 in that place, so the log tells the two apart.
    LogCall("CreateTexture", {width, height, levels, usage, uint32_t(format), uint32_t(pool), t->Id()});
    *texture = t;
    return D3D_OK;
}

HRESULT RecDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     IDirect3DCubeTexture8** texture)
{
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const bool cubes = (d3d_->Config().caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) != 0;
    if (!cubes || !CheckTextureArgs(edge, edge, usage, format, pool, D3DRTYPE_CUBETEXTURE)) {
        LogCall("CreateCubeTexture", {edge, levels, usage, uint32_t(format), uint32_t(pool), 0});
        return D3DERR_INVALIDCALL;
    }
    levels = D3D8LevelCount(edge, edge, levels);
    // The final argument counts the faces: a cube charges six mip chains where a plain texture
    // charges one.
    const uint64_t bytes = D3D8ChainBytes(format, edge, edge, levels, 6);
    if (bytes > 0xFFFFFFFFu || !Claim(pool, UINT(bytes))) {
        LogCall("CreateCubeTexture", {edge, levels, usage, uint32_t(format), uint32_t(pool), 0});
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    auto* t = new RecCubeTexture(this, edge, levels, usage, format, pool, UINT(bytes));
    LogCall("CreateCubeTexture", {edge, levels, usage, uint32_t(format), uint32_t(pool), t->Id()});
    *texture = t;
    return D3D_OK;
}

HRESULT RecDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                      IDirect3DVertexBuffer8** buffer)
{
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // FVF buffers must hold at least one vertex.
    const UINT vertex = fvf ? D3DFVFVertexSize(fvf) : 0;
    // With an FVF of 0 any non-zero length will do. With one, a buffer shorter than a single
    // vertex is refused: 20 bytes cannot hold a 24-byte vertex.
    if (length == 0 || (fvf && (vertex == 0 || length < vertex)) || pool == D3DPOOL_SCRATCH) {
        LogCall("CreateVertexBuffer", {length, usage, fvf, uint32_t(pool), 0});
        return D3DERR_INVALIDCALL;
    }
    if (!Claim(pool, length)) {
        LogCall("CreateVertexBuffer", {length, usage, fvf, uint32_t(pool), 0});
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    auto* b = new RecVertexBuffer(this, length, usage, fvf, pool, length);
    LogCall("CreateVertexBuffer", {length, usage, fvf, uint32_t(pool), b->Id()});
    *buffer = b;
    return D3D_OK;
}

HRESULT RecDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     IDirect3DIndexBuffer8** buffer)
{
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // The index size doubles as the format check: 2 or 4 bytes for the two index formats and 0 for
    // anything else, which is refused.
    const UINT unit = format == D3DFMT_INDEX16 ? 2 : format == D3DFMT_INDEX32 ? 4 : 0;
    if (unit == 0 || length < unit || pool == D3DPOOL_SCRATCH) {
        LogCall("CreateIndexBuffer", {length, usage, uint32_t(format), uint32_t(pool), 0});
        return D3DERR_INVALIDCALL;
    }
    if (!Claim(pool, length)) {
        LogCall("CreateIndexBuffer", {length, usage, uint32_t(format), uint32_t(pool), 0});
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    auto* b = new RecIndexBuffer(this, length, usage, format, pool, length);
    LogCall("CreateIndexBuffer", {length, usage, uint32_t(format), uint32_t(pool), b->Id()});
    *buffer = b;
    return D3D_OK;
}

HRESULT RecDevice::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || D3DFormatLevelSize(format, width, height) == 0) {
        LogCall("CreateImageSurface", {width, height, uint32_t(format), 0});
        return D3DERR_INVALIDCALL;
    }
    // Lives in system memory, so it neither blocks Reset nor uses the budget. It is tracked all
    // the same, for its Destroy entry and for orphaning.
    auto* s = new RecSurface(this, nullptr, format, width, height, 0, D3DPOOL_SYSTEMMEM, true, true);
    LogCall("CreateImageSurface", {width, height, uint32_t(format), s->Id()});
    *surface = s;
    return D3D_OK;
}

HRESULT RecDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, BOOL lockable,
                                      IDirect3DSurface8** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || !d3d_->Config().Supports(D3DRTYPE_SURFACE, format, D3DUSAGE_RENDERTARGET)) {
        LogCall("CreateRenderTarget", {width, height, uint32_t(format), 0});
        return D3DERR_INVALIDCALL;
    }
    // Render targets belong to the swap chain's memory, not the texture budget.
    auto* s = new RecSurface(this, nullptr, format, width, height, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                             lockable != 0, true);
    LogCall("CreateRenderTarget", {width, height, uint32_t(format), s->Id()});
    *surface = s;
    return D3D_OK;
}

HRESULT RecDevice::GetFrontBuffer(IDirect3DSurface8* dest)
{
    LogCall("GetFrontBuffer", {IdOf(dest)});
    // The cast assumes a surface made by this back end; one from another implementation must not
    // be passed in.
    auto* dst = static_cast<RecSurface*>(dest);
    if (!dst || dst->Locked() || dst->Desc().Format != D3DFMT_A8R8G8B8 ||
        dst->Desc().Width != params_.BackBufferWidth || dst->Desc().Height != params_.BackBufferHeight ||
        dst->Bits().size() < size_t(dst->Desc().Width) * dst->Desc().Height * 4)
        return D3DERR_INVALIDCALL;
    // Pixels are four bytes with alpha last in memory, so each becomes 00 00 00 FF, which is
    // opaque black.
    for (size_t i = 0; i < size_t(dst->Desc().Width) * dst->Desc().Height * 4; ++i) dst->Bits()[i] = i % 4 == 3 ? 0xFF : 0;
    return D3D_OK;
}

HRESULT RecDevice::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count, IDirect3DSurface8* dest,
                             const POINT* destPoints)
{
    LogCall("CopyRects", {IdOf(source), count, IdOf(dest)});
    auto* src = static_cast<RecSurface*>(source);
    auto* dst = static_cast<RecSurface*>(dest);
    // Copying needs two different surfaces of the same uncompressed format, neither of them
    // locked, since the copy works on their storage directly. No format conversion takes place.
    if (!src || !dst || src == dst || src->Desc().Format != dst->Desc().Format || src->Locked() || dst->Locked() ||
        D3DFormatIsCompressed(src->Desc().Format))
        return D3DERR_INVALIDCALL;
    if (!D3D8CopyRectBits(src->Desc(), src->Bits().data(), dst->Desc(), dst->Bits().data(), sourceRects, count,
                          destPoints))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT RecDevice::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth)
{
    LogCall("SetRenderTarget", {IdOf(target), IdOf(depth)});
    if (target) {
        // The new target gains its reference before the old one loses its own, so setting the
        // current target again cannot destroy it. A null target keeps the current one.
        target->AddRef();
        renderTarget_->Release();
        renderTarget_ = static_cast<RecSurface*>(target);
    }
    return D3D_OK;
}

} // namespace

// ---------------------------------------------------------------------------

IDirect3D8* CreateRecordingDirect3D8(const D3D8RecordingConfig& config, D3D8CallLog* log)
{
    return new RecDirect3D(config, log);
}

IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    // A caller built against a different SDK version gets null, before either back end is started.
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    // CORVANE_D3D8=gl picks the OpenGL back end (null when it cannot work).
    if (const char* backEnd = std::getenv("CORVANE_D3D8"); backEnd && std::string_view(backEnd) == "gl") {
        std::string error;
        IDirect3D8* d3d = CreateGLDirect3D8(&error);
        if (!d3d) OutputDebugStringA(("d3d8: the OpenGL back end cannot start: " + error + "\n").c_str());
        return d3d;
    }
    D3D8RecordingConfig config = D3D8RecordingConfig::Default();
    // Keeps the log from growing without limit in a program that runs for a long time and never
    // reads it, as each Present empties it.
    config.logLastFrameOnly = true;
    return CreateRecordingDirect3D8(config);
}

namespace {

RecDevice* AsRecording(IDirect3DDevice8* device)
{
    // Gives null for a null pointer and for a device of another back end. The accessors below then
    // return null or 0, or do nothing, so callers need not know which back end is active.
    return dynamic_cast<RecDevice*>(device);
}

} // namespace

D3D8CallLog* D3D8RecordingAccess::Log(IDirect3DDevice8* device)
{
    // The log belongs to the device unless a shared one was passed in, so the pointer must not be
    // used after the device is gone.
    RecDevice* d = AsRecording(device);
    return d ? &d->Log() : nullptr;
}

const D3D8DeviceState* D3D8RecordingAccess::State(IDirect3DDevice8* device)
{
    RecDevice* d = AsRecording(device);
    return d ? &d->State() : nullptr;
}

void D3D8RecordingAccess::SetLost(IDirect3DDevice8* device, bool lost)
{
    if (RecDevice* d = AsRecording(device)) d->SetLost(lost);
}

UINT D3D8RecordingAccess::LiveDefaultPoolObjects(IDirect3DDevice8* device)
{
    RecDevice* d = AsRecording(device);
    return d ? d->LiveDefaultPool() : 0;
}

uint32_t D3D8RecordingAccess::Id(const void* object)
{
    // Takes the interface pointer of any object from this back end and gives the number it has in
    // the log, or 0 if it is unknown.
    return IdOf(object);
}
