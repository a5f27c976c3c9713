/*
 * Applies an animation file to a node tree that already exists. Load turns the file name into a
 * path, maps the file and hands its stream to Read, which checks the opening fields and then gives
 * each chunk to the node its tag names. Read can also be called directly with another stream.
 */
#include "world/ANMLoader.h"

#include <cstring>
#include <string>

#include "core/MappedFile.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "scene/nodes/HvNode.h"
#include "world/HvChunk.h"
#include "world/HvModelFileLoaders.h"

bool ANMLoader::Load(const HvString& fileName, HvNode* root)
{
    std::string path;
    if (!HvResolveModelFile(fileName, true, path)) return false;
    HvMappedFile file;
    if (!file.Open(path.c_str(), true) || !file.GetStream()) return false;
    return Read(*file.GetStream(), fileName.CStr(), root);
}

bool ANMLoader::Read(std::istream& in, const char* name, HvNode* root)
{
    HvString begin;
    if (!HvString::Read(in, begin) || !std::strstr(begin.CStr(), "BeginANM") || !ReadLE(in, headerA) ||
        !ReadLE(in, headerB)) {
        HvLog::Line("ANMLoader: file [", name, "] is not a valid ANM.");
        return false;
    }
    int32_t count = 0;
    if (!ReadLE(in, count)) {
        HvLog::Line("ANMLoader: file [", name, "] is not a valid ANM.");
        return false;
    }
    // Checks the count against the bytes left, at 12 per chunk, before the loop: 1000 chunks need
    // 12000 bytes. A zero or negative count skips both and still finishes the tree.
    if (count > 0 && !HvStreamHolds(in, uint64_t(count), 12)) {
        HvLog::Line("ANMLoader: file [", name, "] names ", count, " chunks, more than it holds");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        HvChunkHeader h;
        if (!ReadChunkHeader(in, h)) {
            HvLog::Line("ANMLoader: file [", name, "] ends inside chunk ", i);
            return false;
        }
        HvNode* node = HvFindNodeByName(root, h.tag);
        if (!node) {
            HvLog::Line("ANMLoader: Couldn't find animation node [", h.tag.CStr(), "]");
            return false;
        }
        // The chunk's size is not used: the node reads exactly its data,
        // bounded by the bytes left.
        if (!node->ReadAnimation(in)) {
            HvLog::Line("ANMLoader: file [", name, "] node [", h.tag.CStr(), "] refused its animation");
            return false;
        }
    }
    // Reached only when no chunk failed; an early return above leaves the tree unfinished.
    HvFinishNodeTree(root);
    return true;
}
