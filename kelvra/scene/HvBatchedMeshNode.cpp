#include "scene/HvBatchedMeshNode.h"

#include "render/HvVertexBatch.h"

HvBatchedMeshNode::~HvBatchedMeshNode()
{
    if (batch) batch->RemoveMember(this);
}
