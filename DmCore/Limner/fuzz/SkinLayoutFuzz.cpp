// Layout files come with downloaded skins: read one and ask it everything a
// window asks, never reading past the data.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Limner/CXMLControl.h"
#include "testsupport/TempFolder.h"

// LoadLayout takes a path, so the input goes through a real file, which the next run overwrites.
// Returns 0 whether or not the data loads, since a refused layout is a normal outcome here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so one folder and one path serve all runs in the process.
    static const testsupport::TempFolder folder{"skin-layout-fuzz"};
    static const std::string path = folder.path + "/layout.xml";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    // An empty input skips the write and still leaves an empty file to load.
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    CXMLControl skin;
    if (skin.LoadLayout(path.c_str())) {
        // The type comes before InitControl, which looks a section up by type and id together.
        for (int type : {CXMLControl::kDialog, CXMLControl::kList, CXMLControl::kToolbar}) {
            skin.SetCtrlType(type);
            for (int id : {0, 1, 140, 300}) {
                if (!skin.InitControl(id)) continue;
                for (const char* key : {"image.background", "layout.1", "color.text", "tiling.button", "private.x"}) {
                    (void)skin.GetCtrlPosition(key);
                    (void)skin.GetCtrlSize(key);
                    (void)skin.GetSafeElementText(key);
                    (void)skin.GetSafeElementNumber(key);
                    (void)skin.GetRGBColor(key);
                    POINT tile;
                    CString source;
                    CSize tileSize;
                    (void)skin.GetTileInfo(key, tile, source, tileSize);
                }
            }
        }
    }
    std::remove(path.c_str());
    return 0;
}
