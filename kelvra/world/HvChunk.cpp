/*
 * Reads chunk headers and walks from chunk to chunk in a stream. FindChunk notes the stream
 * position before and after ReadChunkHeader, and ChunkBodyBytes turns the two into the bytes to
 * skip, so the stream must report positions through tellg.
 */
#include "world/HvChunk.h"

#include <cstring>

#include "foundation/HvStreamIO.h"

bool ReadChunkHeader(std::istream& in, HvChunkHeader& header)
{
    HvChunkHeader h;
    if (!ReadLE(in, h.size) || !ReadLE(in, h.id) || !HvString::Read(in, h.tag)) return false;
    const char* tag = h.tag.GetBuffer();
    if (tag && std::strcmp(tag, "Version") == 0) {
        if (!ReadLE(in, h.version) || !HvString::Read(in, h.tag)) return false;
    }
    header = std::move(h);
    return true;
}

int64_t ChunkBodyBytes(const HvChunkHeader& header, int64_t headerStart, int64_t headerEnd)
{
    // With size 100 and a header from 0 to 20, the body has 100 + 0 - 20 + 4 = 84 bytes and ends
    // at 104.
    if (header.id == 8) return int64_t(header.size) + headerStart - headerEnd + 4;
    return header.size;
}

bool FindChunk(std::istream& in, uint32_t id, HvChunkHeader* found)
{
    // Peeking ends the loop at the end of the data without trying to read a header there.
    while (in.good() && in.peek() != std::char_traits<char>::eof()) {
        const int64_t start = static_cast<int64_t>(in.tellg());
        HvChunkHeader header;
        if (!ReadChunkHeader(in, header)) return false;
        const int64_t end = static_cast<int64_t>(in.tellg());
        if (header.id == id) {
            if (found) *found = std::move(header);
            return true;
        }
        const int64_t skip = ChunkBodyBytes(header, start, end);
        // A body shorter than nothing would step back over the header: the
        // search never rewinds, so such a chunk ends it.
        if (skip < 0) return false;
        in.ignore(skip);
    }
    return false;
}
