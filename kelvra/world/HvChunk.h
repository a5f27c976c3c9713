// Chunk headers of the engine's chunked data files (map, model and animation
// files): {u32 size, u32 id, string tag} and, when the tag is exactly
// "Version", a u32 version followed by the real tag. Without it the version is 0.
//
// For every id but 8 the size counts the body bytes after the header; for id 8
// it counts from the byte after the size field itself.
// Readers search forward and skip bodies by size; the search never rewinds.
#pragma once

#include <cstdint>
#include <istream>

#include "foundation/HvString.h"

struct HvChunkHeader {
    uint32_t size = 0;
    uint32_t id = 0;
    HvString tag;
    uint32_t version = 0;
};

// False (stream failbit set) on a short or damaged header; the header is then
// left as it was.
bool ReadChunkHeader(std::istream& in, HvChunkHeader& header);

// Bytes of the body that follow a header read from headerStart to headerEnd.
int64_t ChunkBodyBytes(const HvChunkHeader& header, int64_t headerStart, int64_t headerEnd);

// From the current position: reads headers and skips bodies until one with the
// wanted id; the stream is then just after that header. False at the end of
// the stream or on a damaged header.
bool FindChunk(std::istream& in, uint32_t id, HvChunkHeader* found = nullptr);
