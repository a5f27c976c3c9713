// Sky models built in memory, as the POB loader would hand them over: a root
// group, a "<skybox>" group holding a box geometry with named points, and an
// optional cloud-layer group holding one horizontal quad whose part carries
// the cloud texture.
#pragma once

#include <string>
#include <vector>

#include "display/sky/HvSky.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"

namespace skytest {

struct Point {
    std::string name;
    HvVector3 position;
};

inline HvNode* Group(const std::string& name)
{
    auto* node = new HvNode;
    node->name = HvString(name.c_str());
    return node;
}

// Root -> skybox group (named skyboxName) -> box geometry with the points.
inline HvNode* Model(const std::vector<Point>& points, const std::string& skyboxName = "<skybox>")
{
    HvNode* root = Group("sky");
    HvNode* skybox = Group(skyboxName);
    auto* box = new HvGeometryNode;
    box->refCount = 1;
    box->name = HvString("box");
    box->BuildBox(50, 50, 50);
    for (const Point& p : points) {
        HvNamedLocator locator;
        locator.name = HvString(p.name.c_str());
        locator.position = p.position;
        locator.owner = box;
        box->locators.Append(locator);
    }
    skybox->AddChild(box);
    root->AddChild(skybox);
    return root;
}

// A cloud layer group under root: a 200 x 200 quad at height z, facing down,
// its part textured with texture (may be null; a hold is taken).
inline HvGeometryNode* AddCloudLayer(HvNode* root, const std::string& name, float z, HvSurface* texture)
{
    HvNode* layer = Group(name);
    HvGeometryNode* quad = HvSky::MakeQuad(100, 100, 2, HvString("none-such.hvb"), HvColor::White);
    quad->localPosition = HvVector3(0, 0, z);
    quad->localRotation = HvMatrix3(1, 0, 0, 0, -1, 0, 0, 0, -1); // upside down: seen from below
    if (texture && quad->parts[0]->stateSet)
        if (HvRenderDevice* device = HvRenderDevice::Get())
            quad->parts[0]->stateSet->AddState(device->GetState9(texture, 4, 0, 1));
    layer->AddChild(quad);
    root->AddChild(layer);
    return quad;
}

} // namespace skytest
