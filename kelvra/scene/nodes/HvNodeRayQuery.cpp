#include "scene/nodes/HvNodeRayQuery.h"

#include "scene/nodes/HvGraphNode.h"

#include <new>
#include <utility>

HvNodeRayQuery::~HvNodeRayQuery() { Clear(); }

void HvNodeRayQuery::Clear()
{
    for (HvNodeRayHit* h : hits) delete h;
    hits.SetSize(0);
    hitCount = 0;
}

HvNodeRayHit& HvNodeRayQuery::AddHit(HvGraphNode* node, uint32_t serialId)
{
    auto* hit = new HvNodeRayHit;
    hit->node = node;
    hit->serialId = serialId;
    if (hits.Append(hit) < 0) {
        delete hit;
        throw std::bad_alloc();
    }
    hitCount = hits.Count();
    return *hit;
}

bool HvNodeRayQuery::Run(const HvVector3& origin, const HvVector3& direction, bool keepPrevious)
{
    if (!keepPrevious) Clear();
    if (root) root->QueryRay(origin, direction, *this);
    if (objects) {
        for (HvRayQueryObject* o : *objects) {
            if (HvGraphNode* n = o ? o->GetRayNode() : nullptr) n->QueryRay(origin, direction, *this);
        }
    }
    const int32_t n = hits.Count();
    if (n == 0) return false;
    if (anyHit == 1 || triangleTest == 0 || n == 1) return true;
    HvNodeRayHit** h = hits.Data();
    if (nearestOnly) {
        int32_t best = 0;
        for (int32_t i = 1; i < n; ++i)
            if (h[i]->distance < h[best]->distance) best = i;
        for (int32_t i = 0; i < n; ++i)
            if (i != best) delete h[i];
        h[0] = h[best];
        hits.SetSize(1);
        hitCount = 1;
        return true;
    }
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j)
            if (h[j]->distance < h[i]->distance) std::swap(h[i], h[j]);
    return true;
}
