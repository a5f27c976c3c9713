// Polygon models: the simulation's collision triangles of one render model,
// split into groups. A polygon (HvModelPolygon) refers to three vertices and a
// plane; a group (HvPolygonGroup) carries a name, flags, a material and, when
// it mirrors a part of the render model, that part's index; the model
// (HvPolygonModel) owns its groups and the vertex and plane arrays of
// geometry that exists only in the simulation.
//
// Mirrored groups take their triangles, vertices and planes from the renderer
// through HvPolygonModelParts, which the display side installs
// (SetPolygonModelParts); without it a mirrored group holds no polygons.
// Copying a polygon copies its indices and mask word; its references, owner
// and query mark are set by binding (Bind) against the owning model.
//
// ReadPolygonModel reads the simulation block that follows a geometry in a map
// or model file. Every count is checked against the bytes left and against
// 65535 before anything is allocated, and every vertex and plane index against
// the model's arrays: a bad block gives no model, one debug-log line, and
// leaves the stream where the damage was found.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "foundation/HvArray.h"
#include "foundation/HvPlane.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

class HvGeometryNode;
class HvPolygonModel;

// The render-model queries a mirrored group needs (the display manager's scene
// interface answers them).
class HvPolygonModelParts {
public:
    virtual ~HvPolygonModelParts() = default;
    virtual int32_t PolygonCount(uint32_t modelValue, int32_t part) = 0;
    virtual bool PolygonVertexIndices(uint32_t modelValue, int32_t part, int32_t polygon, uint16_t out[3]) = 0;
    virtual const HvPlane* PolygonPlane(uint32_t modelValue, int32_t part, int32_t polygon) = 0;
    virtual const HvVector3* Vertex(uint32_t modelValue, int32_t index) = 0;
    virtual uint32_t DefaultMaskWord(uint32_t modelValue, int32_t part) = 0;
};
void SetPolygonModelParts(HvPolygonModelParts* parts);
HvPolygonModelParts* GetPolygonModelParts();

// The geometry node a polygon model is being read or cloned for, by the model
// value it gets (the node's serial id): the parts and the group hook answer
// from it. Mirrored polygons keep pointers into the node's own geometry once
// bound, so the node is named only while that lasts; null outside.
const HvGeometryNode* HvPolygonModelNode(uint32_t modelValue);
class HvPolygonModelNodeScope {
public:
    HvPolygonModelNodeScope(const HvGeometryNode* node, uint32_t modelValue);
    ~HvPolygonModelNodeScope();
    HvPolygonModelNodeScope(const HvPolygonModelNodeScope&) = delete;
    HvPolygonModelNodeScope& operator=(const HvPolygonModelNodeScope&) = delete;

private:
    const HvGeometryNode* savedNode_;
    uint32_t savedValue_;
};

// Group hook: (model value, link, group index, out material, out mask word) → accepted.
using HvPolygonGroupHook = bool (*)(uint32_t modelValue, int32_t link, int32_t groupIndex, const uint8_t** material,
                                    uint32_t* maskWord);
void SetPolygonGroupHook(HvPolygonGroupHook hook);
HvPolygonGroupHook GetPolygonGroupHook();

class HvModelPolygon {
public:
    HvModelPolygon() = default;
    HvModelPolygon(const HvModelPolygon& other) { *this = other; }
    HvModelPolygon& operator=(const HvModelPolygon& other);
    virtual ~HvModelPolygon() = default;

    // The material record of the polygon's group; null without one.
    const uint8_t* GetMaterial() const;

    const HvVector3* vertex[3] = {nullptr, nullptr, nullptr};
    const HvPlane* plane = nullptr;
    uint32_t maskWord = 0;
    uint16_t vertexIndex[3] = {0, 0, 0};
    uint16_t polygonIndex = 0;
    uint16_t groupIndex = 0xFFFF;
    HvPolygonModel* owner = nullptr;
    uint32_t queryMark = 0;
};

class HvPolygonGroup {
public:
    HvPolygonGroup() = default;
    HvPolygonGroup(const HvPolygonGroup&) = delete;
    HvPolygonGroup& operator=(const HvPolygonGroup&) = delete;
    virtual ~HvPolygonGroup() = default;

    // Takes the render part's polygons (indices only; Bind resolves them).
    void BindToRenderPart(HvPolygonModel* model, int32_t part, int32_t group);
    // Resolves every polygon's vertex and plane references.
    void Bind();
    // Position of the polygon in this group; 0 when it is not one of its own.
    uint16_t IndexOfPolygon(const HvModelPolygon* polygon) const;
    // Name, flags, material, part index and polygons; the owner stays.
    void CopyFrom(const HvPolygonGroup& other);

    HvString name;
    uint32_t flags = 0;
    int32_t partIndex = -1;
    const uint8_t* material = nullptr;
    HvArray<HvModelPolygon> polygons{1};
    HvPolygonModel* owner = nullptr;
};

class HvPolygonModel {
public:
    HvPolygonModel() = default;
    HvPolygonModel(const HvPolygonModel&) = delete;
    HvPolygonModel& operator=(const HvPolygonModel&) = delete;
    virtual ~HvPolygonModel();

    virtual HvPolygonModel* Clone(uint32_t value) const;
    virtual void Clear();
    virtual bool CheckA(void*) { return true; } // no caller depends on these two
    virtual bool CheckB(void*) { return true; }
    // Lowers by one every part index greater than index.
    virtual void RenumberGroupsAfter(int32_t index);

    // other must be another model.
    void CopyFrom(const HvPolygonModel& other);
    void BindAll();

    HvString name;
    uint32_t modelValue = 0;
    // The render model that carries this one (set by the model loader and
    // by the copy hook): the scene interface's frame and bounds queries take
    // it. Null for a model no geometry carries.
    const HvGeometryNode* geometry = nullptr;
    HvArray<HvPolygonGroup*> groups{1};
    HvArray<HvVector3> vertices{1};
    HvArray<HvPlane> planes{1};
};

// Reads one simulation block (version = the geometry chunk's version); null on
// a damaged block.
HvPolygonModel* ReadPolygonModel(std::istream& in, const HvString& name, uint32_t version, uint32_t modelValue);
