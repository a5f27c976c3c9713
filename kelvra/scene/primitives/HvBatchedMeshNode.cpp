#include "scene/primitives/HvBatchedMeshNode.h"

#include "scene/primitives/HvVertexBatch.h"

HvBatchedMeshNode::~HvBatchedMeshNode()
{
    if (batch) batch->RemoveMember(this);
}
