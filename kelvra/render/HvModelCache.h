// HvModelCache: the render device's cache of models by name. Only what the
// device calls is here so far: ReleaseAll at shutdown, which empties the
// cache (nothing is cached until the loaders come with the cache's own work).
#pragma once

class HvModelCache {
public:
    virtual ~HvModelCache() = default;
    virtual void ReleaseAll() {}
};
