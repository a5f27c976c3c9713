// The recording back end of the Direct3D 8 layer: a Direct3D object and
// devices that draw nothing, keep textures, surfaces and buffers in CPU memory
// and write every state change, draw and resource call into a call log that
// tests read.
//
// Configuration (D3D8RecordingConfig): the adapters with their display modes,
// the device capabilities, the formats that CheckDeviceFormat accepts per
// resource type, and the texture memory budget that GetAvailableTextureMem
// answers from and that default-pool textures and buffers draw on (a creation
// past the budget fails with D3DERR_OUTOFVIDEOMEMORY).
//
// D3D8 rules kept because the engine relies on them:
// - Reset fails with D3DERR_INVALIDCALL while any default-pool object made by
//   the device is alive; afterwards the device state is back at its defaults.
// - A resource is locked once at a time; Unlock without Lock is refused.
// - Default-pool textures cannot be locked unless dynamic; write-only buffers
//   lock as usual.
// - A device can be made lost (SetLost): TestCooperativeLevel and Present then
//   answer D3DERR_DEVICELOST, and D3DERR_DEVICENOTRESET once it may be reset.
//
// The call log: one D3D8Call per device or resource method, its name and its
// arguments as 32-bit words (floats as their bits, pointers as the id the
// device gave the object, 0 for null). Queries (Get*) are not logged.
#pragma once

#include "d3d8/DeviceState.h"
#include "d3d8/d3d8.h"

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct D3D8RecordingAdapter {
    std::string description = "Corvane recording adapter";
    std::vector<D3DDISPLAYMODE> modes;
    D3DDISPLAYMODE current;
};

struct D3D8FormatSupport {
    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD usage = 0;  // usages it also accepts (render target, depth stencil)
};

struct D3D8RecordingConfig {
    std::vector<D3D8RecordingAdapter> adapters;
    D3DCAPS8 caps;
    std::vector<D3D8FormatSupport> formats;
    UINT textureMemory = 64u << 20;
    // The log keeps the calls from the last Present on only (Present drops
    // what came before it): the stand-in a headless game plays on
    // (Direct3DCreate8), whose log no one reads and which would otherwise
    // hold every call of a long run.
    bool logLastFrameOnly = false;

    // One adapter with 640x480, 800x600 and 1024x768 in X8R8G8B8 and R5G6B5;
    // 2048-pixel textures, 8 stages, range fog, mip maps; the 16- and 32-bit
    // formats, the DXT formats and P8 as textures, D16 and D24S8 as depth.
    static D3D8RecordingConfig Default();
    bool Supports(D3DRESOURCETYPE type, D3DFORMAT format, DWORD usage) const;
};

struct D3D8Call {
    std::string method;
    std::vector<uint32_t> args;

    bool operator==(const D3D8Call&) const = default;
    std::string ToString() const;
};

class D3D8CallLog {
public:
    // Adding is safe from several threads (a texture locked on a streaming
    // thread); reading is for a test once the threads are done. Entries that
    // Clear drops are kept and written over by the next calls, so a log
    // cleared every frame allocates nothing once it has been as long.
    void Add(std::string_view method, std::initializer_list<uint32_t> args) { Add(method, args.begin(), args.size()); }
    // For calls whose arguments are gathered first (a matrix, a palette):
    // from the caller's words, with no entry built on the way.
    void Add(std::string_view method, const uint32_t* args, size_t count)
    {
        std::lock_guard lock(mutex_);
        D3D8Call& call = Next();
        if (call.method != method) call.method.assign(method);
        call.args.assign(args, args + count);
    }
    void Add(D3D8Call call)
    {
        std::lock_guard lock(mutex_);
        Next() = std::move(call);
    }
    const std::vector<D3D8Call>& Calls() const { return calls_; }
    size_t Size() const { return calls_.size(); }
    void Clear()
    {
        std::lock_guard lock(mutex_);
        if (spare_.empty()) spare_.swap(calls_);
        for (D3D8Call& c : calls_) spare_.push_back(std::move(c));
        calls_.clear();
    }
    // Calls of one method, in order.
    std::vector<D3D8Call> Of(const std::string& method) const;
    size_t Count(const std::string& method) const;
    // The whole log, one call a line.
    std::string ToString() const;

private:
    // A new entry at the end, made from a spare one when there is one.
    D3D8Call& Next()
    {
        if (spare_.empty()) return calls_.emplace_back();
        calls_.push_back(std::move(spare_.back()));
        spare_.pop_back();
        return calls_.back();
    }

    std::mutex mutex_;
    std::vector<D3D8Call> calls_;
    std::vector<D3D8Call> spare_;
};

// A recording Direct3D object with the configuration; one reference for the
// caller. The devices it makes log into the log given here (shared by all of
// them), or into one of their own when it is null.
IDirect3D8* CreateRecordingDirect3D8(const D3D8RecordingConfig& config, D3D8CallLog* log = nullptr);

// Test access to a recording device (null for any other device).
class D3D8RecordingAccess {
public:
    static D3D8CallLog* Log(IDirect3DDevice8* device);
    static const D3D8DeviceState* State(IDirect3DDevice8* device);
    // Makes the device lost (true) or ready for a reset (false after true).
    static void SetLost(IDirect3DDevice8* device, bool lost);
    // Default-pool objects the device made that are still alive.
    static UINT LiveDefaultPoolObjects(IDirect3DDevice8* device);
    // The id that the log uses for an object (0 for null).
    static uint32_t Id(const void* object);
};
