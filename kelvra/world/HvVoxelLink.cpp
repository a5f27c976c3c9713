/*
 * Ties voxels and controllers together through pooled links, each sitting in two doubly linked
 * chains at once, one per owner. AcquireLink puts a link at the front of both chains and
 * ReleaseLink takes it out of both, so emptying a list from one owner also removes its links from
 * the other owners' lists.
 */
#include "world/HvVoxelLink.h"

#include "world/HvPartitionGroup.h"
#include "world/HvSimController.h"

HvVoxelLinkList::HvVoxelLinkList(Chain chain) : chain_(chain)
{
    // Both chains are closed whatever chain_ says. Neighbouring links store the addresses of head
    // and tail, so a list must stay at its address while in use.
    head.nextInVoxel = head.nextInController = &tail;
    tail.prevInVoxel = tail.prevInController = &head;
}

HvVoxelLinkList::~HvVoxelLinkList()
{
    if (chain_ == Chain::Voxel) UnlinkAllInVoxelChain();
    else UnlinkAllInControllerChain();
}

bool HvVoxelLinkList::IsEmpty() const { return First() == nullptr; }

HvVoxelControllerLink* HvVoxelLinkList::First() const
{
    HvVoxelControllerLink* l = chain_ == Chain::Voxel ? head.nextInVoxel : head.nextInController;
    return l == &tail ? nullptr : l;
}

HvVoxelControllerLink* HvVoxelLinkList::Next(const HvVoxelControllerLink* link) const
{
    if (!link) return nullptr;
    // Fetch the next link before releasing the current one, because ReleaseLink resets these
    // pointers.
    HvVoxelControllerLink* l = chain_ == Chain::Voxel ? link->nextInVoxel : link->nextInController;
    return l == &tail ? nullptr : l;
}

int32_t HvVoxelLinkList::Count() const
{
    int32_t n = 0;
    for (const HvVoxelControllerLink* l = First(); l; l = Next(l)) ++n;
    return n;
}

void HvVoxelLinkList::UnlinkAllInVoxelChain()
{
    while (head.nextInVoxel && head.nextInVoxel != &tail) ReleaseLink(head.nextInVoxel);
}

void HvVoxelLinkList::UnlinkAllInControllerChain()
{
    while (head.nextInController && head.nextInController != &tail) ReleaseLink(head.nextInController);
}

HvMemoryPool<HvVoxelControllerLink>& HvVoxelLinkPool()
{
    static HvMemoryPool<HvVoxelControllerLink> pool("HvVoxelControllerLink", 200, 1, 1);
    return pool;
}

HvVoxelControllerLink* AcquireLink(HvVoxel* voxel, HvSimController* controller)
{
    if (!voxel || !controller) return nullptr;
    HvVoxelControllerLink* link = HvVoxelLinkPool().Alloc();
    if (!link) return nullptr;
    *link = HvVoxelControllerLink{}; // a recycled link comes back as it was left
    link->voxel = voxel;
    link->controller = controller;
    HvVoxelControllerLink& vh = voxel->links.head;
    link->nextInVoxel = vh.nextInVoxel;
    link->prevInVoxel = &vh;
    // The old first link must be updated before the head's pointer is overwritten: head, X, tail
    // becomes head, link, X, tail. An existing link for the same pair is not looked for, so a
    // second call adds another.
    vh.nextInVoxel->prevInVoxel = link;
    vh.nextInVoxel = link;
    HvVoxelControllerLink& ch = controller->voxelLinks.head;
    link->nextInController = ch.nextInController;
    link->prevInController = &ch;
    ch.nextInController->prevInController = link;
    ch.nextInController = link;
    return link;
}

void ReleaseLink(HvVoxelControllerLink* link)
{
    if (!link) return;
    // The sentinels stand in as neighbours at both ends, so the first and last link need no
    // special case.
    if (link->prevInVoxel) link->prevInVoxel->nextInVoxel = link->nextInVoxel;
    if (link->nextInVoxel) link->nextInVoxel->prevInVoxel = link->prevInVoxel;
    if (link->prevInController) link->prevInController->nextInController = link->nextInController;
    if (link->nextInController) link->nextInController->prevInController = link->prevInController;
    *link = HvVoxelControllerLink{};
    HvVoxelLinkPool().Release(link);
}
