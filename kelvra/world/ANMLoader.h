// ANMLoader: animation files (".anm") for the named nodes of a tree loaded
// from a ".pob" file. Layout: a string holding "BeginANM", two u32 the loader
// keeps, an i32 chunk count, then per chunk a header whose tag names the node
// and the node's own animation data (HvNode::ReadAnimation), which the node
// must read exactly (the chunk's size is not used; the node's reader is
// bounded by the bytes left).
//
// A chunk naming no node of the tree stops the load (the chunks before it
// stay applied); so does a node that refuses its data. After the last chunk
// the root finishes itself.
#pragma once

#include <cstdint>
#include <istream>

#include "foundation/HvString.h"

class HvNode;

class ANMLoader {
public:
    ANMLoader() = default;
    virtual ~ANMLoader() = default;

    bool Load(const HvString& fileName, HvNode* root);
    // The file's bytes from a stream; name is for the messages.
    bool Read(std::istream& in, const char* name, HvNode* root);

    uint32_t headerA = 0, headerB = 0;
};
