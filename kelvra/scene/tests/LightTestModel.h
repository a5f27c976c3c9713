// A model for the light tests: meshes of software vertices, each vertex with
// a position owned by its mesh, under one transform node as the model frame.
#pragma once

#include "scene/lights/HvLight.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace rendertest {

// Holds lit meshes in plain memory, so that a test can fill in vertices, hand the model to
// lighting code and read the results back. A finder maps names to models, a model owns its meshes,
// and a mesh owns its vertices, positions and light list. Each vertex points into its own mesh's
// positions, so a copied mesh would still point into the source.
class TestLitMesh : public HvLitMesh {
public:
    // One vertex at p with normal n and colour (0, 0, 0, 1).
    void Add(const HvVector3& p, const HvVector3& n)
    {
        positions.push_back({p.x, p.y, p.z});
        HvSoftVertexShared v;
        v.normal[0] = n.x;
        v.normal[1] = n.y;
        v.normal[2] = n.z;
        v.color[0] = v.color[1] = v.color[2] = 0.0f;
        vertices.push_back(v);
        // Vertex i pairs with position i, so both containers must grow together. A deque's
        // push_back leaves existing elements in place, which keeps earlier position pointers
        // valid.
        for (size_t i = 0; i < vertices.size(); ++i) vertices[i].position = positions[i].data();
    }
    bool SkipsLighting() const override { return skip; }
    int32_t VertexCount() const override { return int32_t(vertices.size()); }
    HvSoftVertexShared* Vertices() override { return vertices.empty() ? nullptr : vertices.data(); }
    HvArray<HvLight*>& Lights() override { return lights; }

    std::deque<std::array<float, 3>> positions;
    std::vector<HvSoftVertexShared> vertices;
    HvArray<HvLight*> lights{1};
    bool skip = false;
};

class TestLitModel : public HvLitModel {
public:
    explicit TestLitModel(int32_t meshes = 1)
    {
        for (int32_t i = 0; i < meshes; ++i) meshList.push_back(std::make_unique<TestLitMesh>());
    }
    const HvTransformNode& Frame() const override { return frame; }
    int32_t MeshCount() const override { return int32_t(meshList.size()); }
    // Gives null for an index out of range, whereas Mesh() below does not check.
    HvLitMesh* MeshAt(int32_t i) override { return i >= 0 && i < MeshCount() ? meshList[i].get() : nullptr; }
    TestLitMesh& Mesh(int32_t i = 0) { return *meshList[i]; }

    HvTransformNode frame;
    std::vector<std::unique_ptr<TestLitMesh>> meshList;
};

class TestModelFinder : public HvLitModelFinder {
public:
    // Exact, case-sensitive search; with duplicate names the first entry wins.
    HvLitModel* Find(const HvString& name) override
    {
        for (auto& [n, m] : models)
            if (n == name.CStr()) return m;
        return nullptr;
    }
    // Pointers are not owned, so the models must outlive their use through the finder.
    std::vector<std::pair<std::string, HvLitModel*>> models;
};

} // namespace rendertest
