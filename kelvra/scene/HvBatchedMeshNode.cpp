/*
 * A node leaves its batch when destroyed, so the batch is not left listing it; without a batch
 * nothing happens.
 */
#include "scene/HvBatchedMeshNode.h"

#include "scene/HvVertexBatch.h"

HvBatchedMeshNode::~HvBatchedMeshNode()
{
    if (batch) batch->RemoveMember(this);
}
