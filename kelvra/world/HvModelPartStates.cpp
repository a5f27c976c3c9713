// The model loaders' display side: texture surfaces for the texture table and
// the render states each part takes from its references.
//
// Decisions, each tested:
// - The part's ordering value is its graph-node distance word (default 1000),
//   set to kPartOrder. Nothing in the draw reads that word, so the value only
//   travels with the part (its stream form keeps it).
// - The white colour state is the tint state of mode 1 (multiply) with white
//   and factor 1.0: a multiply by white keeps the vertex colours the file
//   gives each part, where mode 0 (replace) would paint every part white.
// - A texture entry's blend word is not a texture transform: the first and
//   second texture states are made untransformed (kUntransformed), and the
//   environment state carries the blend word in its first word, the one it
//   only carries.
// - Without a render device (the headless game, the simulation's tools) no
//   surface is looked up, nothing is logged and no state is made: the
//   geometry is read all the same.
// - A generated texture asks the surface manager for a dynamic cube map: its
//   byte is the cube mode, its two words the edge and the cube word, its
//   vector the centre, in the file's order; the format is left to the back
//   end.
// - A material chunk's first word, which the file format leaves unread
//   otherwise, is the material's collision code (-1 none, 0 to 25 the surface
//   table's codes): the material state carries it, so a polygon group that
//   names no code takes its part's surface. Every writer that predates the
//   codes writes 0 there, which reads as the carpet code; only groups that
//   ask their part (link -1) see it.
#include <cmath>

#include "foundation/HvLog.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvMeshDevice.h"
#include "scene/geometry/HvMeshPart.h"
#include "world/HvModelFileLoaders.h"

namespace {

HvSurface* g_defaultTexture = nullptr;

// The performance type the model loaders load their textures with.
constexpr uint32_t kModelTextures = 0;
constexpr uint32_t kUntransformed = uint32_t(-1);

HvSurfaceMgr* Surfaces()
{
    HvRenderDevice* device = HvRenderDevice::Get();
    return device ? device->GetSurfaceMgr() : nullptr;
}

void Add(HvRenderStateSetBase* set, HvRenderState* state)
{
    if (set && state) set->AddState(state);
}

// The blend state a surface asks for: its first image's one-bit alpha flag
// with the image's own source and destination factors.
void AddSurfaceBlend(HvRenderDevice& device, HvRenderStateSetBase* set, const HvSurface& surface)
{
    if (surface.images.empty()) return;
    const HvImageProperties& p = surface.images[0].properties;
    if (p.flags[0]) Add(set, device.GetState0(0, p.wordB, p.wordC));
}

const HvLoaderTexture* Entry(const std::vector<HvLoaderTexture>& table, int32_t index)
{
    return index >= 0 && size_t(index) < table.size() ? &table[size_t(index)] : nullptr;
}

} // namespace

void HvQOBLoader::SetDefaultTexture(HvSurface* surface) { g_defaultTexture = surface; }
HvSurface* HvQOBLoader::DefaultTexture() { return g_defaultTexture; }

void HvQOBLoader::ResetTextures(size_t n)
{
    if (HvSurfaceMgr* surfaces = Surfaces())
        for (HvLoaderTexture& t : textures)
            if (t.surface) surfaces->ReleaseSurface(t.surface);
    textures.assign(n, HvLoaderTexture{});
}

void HvQOBLoader::AcquireTextureSurface(HvLoaderTexture& t)
{
    HvSurfaceMgr* surfaces = Surfaces();
    if (!surfaces) return;
    HvSurface* surface = nullptr;
    if (!t.special) {
        surface = surfaces->AcquireSurface(t.name, kModelTextures, 1);
    } else if (t.generated) {
        const float centre[3] = {t.generatorVector.x, t.generatorVector.y, t.generatorVector.z};
        surface = surfaces->AcquireDynamicCubeMap(t.name, t.generatorA, t.generatorByte, t.generatorB, centre,
                                                  kModelTextures, HvSurface::kFormatNotSet);
    } else {
        HvFileName faces[6];
        for (int i = 0; i < 6; ++i) faces[i] = HvFileName(t.faces[i]);
        surface = surfaces->AcquireCubeMap(faces, kModelTextures, 1);
    }
    if (!surface) {
        HvLog::Line("Couldn't load texture: ", t.name.CStr());
        return;
    }
    t.surface = surface;
    if (!surface->images.empty() && surface->images[0].properties.flags[0]) NoteUndefined(kBlendWordFive);
    if (t.value > 0.0f) NoteUndefined(kColourFactor);
}

void HvQOBLoader::ApplyPartStates(HvMeshPart& part, const HvPartReferences& r)
{
    part.distance = kPartOrder;
    HvRenderDevice* device = HvRenderDevice::Get();
    HvRenderStateSetBase* set = hvmesh::RendererSet(part.stateSet);
    if (!device || !set) return;
    HvRenderState* white = device->GetState10(1, HvColor::White, 1.0f);
    Add(set, white);

    if (r.material >= 0 && size_t(r.material) < materials.size()) {
        const HvLoaderMaterial& m = materials[size_t(r.material)];
        HvMaterial record;
        record.diffuse = HvColor{m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
        record.ambient = HvColor{m.ambient[0], m.ambient[1], m.ambient[2], m.ambient[3]};
        record.specular = HvColor{m.specular[0], m.specular[1], m.specular[2], m.specular[3]};
        record.emissive = HvColor{m.emissive[0], m.emissive[1], m.emissive[2], m.emissive[3]};
        record.power = m.power;
        record.surfaceCode = m.surfaceCode;
        record.kind = m.kind;
        Add(set, device->GetState7(record));
    }

    const HvLoaderTexture* stage0 = r.stageCount > 0 ? Entry(textures, r.stages[0]) : nullptr;
    if (stage0 && stage0->surface) {
        // An environment stage takes over the addressing of stage 0.
        const uint32_t address = r.extraStage1 != -1 ? 0 : stage0->addressWord;
        Add(set, device->GetState2(stage0->surface, address, stage0->filterWord, kUntransformed));
        AddSurfaceBlend(*device, set, *stage0->surface);
        if (!stage0->surface->images.empty() && stage0->surface->images[0].properties.flags[0])
            NoteUndefined(kTranslucentMark);
    } else if (r.defaultTextureMarker == -1 && g_defaultTexture) {
        Add(set, device->GetState2(g_defaultTexture, 3, 0, kUntransformed));
    }

    if (r.stageCount <= 1) {
        if (const HvLoaderTexture* e1 = Entry(textures, r.extraStage1); e1 && e1->surface)
            Add(set, device->GetState12(e1->surface, e1->blendWord, e1->addressWord, e1->filterWord));
        if (const HvLoaderTexture* e2 = Entry(textures, r.extraStage2); e2 && e2->surface)
            Add(set, device->GetState3(e2->surface, e2->addressWord, e2->filterWord, kUntransformed));
        if (r.defaultTextureMarker != -1) NoteUndefined(kLightMap);
        return;
    }
    // More than one stage: the stages after the first are the layers of one
    // texture-layers state, each on its own coordinate set. A layer's mode is
    // its texture entry's blend word (1, its texture in place of what is
    // under it; 5, blended over it by the texture's alpha, for a surface that
    // asks for it); a stage whose texture has no surface is left out.
    HvSurface* surfaces[kMaxStages];
    uint32_t modes[kMaxStages], addressing[kMaxStages], filters[kMaxStages], transforms[kMaxStages];
    uint32_t layers = 0;
    for (int32_t i = 1; i < r.stageCount && i < kMaxStages; ++i) {
        const HvLoaderTexture* t = Entry(textures, r.stages[i]);
        if (!t || !t->surface) continue;
        surfaces[layers] = t->surface;
        modes[layers] = t->blendWord;
        addressing[layers] = t->addressWord;
        filters[layers] = t->filterWord;
        transforms[layers] = kUntransformed;
        ++layers;
    }
    if (layers > 0) Add(set, device->GetState8(layers, surfaces, modes, addressing, filters, transforms));
}

void HvApplyPlanarCoordinates(HvMeshPart& part, const HvArray<HvVector3>& positions)
{
    for (int32_t v = 0; v < part.VertexCount(); ++v) part.Vertex(v).uv[0] = HvTexCoord{0, 0};
    const HvArray<HvMeshFace>& faces = part.Faces();
    for (int32_t f = 0; f < faces.Count(); ++f) {
        const HvMeshFace& face = faces[f];
        const float ax = std::fabs(face.plane.a), ay = std::fabs(face.plane.b), az = std::fabs(face.plane.c);
        for (uint32_t corner : face.corner) {
            HvMeshVertex& vertex = part.Vertex(int32_t(corner));
            if (vertex.positionIndex >= uint32_t(positions.Count())) continue;
            const HvVector3& p = positions[int32_t(vertex.positionIndex)];
            if (az >= ax && az >= ay) vertex.uv[0] = HvTexCoord{p.x, p.y};
            else if (ay >= ax) vertex.uv[0] = HvTexCoord{p.x, p.z};
            else vertex.uv[0] = HvTexCoord{p.y, p.z};
        }
    }
    part.texSetCount = 1;
}
