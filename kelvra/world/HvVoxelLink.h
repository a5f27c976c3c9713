// HvVoxelControllerLink and HvVoxelLinkList: the ties between a room's voxels
// and the simulated objects that overlap them.
//
// A link joins one voxel to one object and sits in two intrusive chains at
// once: the voxel's chain (every object in that voxel) and the object's chain
// (every voxel the object is in). Each voxel and each object embeds one
// HvVoxelLinkList: a head and a tail sentinel for both chains.
//
// Links come from one pool named "HvVoxelControllerLink" of 200 links a block,
// made with one block on first use; it only grows, so relinking a moving
// object allocates nothing once the pool holds enough links. AcquireLink puts
// a zeroed link at the front of both chains; ReleaseLink takes it out of both
// and returns it to the pool. A list's destructor releases every link still in
// its chain, so neither a voxel nor an object can leave a link pointing at it.
// Frame thread only: nothing here is locked.
#pragma once

#include <cstdint>

#include "foundation/HvMemoryPool.h"

class HvSimController;
class HvVoxel;

struct HvVoxelControllerLink {
    // The voxel chain's next first: a ray step reads it from the voxel's
    // list head, in the same cache line as the voxel's other counts.
    HvVoxelControllerLink* nextInVoxel = nullptr;
    HvVoxelControllerLink* prevInVoxel = nullptr;
    HvVoxel* voxel = nullptr;
    HvSimController* controller = nullptr;
    HvVoxelControllerLink* nextInController = nullptr;
    HvVoxelControllerLink* prevInController = nullptr;
};

class HvVoxelLinkList {
public:
    enum class Chain : uint8_t { Voxel, Controller };

    // chain says which chain this list's links run in and are released from.
    explicit HvVoxelLinkList(Chain chain);
    HvVoxelLinkList(const HvVoxelLinkList&) = delete;
    HvVoxelLinkList& operator=(const HvVoxelLinkList&) = delete;
    ~HvVoxelLinkList();

    bool IsEmpty() const { return First() == nullptr; }
    // The first link of the list's chain, or null when it is empty.
    HvVoxelControllerLink* First() const
    {
        HvVoxelControllerLink* l = chain_ == Chain::Voxel ? head.nextInVoxel : head.nextInController;
        return l == &tail ? nullptr : l;
    }
    // The link after link in the list's chain, or null at the end.
    HvVoxelControllerLink* Next(const HvVoxelControllerLink* link) const
    {
        if (!link) return nullptr;
        HvVoxelControllerLink* l = chain_ == Chain::Voxel ? link->nextInVoxel : link->nextInController;
        return l == &tail ? nullptr : l;
    }
    int32_t Count() const;

    void UnlinkAllInVoxelChain();
    void UnlinkAllInControllerChain();

    HvVoxelControllerLink head;
    HvVoxelControllerLink tail;

private:
    Chain chain_;
};

HvMemoryPool<HvVoxelControllerLink>& HvVoxelLinkPool();

// Links the object to the voxel (both lists must be the voxel's and the
// object's); null only when the pool cannot grow.
HvVoxelControllerLink* AcquireLink(HvVoxel* voxel, HvSimController* controller);
void ReleaseLink(HvVoxelControllerLink* link);
