// Fuzz target for the world's stream readers: the first byte picks the
// record, the rest is its stream. Readers must refuse bad bytes cleanly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "world/HvChunk.h"
#include "world/HvCoverPoint.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPathPoint.h"
#include "world/HvPolygonModel.h"
#include "world/HvRoomGeometryStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), std::ios::binary);
    switch (data[0] % 9) {
    case 0: {
        HvChunkHeader h;
        ReadChunkHeader(in, h);
        break;
    }
    case 1:
        FindChunk(in, 11);
        break;
    case 2: {
        HvFloorTriangle t;
        t.Read(in);
        break;
    }
    case 3: {
        HvWall w;
        w.Read(in);
        break;
    }
    case 4: {
        HvCoverPoint c;
        c.Read(in);
        break;
    }
    case 5: {
        HvPathPoint p;
        p.Read(in, 64);
        break;
    }
    case 6: {
        HvLevelRoutes r;
        r.Read(in, 64);
        break;
    }
    case 7: {
        std::unique_ptr<HvPolygonModel> m(ReadPolygonModel(in, "fuzz", data[0] >= 128 ? 8 : 7, 0));
        break;
    }
    default: {
        // A store bound against a polygon model read from the front of the same bytes.
        std::unique_ptr<HvPolygonModel> m(ReadPolygonModel(in, "fuzz", 8, 0));
        HvRoomGeometryStore s;
        s.Read(in, m.get());
        break;
    }
    }
    return 0;
}
