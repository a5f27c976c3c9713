// The Direct3D 8 names the renderer calls, declared by us.
//
// IDirect3D8 (adapters, display modes, format and capability queries, device
// creation), IDirect3DDevice8 (reset, present, scene, clear, render and
// texture-stage states, transforms, viewport, material, lights, textures and
// palettes, vertex and index buffers, stream sources, fixed-function vertex
// shaders, draws, surfaces, gamma ramp, texture memory) and the resources
// (textures, cube textures, surfaces, vertex and index buffers) with their
// locks. COM rules: every interface is an IUnknown; an object made by a
// Create call or handed out by a Get call carries one reference for the
// caller, who gives it back with Release.
//
// Only as wide as our callers need; constants carry the values the engine's
// translation tables rely on. Back ends: Direct3DCreate8 gives the recording
// back end with its default configuration (d3d8/RecordingDevice.h builds one
// with a chosen configuration), or the OpenGL one when CORVANE_D3D8 is "gl"
// (d3d8/GLDevice.h); every back end keeps the device's state in one
// shared shadow (d3d8/DeviceState.h).
#pragma once

#include "com/Com.h"
#include "core/Types.h"
#include "win/Win.h"

#include <cstdint>

// Gives the renderer and the back ends one shared set of numbers, plain records and abstract
// interfaces, so either side can change without the other seeing more than this contract. Control
// starts at Direct3DCreate8, goes through the IDirect3D8 queries to CreateDevice, and from there
// the device makes resources, takes state and draws between BeginScene and EndScene before Present
// shows the result. Enum values travel as 32-bit words and some of them index the arrays of
// D3D8DeviceState directly, so renumbering one changes storage as well as meaning. Interface
// objects are counted and given back through Release, while the records are ordinary values with
// defaults.
constexpr UINT D3D_SDK_VERSION = 120;
constexpr UINT D3DADAPTER_DEFAULT = 0;

// Results.
constexpr HRESULT D3D_OK = S_OK;
// The code fills the low 16 bits, so it has to stay below 0x10000 or it would alter the fixed
// upper half. D3DERR_INVALIDCALL shows the sum: 2156 is 0x86C, giving 0x8876086C. The top bit is
// set, which is what marks an HRESULT as a failure.
constexpr HRESULT MakeD3DError(uint32_t code) { return static_cast<HRESULT>(0x88760000u | code); }
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeD3DError(2072);
constexpr HRESULT D3DERR_CONFLICTINGRENDERSTATE = MakeD3DError(2081);
constexpr HRESULT D3DERR_NOTFOUND = MakeD3DError(2150);
constexpr HRESULT D3DERR_MOREDATA = MakeD3DError(2151);
constexpr HRESULT D3DERR_DEVICELOST = MakeD3DError(2152);
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeD3DError(2153);
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeD3DError(2154);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeD3DError(380);
constexpr HRESULT D3DERR_INVALIDDEVICE = MakeD3DError(2155);
constexpr HRESULT D3DERR_INVALIDCALL = MakeD3DError(2156);

// Formats.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    // The step through uint8_t matters where char is signed: a byte above 0x7F would otherwise
    // sign-extend and fill the higher bytes with ones. The first letter lands in the lowest byte,
    // so 'D', 'X', 'T', '1' (0x44, 0x58, 0x54, 0x31) gives 0x31545844, which reads "DXT1" in
    // little-endian memory.
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}
// Two kinds of value share this enum: small numbers up to 102 and four-letter codes whose upper
// bytes are filled, so they cannot collide. The values are neither dense nor in order (D16 is 80,
// listed before D24X8 at 77), which rules out using a format as a table index or testing it by
// range.
enum D3DFORMAT : uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_A8 = 28,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A8P8 = 40,
    D3DFMT_P8 = 41,
    D3DFMT_L8 = 50,
    D3DFMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
    D3DFMT_DXT2 = MakeFourCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = MakeFourCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D16 = 80,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
};

enum D3DDEVTYPE : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };
// Zero is D3DPOOL_DEFAULT, so a descriptor left at its defaults claims the default pool, the one
// whose live objects stand in the way of a Reset.
enum D3DPOOL : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };
enum D3DRESOURCETYPE : uint32_t {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};
// Faces run from 0 to 5 without gaps as axis times two plus one for the negative side: negative Y
// is 1 * 2 + 1 = 3. OpenGL orders its cube map targets the same way, so a face can be added to
// GL_TEXTURE_CUBE_MAP_POSITIVE_X.
enum D3DCUBEMAP_FACES : uint32_t {
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};
enum D3DBACKBUFFER_TYPE : uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };
enum D3DSWAPEFFECT : uint32_t {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
    D3DSWAPEFFECT_COPY_VSYNC = 4,
};
enum D3DMULTISAMPLE_TYPE : uint32_t { D3DMULTISAMPLE_NONE = 0 };

// Usage, lock and creation flags.
constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
// The flag families below reuse the same bits: 0x2 is depth stencil as a usage, FPU preserve at
// creation and the depth buffer in a clear. They are all plain DWORDs, so the compiler accepts a
// flag handed to the wrong kind of call.
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;
constexpr DWORD D3DLOCK_READONLY = 0x10;
// Both this and D3DLOCK_NOOVERWRITE are for dynamic buffers filled piece by piece. Discard gives
// up the old contents, so the caller must write again whatever it still needs; no-overwrite
// promises to leave alone the data that earlier draws may still read.
constexpr DWORD D3DLOCK_DISCARD = 0x2000;
constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;
constexpr DWORD D3DLOCK_NOSYSLOCK = 0x800;
constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x2;
constexpr DWORD D3DCREATE_MULTITHREADED = 0x4;
constexpr DWORD D3DCREATE_PUREDEVICE = 0x10;
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;
constexpr DWORD D3DCLEAR_TARGET = 0x1;
// Depth and stencil are separate bits although they may share one surface, so a caller can clear
// one and keep the other. All three clear flags together make 0x7.
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;
// Zero is a request, not a capability bit: masking PresentationIntervals with it gives 0 whatever
// the device supports. The other two intervals are single bits and can be tested that way.
constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 1;
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr DWORD D3DSGR_NO_CALIBRATION = 0;
constexpr DWORD D3DSGR_CALIBRATE = 1;

// Capability bits the engine tests.
constexpr DWORD D3DPRASTERCAPS_DITHER = 0x1;
// These bits belong to D3DCAPS8::RasterCaps and the texture ones below to TextureCaps. The same
// number means different things in each: 0x80 is vertex fog here and an alpha palette there, so
// the field has to be picked to match the prefix.
constexpr DWORD D3DPRASTERCAPS_ZTEST = 0x10;
constexpr DWORD D3DPRASTERCAPS_FOGVERTEX = 0x80;
constexpr DWORD D3DPRASTERCAPS_FOGTABLE = 0x100;
constexpr DWORD D3DPRASTERCAPS_ANTIALIASEDGES = 0x1000;
constexpr DWORD D3DPRASTERCAPS_MIPMAPLODBIAS = 0x2000;
constexpr DWORD D3DPRASTERCAPS_ZBIAS = 0x4000;
constexpr DWORD D3DPRASTERCAPS_FOGRANGE = 0x10000;
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x2;
constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x4;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x20;
constexpr DWORD D3DPTEXTURECAPS_ALPHAPALETTE = 0x80;
constexpr DWORD D3DPTEXTURECAPS_MIPMAP = 0x4000;
constexpr DWORD D3DPTEXTURECAPS_CUBEMAP = 0x800;
// Tested against DevCaps, while the two D3DCAPS2 constants go with Caps2. Its value equals
// D3DPRASTERCAPS_FOGRANGE, so a test on RasterCaps would answer a question about fog.
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
constexpr DWORD D3DCAPS2_FULLSCREENGAMMA = 0x20000;
constexpr DWORD D3DCAPS2_CANRENDERWINDOWED = 0x80000;

// Render states (the values the engine sends; a state outside 0 to 255 is refused).
enum D3DRENDERSTATETYPE : uint32_t {
    // The value of a state is its slot in the renderStates_ array of D3D8DeviceState, and numbers
    // between the named ones still have a slot. The fixed uint32_t base lets a caller's number
    // outside the list be carried in this type until SetRenderState checks it.
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_LINEPATTERN = 10,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_ZVISIBLE = 30,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    // Fog start, end and density are floats carried in the DWORD as their bits, through
    // D3DFloatBits: 1.0f travels as 0x3F800000. Passing the number 1 itself would give a value
    // next to zero.
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_EDGEANTIALIAS = 40,
    D3DRS_ZBIAS = 47,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_WRAP0 = 128,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    // A mask with one bit per clip plane, not a switch: planes 0 and 2 are enabled by 1 | 4 = 5. A
    // plane given by SetClipPlane has no effect while its bit is clear.
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_SOFTWAREVERTEXPROCESSING = 153,
    D3DRS_POINTSIZE = 154,
    D3DRS_POINTSIZE_MIN = 155,
    D3DRS_POINTSPRITEENABLE = 156,
    D3DRS_POINTSCALEENABLE = 157,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
    // A mask of red 1, green 2, blue 4 and alpha 8, so 0xF writes all channels and 0 leaves the
    // colour buffer untouched while depth and stencil still work.
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
};
// D3D8DeviceState::RenderState masks its argument with 0xFF instead of checking it, which fits an
// array of exactly 256. With fewer entries the mask would let an index run past the end; with
// more, the upper states would be read from the lower slots.
constexpr uint32_t kD3DRenderStateCount = 256;

// D3DRS_ZENABLE takes three values, so code that treats it as a boolean loses the difference
// between a depth buffer on z and one on w.
enum D3DZBUFFERTYPE : uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
// Numbering starts at 1 here and in the shading, culling, comparison and blend enums, so a zeroed
// state array does not hold valid choices; the defaults have to be written in.
enum D3DFILLMODE : uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
// Names the winding that is thrown away, not the one that faces the viewer: D3DCULL_CCW keeps the
// clockwise triangles.
enum D3DCULL : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
// The value less one is a set of bits: 1 for less, 2 for equal, 4 for greater. LESSEQUAL is 4,
// less one is 3, that is 1 | 2. OpenGL's functions follow the same order from GL_NEVER at 0x200,
// so adding 0x1FF converts: 4 becomes 0x203, GL_LEQUAL.
enum D3DCMPFUNC : uint32_t {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};
enum D3DBLEND : uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    // This and the next are shorthands set as the source factor alone; they fix the destination
    // factor too, so the value in D3DRS_DESTBLEND is then not used. Here the pair is source alpha
    // and one minus source alpha.
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
};
enum D3DBLENDOP : uint32_t { D3DBLENDOP_ADD = 1 };
// Shared by D3DRS_FOGTABLEMODE and D3DRS_FOGVERTEXMODE. Linear fog reads start and end, the two
// exponential modes read the density. With start 10 and end 50, a point at distance 20 keeps (50 -
// 20) / (50 - 10) = 0.75 of its own colour.
enum D3DFOGMODE : uint32_t { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum D3DSTENCILOP : uint32_t { D3DSTENCILOP_KEEP = 1, D3DSTENCILOP_INCRSAT = 4 };
enum D3DMATERIALCOLORSOURCE : uint32_t { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };

// Texture-stage states.
constexpr uint32_t kD3DMaxTextureStages = 8;
// Used as the second index of stageStates_ in D3D8DeviceState, after the stage. 0 and 12 have no
// name but still take a slot.
enum D3DTEXTURESTAGESTATETYPE : uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_BORDERCOLOR = 15,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    // A float carried as its bits, like the bump environment values: a bias of -0.5 is 0xBF000000.
    D3DTSS_MIPMAPLODBIAS = 19,
    D3DTSS_MAXMIPLEVEL = 20,
    D3DTSS_MAXANISOTROPY = 21,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_ADDRESSW = 25,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
};
// The highest state, D3DTSS_RESULTARG at 28, plus one. It sizes the inner array of the shadow, so
// a new state above 28 needs this raised with it.
constexpr uint32_t kD3DTextureStageStateCount = 29;

// A stage whose colour operation is D3DTOP_DISABLE ends the chain: the stages after it do not run,
// whatever they hold. The doubled and quadrupled products scale and then clamp, so MODULATE2X of
// 0.5 and 0.75 gives 0.75, and of 1 and 1 stays 1.
enum D3DTEXTUREOP : uint32_t {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    D3DTOP_BLENDCURRENTALPHA = 16,
};
constexpr DWORD D3DTA_DIFFUSE = 0x0;
constexpr DWORD D3DTA_CURRENT = 0x1;
constexpr DWORD D3DTA_TEXTURE = 0x2;
constexpr DWORD D3DTA_TFACTOR = 0x3;
constexpr DWORD D3DTA_SPECULAR = 0x4;
// The arguments 0 to 4 are numbers, not bits (TFACTOR, 3, is not CURRENT with TEXTURE), while this
// and D3DTA_ALPHAREPLICATE are modifiers added on top. TEXTURE | COMPLEMENT is 0x12, one minus the
// texture. Take the modifiers off before comparing an argument.
constexpr DWORD D3DTA_COMPLEMENT = 0x10;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x20;
enum D3DTEXTUREADDRESS : uint32_t {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
};
enum D3DTEXTUREFILTERTYPE : uint32_t {
    // As D3DTSS_MIPFILTER this turns mip mapping off, so sampling stays on one level.
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
};
enum D3DTEXTURETRANSFORMFLAGS : uint32_t { D3DTTFF_DISABLE = 0, D3DTTFF_COUNT2 = 2, D3DTTFF_COUNT3 = 3 };
constexpr DWORD D3DTSS_TCI_PASSTHRU = 0x0;
// The generation mode sits in the upper 16 bits of D3DTSS_TEXCOORDINDEX and the coordinate set in
// the lower 16: 0x20001 is camera-space position with index 1. The modes are numbers within that
// half, since 0x30000 is a mode of its own; mask and compare them instead of testing bits.
constexpr DWORD D3DTSS_TCI_CAMERASPACENORMAL = 0x10000;
constexpr DWORD D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000;
constexpr DWORD D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;

// Transforms.
enum D3DTRANSFORMSTATETYPE : uint32_t {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    // One matrix per texture stage: D3DTS_TEXTURE0 plus the stage, so stage 7 is 16 + 7 = 23. It
    // has to stay in step with kD3DMaxTextureStages.
    D3DTS_TEXTURE7 = 23,
    D3DTS_WORLD = 256,
};
// Index 0 is D3DTS_WORLD itself and index 3 is 259. The index is not checked, and the result is a
// plain uint32_t, so a caller must cast it to D3DTRANSFORMSTATETYPE before SetTransform takes it.
constexpr uint32_t D3DTS_WORLDMATRIX(uint32_t index) { return 256 + index; }

// The draw calls count primitives, not vertices. For n primitives the lists read n, 2n or 3n
// vertices, a line strip n + 1, and a triangle strip or fan n + 2: a quad is two triangles, four
// vertices as a strip and six as a list.
enum D3DPRIMITIVETYPE : uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

enum D3DVERTEXBLENDFLAGS : uint32_t { D3DVBF_DISABLE = 0 };

enum D3DLIGHTTYPE : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

// Flexible vertex format codes.
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_XYZB1 = 0x006;
// The position kind is a number inside these bits, not a set of flags: XYZB1 (0x006) contains the
// bits of both XYZ and XYZRHW. Compare the masked value for equality; testing a single bit would
// take a blended position for a plain one.
constexpr DWORD D3DFVF_POSITION_MASK = 0x00E;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_PSIZE = 0x020;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
// Shifting the masked bits down gives the number of texture sets, so D3DFVF_TEX2 yields 2. XYZ |
// DIFFUSE | TEX1 is 0x142: 12 bytes of position, 4 of colour and 8 of coordinates, 24 in all with
// two-float sets.
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TEX0 = 0x000;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;
constexpr DWORD D3DFVF_TEX3 = 0x300;
constexpr DWORD D3DFVF_TEX4 = 0x400;
// Bytes of one vertex of a fixed-function format (positions, normal, point
// size, colours and two-float texture sets); 0 for a code we do not decode.
UINT D3DFVFVertexSize(DWORD fvf);

// Bytes of one row (one row of 4x4 blocks for the compressed formats) and of
// a whole width x height level; 0 for a format without a CPU layout.
UINT D3DFormatPitch(D3DFORMAT format, UINT width);
UINT D3DFormatLevelSize(D3DFORMAT format, UINT width, UINT height);
bool D3DFormatIsCompressed(D3DFORMAT format);
bool D3DFormatIsDepth(D3DFORMAT format);

// Records.
using D3DCOLOR = DWORD;
// Each channel is cut to its low 8 bits, so 256 becomes 0 instead of spilling into its neighbour;
// clamp before calling. Opaque red, (255, 255, 0, 0), is 0xFFFF0000. In little-endian memory the
// bytes lie blue, green, red, alpha, which OpenGL reads as GL_BGRA.
constexpr D3DCOLOR D3DCOLOR_ARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

struct D3DCOLORVALUE {
    float r = 0, g = 0, b = 0, a = 0;
    // Compares the floats by value: 0 and -0 are equal, and a NaN differs even from itself, so a
    // record holding one does not match its own copy. The other float records here compare the
    // same way.
    bool operator==(const D3DCOLORVALUE&) const = default;
};
struct D3DVECTOR {
    float x = 0, y = 0, z = 0;
    bool operator==(const D3DVECTOR&) const = default;
};
// A new matrix is all zeros, not the identity, and would collapse every point it transforms.
// Direct3D multiplies row vectors, so a translation lies in m[3][0] to m[3][2]; that is the same
// memory order as OpenGL's column-major matrices.
struct D3DMATRIX {
    float m[4][4] = {};
    bool operator==(const D3DMATRIX&) const = default;
};
struct D3DMATERIAL8 {
    D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
    float Power = 0;
    bool operator==(const D3DMATERIAL8&) const = default;
};
// Theta and Phi are the inner and outer cone angles of a spot, in radians. Point and spot lights
// fade by 1 / (A0 + A1 * d + A2 * d * d), so at least one factor must be set, and these defaults
// are all zero: A1 = 0.5 alone gives 0.5 at distance 4.
struct D3DLIGHT8 {
    D3DLIGHTTYPE Type = D3DLIGHT_DIRECTIONAL;
    D3DCOLORVALUE Diffuse, Specular, Ambient;
    D3DVECTOR Position, Direction;
    float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0, Theta = 0, Phi = 0;
    bool operator==(const D3DLIGHT8&) const = default;
};
struct D3DVIEWPORT8 {
    DWORD X = 0, Y = 0, Width = 0, Height = 0;
    float MinZ = 0, MaxZ = 1;
    bool operator==(const D3DVIEWPORT8&) const = default;
};
struct D3DRECT {
    LONG x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// The bytes lie red, green, blue, flags, unlike a D3DCOLOR in memory, so entries must be converted
// one by one and not copied as words. For textures with an alpha palette peFlags holds the alpha.
struct PALETTEENTRY {
    BYTE peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
    bool operator==(const PALETTEENTRY&) const = default;
};
// A new ramp is all zeros, which maps every level to black. The identity sets entry i to i * 257,
// so 128 becomes 0x8080 and 255 becomes 0xFFFF, and the high byte is i again.
struct D3DGAMMARAMP {
    WORD red[256] = {}, green[256] = {}, blue[256] = {};
};
struct D3DDISPLAYMODE {
    UINT Width = 0, Height = 0, RefreshRate = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    bool operator==(const D3DDISPLAYMODE&) const = default;
};
struct D3DADAPTER_IDENTIFIER8 {
    char Driver[512] = {};
    char Description[512] = {};
    uint64_t DriverVersion = 0;
    DWORD VendorId = 0, DeviceId = 0, SubSysId = 0, Revision = 0;
    GUID DeviceIdentifier{};
    DWORD WHQLLevel = 0;
};
// The defaults describe a window without a depth buffer. AutoDepthStencilFormat counts only when
// EnableAutoDepthStencil is set, and that choice also decides whether D3DRS_ZENABLE starts on.
struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth = 0, BackBufferHeight = 0;
    D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
    UINT BackBufferCount = 0;
    D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
    D3DSWAPEFFECT SwapEffect = D3DSWAPEFFECT_DISCARD;
    HWND hDeviceWindow = nullptr;
    BOOL Windowed = 1;
    BOOL EnableAutoDepthStencil = 0;
    D3DFORMAT AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    DWORD Flags = 0;
    UINT FullScreen_RefreshRateInHz = 0;
    UINT FullScreen_PresentationInterval = 0;
};
// Step from row to row by Pitch, which may be larger than the pixels of a row. With a pitch of 64
// and 4-byte pixels, the pixel at x 3, y 2 lies at byte 2 * 64 + 3 * 4 = 140. The pointer is good
// only until the matching unlock.
struct D3DLOCKED_RECT {
    INT Pitch = 0;
    void* pBits = nullptr;
};
struct D3DSURFACE_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE Type = D3DRTYPE_SURFACE;
    DWORD Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    UINT Size = 0;
    D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
    UINT Width = 0, Height = 0;
};
struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format = D3DFMT_VERTEXDATA;
    D3DRESOURCETYPE Type = D3DRTYPE_VERTEXBUFFER;
    DWORD Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    UINT Size = 0;
    DWORD FVF = 0;
};
struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format = D3DFMT_INDEX16;
    D3DRESOURCETYPE Type = D3DRTYPE_INDEXBUFFER;
    DWORD Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    UINT Size = 0;
};
// Zero in a capability field means unsupported, so a record nobody filled in describes a device
// that can do nothing.
struct D3DCAPS8 {
    D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
    UINT AdapterOrdinal = 0;
    DWORD Caps = 0, Caps2 = 0, Caps3 = 0, PresentationIntervals = 0, CursorCaps = 0, DevCaps = 0;
    DWORD PrimitiveMiscCaps = 0, RasterCaps = 0, ZCmpCaps = 0, SrcBlendCaps = 0, DestBlendCaps = 0;
    DWORD AlphaCmpCaps = 0, ShadeCaps = 0, TextureCaps = 0, TextureFilterCaps = 0, CubeTextureFilterCaps = 0;
    DWORD TextureAddressCaps = 0, LineCaps = 0;
    DWORD MaxTextureWidth = 0, MaxTextureHeight = 0, MaxTextureRepeat = 0, MaxTextureAspectRatio = 0;
    DWORD MaxAnisotropy = 0;
    DWORD StencilCaps = 0, FVFCaps = 0, TextureOpCaps = 0;
    DWORD MaxTextureBlendStages = 0, MaxSimultaneousTextures = 0;
    DWORD VertexProcessingCaps = 0, MaxActiveLights = 0, MaxUserClipPlanes = 0, MaxVertexBlendMatrices = 0;
    float MaxPointSize = 0;
    DWORD MaxPrimitiveCount = 0, MaxVertexIndex = 0, MaxStreams = 0, MaxStreamStride = 0;
    DWORD VertexShaderVersion = 0, PixelShaderVersion = 0;
};

// Interfaces.
struct IDirect3D8;
struct IDirect3DDevice8;
struct IDirect3DSurface8;
struct IDirect3DBaseTexture8;

struct IDirect3DResource8 : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
    virtual D3DRESOURCETYPE GetType() = 0;
    virtual D3DPOOL GetPool() = 0;
    virtual DWORD SetPriority(DWORD priority) = 0;
    virtual DWORD GetPriority() = 0;
    virtual void PreLoad() = 0;

protected:
    // Protected and not virtual in each interface here: deleting through an interface pointer does
    // not compile, so Release is the way to give an object up, and the class behind it does its
    // own destruction.
    ~IDirect3DResource8() = default;
};

// What SetTexture binds and GetTexture hands back. It has no lock of its own, since a cube texture
// also needs a face; ask GetType before casting to the flat or the cube interface.
struct IDirect3DBaseTexture8 : IDirect3DResource8 {
    virtual DWORD SetLOD(DWORD lod) = 0;
    virtual DWORD GetLOD() = 0;
    virtual DWORD GetLevelCount() = 0;

protected:
    ~IDirect3DBaseTexture8() = default;
};

struct IDirect3DTexture8 : IDirect3DBaseTexture8 {
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) = 0;
    // The lock belongs to one level, so UnlockRect has to name the same level. A null rect means
    // the whole level.
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;

protected:
    ~IDirect3DTexture8() = default;
};

struct IDirect3DCubeTexture8 : IDirect3DBaseTexture8 {
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) = 0;
    virtual HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                             DWORD flags) = 0;
    virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) = 0;

protected:
    ~IDirect3DCubeTexture8() = default;
};

// Derives from IUnknown and not from IDirect3DResource8, so a surface has no GetType, pool or
// priority methods; its type and pool are read from GetDesc.
struct IDirect3DSurface8 : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;

protected:
    ~IDirect3DSurface8() = default;
};

struct IDirect3DVertexBuffer8 : IDirect3DResource8 {
    virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;

protected:
    ~IDirect3DVertexBuffer8() = default;
};

struct IDirect3DIndexBuffer8 : IDirect3DResource8 {
    // Offset and size count bytes, not indices: index 6 of a 16-bit buffer starts at byte 12.
    virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;

protected:
    ~IDirect3DIndexBuffer8() = default;
};

struct IDirect3DDevice8 : IUnknown {
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual UINT GetAvailableTextureMem() = 0;
    virtual HRESULT GetDirect3D(IDirect3D8** d3d) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
    virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
    // Before calling this, the caller releases its default-pool objects, and afterwards it makes
    // them again and sends its states anew, since the shadow is back at its defaults.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
    virtual HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty) = 0;
    virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) = 0;
    virtual void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) = 0;
    virtual void GetGammaRamp(D3DGAMMARAMP* ramp) = 0;

    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture8** texture) = 0;
    virtual HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture8** texture) = 0;
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) = 0;
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) = 0;
    virtual HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) = 0;
    virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE sample,
                                       BOOL lockable, IDirect3DSurface8** surface) = 0;
    // Rectangle i goes to point i, so both arrays hold count entries. It copies pixels without
    // scaling or converting them, so both surfaces need the same format.
    virtual HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count,
                              IDirect3DSurface8* dest, const POINT* destPoints) = 0;
    // The image the last Present showed (black before any) into a lockable
    // D3DFMT_A8R8G8B8 surface of the back buffer's size, alpha 0xFF.
    virtual HRESULT GetFrontBuffer(IDirect3DSurface8* dest) = 0;
    virtual HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) = 0;
    virtual HRESULT GetRenderTarget(IDirect3DSurface8** target) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface8** depth) = 0;

    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // A count of 0 with null rects clears the whole viewport. Only the buffers named in flags are
    // touched, so color, z and stencil are ignored where their bit is clear.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL8* material) = 0;
    virtual HRESULT SetLight(DWORD index, const D3DLIGHT8* light) = 0;
    virtual HRESULT GetLight(DWORD index, D3DLIGHT8* light) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT GetLightEnable(DWORD index, BOOL* enable) = 0;
    virtual HRESULT SetClipPlane(DWORD index, const float* plane) = 0;
    virtual HRESULT GetClipPlane(DWORD index, float* plane) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT SetPaletteEntries(UINT number, const PALETTEENTRY* entries) = 0;
    virtual HRESULT GetPaletteEntries(UINT number, PALETTEENTRY* entries) = 0;
    virtual HRESULT SetCurrentTexturePalette(UINT number) = 0;
    virtual HRESULT GetCurrentTexturePalette(UINT* number) = 0;

    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    // The base vertex comes from SetIndices and is added to each index. With a base of 100, index
    // 3 reads vertex 103; minIndex 0 and vertexCount 4 then announce vertices 100 to 103.
    // startIndex counts indices, not bytes.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                         UINT primitiveCount) = 0;
    // Reads the vertices straight from the caller's memory. In Direct3D 8 this takes over stream 0
    // and leaves it unset, so a following DrawPrimitive needs SetStreamSource again; the indexed
    // form below does the same to the index buffer.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                    UINT stride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                           UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                           const void* vertices, UINT stride) = 0;
    virtual HRESULT SetVertexShader(DWORD handle) = 0;
    virtual HRESULT GetVertexShader(DWORD* handle) = 0;
    // The stride is in bytes and should match the vertex format: 24 for position, colour and one
    // texture set.
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) = 0;
    virtual HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex) = 0;
    virtual HRESULT GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertex) = 0;

protected:
    ~IDirect3DDevice8() = default;
};

struct IDirect3D8 : IUnknown {
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) = 0;
    virtual UINT GetAdapterModeCount(UINT adapter) = 0;
    // Modes are numbered from 0 to GetAdapterModeCount less one for the same adapter.
    virtual HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) = 0;
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
    virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) = 0;
    // On success *device carries a reference that the caller releases. The parameters are not
    // const because Direct3D may write the values it settled on back into them, so a caller should
    // not share one record between devices.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) = 0;

protected:
    ~IDirect3D8() = default;
};

// The recording back end with its default configuration, or the OpenGL one
// when the environment variable CORVANE_D3D8 is "gl"; null for any SDK
// version but D3D_SDK_VERSION, and when the OpenGL back end cannot start.
IDirect3D8* Direct3DCreate8(UINT sdkVersion);
