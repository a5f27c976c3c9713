#include "effects/world/OrlDynamicFoliage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE__)
#include <immintrin.h>
#endif

#include "effects/world/OrlEffectWorld.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvFloatToInt.h"
#include "foundation/HvGeometry2D.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvRandom.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/primitives/HvSpriteListNode.h"

namespace {
constexpr float kProbe = 10000.0f;
constexpr float kFoliageHalfPi = 1.570796326795f;
constexpr DWORD kFoliageFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kDynamicWriteOnly = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;

bool FiniteViewer(const HvVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Sorted ascending: the farther first (a non-negative float's bits order as
// its value, inverted), then the lower index.
uint64_t SortKey(float distanceSquared, uint32_t index)
{
    return uint64_t(~std::bit_cast<uint32_t>(distanceSquared)) << 32 | index;
}

// Sorts unique keys ascending. Laid out in last frame's order they are
// nearly sorted: an insertion sort finishes in about one pass; one that
// moves too many (a scatter, a fast turn) leaves the rest to std::sort.
// Unique keys have one sorted order, whichever sort makes it.
void SortNearlySorted(uint64_t* keys, size_t count)
{
    size_t budget = 4 * count + 64;
    for (size_t j = 1; j < count; ++j) {
        const uint64_t key = keys[j];
        size_t k = j;
        while (k > 0 && keys[k - 1] > key) {
            keys[k] = keys[k - 1];
            --k;
        }
        keys[k] = key;
        const size_t moved = j - k;
        if (moved > budget) {
            std::sort(keys, keys + count);
            return;
        }
        budget -= moved;
    }
}

// HvFloatToInt without its library call: the processor's conversion rounds
// by the same current mode; values out of the 32-bit range (and NaN) go to
// HvFloatToInt itself.
int32_t RoundToInt(float value)
{
#if defined(__SSE__)
    if (std::fabs(value) < 2147483520.0f) return _mm_cvtss_si32(_mm_set_ss(value));
#endif
    return HvFloatToInt(value);
}

uint32_t Pack(const HvVertexColour& c)
{
    auto byte = [](float f) { return uint32_t(std::clamp(std::lround(f * 255.0f), 0L, 255L)); };
    return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}
} // namespace

OrlDynamicFoliage::OrlDynamicFoliage(HvRandom& random) : random_(random) {}

OrlDynamicFoliage::~OrlDynamicFoliage()
{
    ReleaseDeviceObjects();
    delete states_;
}

void OrlDynamicFoliage::SetQuality(int32_t quality, const HvColor& tint)
{
    quality_ = quality;
    tint_ = tint;
    AllocateBuffers();
}

void OrlDynamicFoliage::AllocateBuffers()
{
    const int32_t pool = quality_ == 0 ? 400 : quality_ == 1 ? 1200 : quality_ == 2 ? 2000 : -1;
    if (pool > 0 && int32_t(instances_.size()) < pool) instances_.assign(size_t(pool), Instance{});
    if (pool > 0) instances_.resize(size_t(pool));
    active_ = std::min(active_, int32_t(instances_.size()));
    visible_.reserve(instances_.size());
    order_.resize(instances_.size());
    lastOrder_.resize(instances_.size());
    lastCount_ = 0;
    seen_.resize(instances_.size());
    alphas_.resize(instances_.size());
    // Four vertices and six indices an instance, or the heaviest type's.
    size_t vertices = 4, indices = 6;
    for (const Type& t : types_) {
        vertices = std::max(vertices, t.vertices.size());
        indices = std::max(indices, t.indices.size());
    }
    vertexCapacity_ = uint32_t(std::min<size_t>(instances_.size() * vertices, 0x10000));
    indexCapacity_ = uint32_t(std::min<size_t>(instances_.size() * indices, 0x100000));
    RestoreDeviceObjects();
}

bool OrlDynamicFoliage::CreateIndexBuffer()
{
    if (indexBuffer_) indexBuffer_->Release();
    indexBuffer_ = nullptr;
    IDirect3DDevice8* d3d = OrlDirect3DDevice();
    if (!d3d || indexCapacity_ == 0) return false;
    if (d3d->CreateIndexBuffer(indexCapacity_ * 2, kDynamicWriteOnly, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                               &indexBuffer_) != D3D_OK)
        indexBuffer_ = nullptr;
    return indexBuffer_ != nullptr;
}

void OrlDynamicFoliage::ReleaseDeviceObjects()
{
    vertices_.Release();
    if (indexBuffer_) indexBuffer_->Release();
    indexBuffer_ = nullptr;
}

void OrlDynamicFoliage::RestoreDeviceObjects()
{
    ReleaseDeviceObjects();
    if (vertexCapacity_) vertices_.Create(vertexCapacity_ * kStride, kDynamicWriteOnly, kFoliageFvf);
    if (indexCapacity_) CreateIndexBuffer();
}

bool OrlDynamicFoliage::AddType(const char* modelName, float weight)
{
    HvModelCache* cache = HvModelCache::Get();
    HvGeometryNode* model = cache && modelName ? cache->Load(HvString(modelName), 2) : nullptr;
    if (!model) return false;
    const bool added = AddType(*model, weight);
    cache->Release(model); // the type keeps copies
    return added;
}

bool OrlDynamicFoliage::AddType(const HvGeometryNode& model, float weight)
{
    if (!std::isfinite(weight) || weight < 0.0f) return false;
    Type t;
    for (const HvMeshPart* part : model.parts) {
        if (!part) continue;
        const uint32_t base = uint32_t(t.vertices.size());
        const int32_t n = part->VertexCount();
        for (int32_t k = 0; k < n; ++k) {
            const HvMeshVertex& v = part->Vertex(k);
            if (v.positionIndex >= uint32_t(model.positions.Count())) return false;
            const HvVector3& p = model.positions[int32_t(v.positionIndex)];
            // The sub-mesh's colour under the foliage's tint.
            const HvVertexColour c{v.colour.r * tint_.red, v.colour.g * tint_.green, v.colour.b * tint_.blue,
                                   v.colour.a * tint_.alpha};
            t.vertices.push_back({p.x, p.y, p.z, Pack(c), v.uv[0].u, v.uv[0].v});
        }
        for (int32_t f = 0; f < part->Faces().Count(); ++f)
            for (uint32_t c : part->Faces()[f].corner) {
                if (c >= uint32_t(n) || base + c > 0xFFFFu) return false;
                t.indices.push_back(uint16_t(base + c));
            }
    }
    if (t.vertices.empty() || t.indices.empty() || t.vertices.size() > 0x10000u) return false;
    totalWeight_ += weight;
    t.cumulativeWeight = totalWeight_;
    const bool heavier = t.vertices.size() > 4 || t.indices.size() > 6;
    types_.push_back(std::move(t));
    if (heavier && !instances_.empty()) AllocateBuffers();
    if (types_.size() == 1) {
        delete states_;
        states_ = new HvRenderStateSet;
        HvRenderDevice* device = HvRenderDevice::Get();
        const HvMeshPart* first = model.parts.Count() > 0 ? model.parts[0] : nullptr;
        if (first && first->stateSet)
            if (HvRenderState* texture = first->stateSet->FindState(6)) states_->AddState(texture);
        if (device) {
            states_->AddState(device->GetState10(1, HvColor::White, 1.0f));
            states_->AddState(device->GetState0(0, 2, 3));
            states_->AddState(device->GetState11(1, 3, 0, 0, 0));
            states_->AddState(device->GetState6(0));
        }
        states_->Push();
        states_->Resolve();
        states_->Pop();
    }
    // The instances point into the types: placed anew.
    scattered_ = 0;
    return true;
}

void OrlDynamicFoliage::SetDetail(int32_t level)
{
    scattered_ = 0;
    if (level == 0) {
        enabled_ = 0;
        return;
    }
    enabled_ = 1;
    const bool half = level == 1;
    if (quality_ == 0) active_ = half ? 200 : 400;
    else if (quality_ == 1) active_ = half ? 600 : 1200;
    else if (quality_ == 2) active_ = half ? 1000 : 2000;
    active_ = std::min(active_, int32_t(instances_.size()));
}

const OrlDynamicFoliage::Type* OrlDynamicFoliage::PickType()
{
    if (types_.empty()) return nullptr;
    const float r = random_.RangeFloat(0.0f, totalWeight_);
    for (const Type& t : types_)
        if (t.cumulativeWeight >= r) return &t;
    return nullptr;
}

void OrlDynamicFoliage::Place(Instance& in, float x, float y)
{
    in.position = HvVector3(x, y, kProbe);
    uint32_t surface = 0;
    HvVector3 normal(0, 0, 1);
    in.type = nullptr;
    if (!OrlEffectWorld::Get().FindFloor(in.position, surface, normal) || surface != kHighGrass) return;
    in.type = PickType();
    in.normal = normal;
    // A spin about up, then the shortest turn of up onto the floor's normal.
    HvQuaternion spin, tilt;
    spin.FromAxisAngle(HvVector3(0, 0, 1), random_.RangeFloat(0.0f, 6.2831853f));
    tilt.FromTwoVectors(HvVector3(0, 0, 1), normal);
    HvMatrix3 m;
    m.FromQuaternion(tilt * spin);
    // Rows of four, row form (v' = v M), the translation in the last row.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) in.transform[r * 4 + c] = m.m[r * 3 + c];
        in.transform[r * 4 + 3] = 0.0f;
    }
    in.transform[12] = in.position.x;
    in.transform[13] = in.position.y;
    in.transform[14] = in.position.z;
    in.transform[15] = 1.0f;
}

void OrlDynamicFoliage::Scatter(float x, float y)
{
    centre_[0] = x;
    centre_[1] = y;
    for (int32_t i = 0; i < active_; ++i) {
        float a = 0.0f, b = 0.0f;
        do {
            a = random_.RangeFloat(0.0f, 2.0f * kRadius) - kRadius;
            b = random_.RangeFloat(0.0f, 2.0f * kRadius) - kRadius;
        } while (a * a + b * b > kRadius * kRadius);
        Place(instances_[size_t(i)], x + a, y + b);
    }
}

int32_t OrlDynamicFoliage::AlphaAt(float s)
{
    // Nearer than the band, alpha 1 rounds to 255 in any rounding mode. The
    // band's value is computed for every s and then chosen, without a branch:
    // a frame's alphas are computed in one pass whose square roots and
    // divisions overlap.
    const float alpha = 1.0f - (HvFastSqrt(s) - kFadeStart) / kFadeWidth;
    const int32_t inBand = std::clamp(RoundToInt(alpha * 255.0f), 0, 255);
    return s >= kFadeStart * kFadeStart ? inBand : 255;
}

void OrlDynamicFoliage::Render(const HvVector3& viewer, HvCamera* camera)
{
    verticesWritten_ = indicesWritten_ = 0;
    visible_.clear();
    if (!enabled_ || !camera || !FiniteViewer(viewer) || !FiniteViewer(camera->worldPosition) ||
        !FiniteViewer(camera->forward))
        return;
    viewer_ = viewer;
    if (!scattered_) {
        Scatter(viewer.x, viewer.y);
        scattered_ = 1;
    }
    const float dx = viewer.x - centre_[0], dy = viewer.y - centre_[1];
    float hx = 1.0f, hy = 0.0f, m = 0.0f;
    if (std::fabs(dx) > 1e-6f || std::fabs(dy) > 1e-6f) {
        m = HvFastSqrt(dx * dx + dy * dy);
        hx = dx / m;
        hy = dy / m;
        if (m > kRadius) {
            Scatter(viewer.x, viewer.y);
            m = 0.0f;
        }
    } else {
        float fx = camera->forward.x, fy = camera->forward.y;
        if (fx == 0.0f && fy == 0.0f) fx = 1.0f;
        const float k = HvFastInvSqrt(fx * fx + fy * fy);
        hx = fx * k;
        hy = fy * k;
    }
    float theta = AngleBetween2D(HvVector2(hx, hy), HvVector2(1.0f, 0.0f));
    if (hy < 0.0f) theta = -theta;
    const HvVector3 eye = camera->worldPosition, forward = camera->forward;
    const HvVector3 at = viewer;
    uint8_t* const seenNow = seen_.data();
    for (int32_t i = 0; i < active_; ++i) {
        Instance& in = instances_[size_t(i)];
        float ox = in.position.x - at.x, oy = in.position.y - at.y;
        float s = ox * ox + oy * oy;
        if (s > kRadius * kRadius) {
            const float phi = theta + random_.RangeFloat(-kFoliageHalfPi, kFoliageHalfPi);
            const float rho = random_.RangeFloat(kRadius - m, kRadius);
            Place(in, at.x + rho * std::cos(phi), at.y + rho * std::sin(phi));
            ox = in.position.x - at.x;
            oy = in.position.y - at.y;
            s = ox * ox + oy * oy;
        }
        // Kept without a branch: which tufts face the eye is a coin toss
        // that a predictor misses half the time.
        const bool seen = (in.type != nullptr) & ((in.position - eye).Dot(forward) >= 0.0f);
        in.distanceSquared = seen ? s : in.distanceSquared;
        seenNow[i] = uint8_t(seen);
    }
    // The keys of the seen: last frame's in its order first, then the newly
    // seen in the instances' order.
    uint64_t* const keys = order_.data();
    size_t count = 0;
    for (size_t j = 0; j < lastCount_; ++j) {
        const uint32_t i = lastOrder_[j];
        if (i >= uint32_t(active_) || seenNow[i] != 1) continue;
        seenNow[i] = 2;
        keys[count++] = SortKey(instances_[i].distanceSquared, i);
    }
    for (int32_t i = 0; i < active_; ++i)
        if (seenNow[i] == 1) keys[count++] = SortKey(instances_[size_t(i)].distanceSquared, uint32_t(i));
    // Far to near, so that the near ones blend over the far; ties keep the
    // instances' order, as a stable sort would, without its buffer each frame.
    SortNearlySorted(keys, count);
    uint8_t* const alphas = alphas_.data();
    for (size_t j = 0; j < count; ++j) {
        const uint32_t i = uint32_t(keys[j]);
        lastOrder_[j] = i;
        visible_.push_back(&instances_[i]);
        alphas[j] = uint8_t(AlphaAt(instances_[i].distanceSquared));
    }
    lastCount_ = count;
    auto* vertices = reinterpret_cast<Vertex*>(vertices_.Lock());
    uint8_t* indexBytes = nullptr;
    if (vertices && indexBuffer_ && indexBuffer_->Lock(0, 0, &indexBytes, D3DLOCK_DISCARD) != D3D_OK) indexBytes = nullptr;
    auto* indices = reinterpret_cast<uint16_t*>(indexBytes);
    if (vertices && indices) {
        // Counts and capacities in locals: the vertex stores (a 32-bit colour
        // among them) could otherwise alias them, reloaded for every vertex.
        const size_t vertexCapacity = vertexCapacity_, indexCapacity = indexCapacity_;
        uint32_t written = 0, indexed = 0;
        const size_t n = visible_.size();
        for (size_t j = 0; j < n; ++j) {
            // The instances come in distance order, scattered over the pool.
            if (j + 4 < n) __builtin_prefetch(visible_[j + 4]);
            const Instance* in = visible_[j];
            const Type& t = *in->type;
            const Vertex* source = t.vertices.data();
            const size_t vertexCount = t.vertices.size(), indexCount = t.indices.size();
            if (written + vertexCount >= vertexCapacity || indexed + indexCount >= indexCapacity) continue;
            const uint32_t colour = uint32_t(alphas[j]) << 24 | (source[0].colour & 0x00FFFFFFu);
            const float* T = in->transform;
            const float t0 = T[0], t1 = T[1], t2 = T[2], t4 = T[4], t5 = T[5], t6 = T[6];
            const float t8 = T[8], t9 = T[9], t10 = T[10], t12 = T[12], t13 = T[13], t14 = T[14];
            Vertex* target = vertices + written;
            for (size_t k = 0; k < vertexCount; ++k) {
                const Vertex& v = source[k];
                target[k] = {v.x * t0 + v.y * t4 + v.z * t8 + t12,
                             v.x * t1 + v.y * t5 + v.z * t9 + t13,
                             v.x * t2 + v.y * t6 + v.z * t10 + t14,
                             colour,
                             v.u,
                             v.v};
            }
            const uint16_t* sourceIndices = t.indices.data();
            uint16_t* targetIndices = indices + indexed;
            for (size_t k = 0; k < indexCount; ++k) targetIndices[k] = uint16_t(sourceIndices[k] + written);
            written += uint32_t(vertexCount);
            indexed += uint32_t(indexCount);
        }
        verticesWritten_ = written;
        indicesWritten_ = indexed;
    }
    if (vertices) vertices_.Unlock();
    if (indices) indexBuffer_->Unlock();
    centre_[0] = viewer.x;
    centre_[1] = viewer.y;
    IDirect3DDevice8* d3d = OrlDirect3DDevice();
    if (verticesWritten_ == 0 || !d3d) return;
    OrlPrepareWorldDraw(states_);
    d3d->SetVertexShader(kFoliageFvf);
    d3d->SetStreamSource(0, vertices_.Buffer(), kStride);
    d3d->SetIndices(indexBuffer_, 0);
    d3d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, verticesWritten_, 0, indicesWritten_ / 3);
}
