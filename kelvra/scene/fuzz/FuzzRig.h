// The skeleton the motion fuzz targets load against: pelvis (bone 0, the
// root) with spine (bone 1) below it, both in a bone table.
#pragma once

#include <memory>

#include "scene/animation/HvBone.h"

struct FuzzRig {
    FuzzRig() : bones(HvBone::MakeTable())
    {
        root.SetName("pelvis");
        root.firstChild = new HvBone(&root);
        root.firstChild->SetName("spine");
        root.firstChild->boneIndex = 1;
        HvBone::EnterIntoTable(*bones, &root);
        HvBone::EnterIntoTable(*bones, root.firstChild);
    }
    HvBone root;
    std::unique_ptr<HvBoneTable> bones;
};
