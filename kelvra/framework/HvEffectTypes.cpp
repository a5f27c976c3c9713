/*
 * Builds the effect-type names by nested loops and looks them up by index. The order of the loops
 * fixes each index, so reordering or inserting a name shifts the meaning of every later index.
 */
#include "framework/HvEffectTypes.h"

#include <cstdio>
#include <initializer_list>

namespace {

struct EffectTypeTable {
    HvString names[kEffectTypeCount];
    HvString none{""};

    EffectTypeTable()
    {
        int i = 0;
        // Appends at the next index without a bounds check, so the groups below must add up to
        // kEffectTypeCount: 18 + 50 + 18 + 14 = 100.
        auto add = [&](const char* text) { names[i++] = text; };
        const char* sizes[] = {"small", "medium", "large"};
        char buffer[48];
        // Indices 0 to 17, size varying fastest: smoke_medium_type2 is 9 + 3 + 1 = 13.
        for (const char* kind : {"fire", "smoke"}) {
            for (int type = 1; type <= 3; ++type) {
                for (const char* size : sizes) {
                    std::snprintf(buffer, sizeof buffer, "%s_%s_type%d", kind, size, type);
                    add(buffer);
                }
            }
        }
        // Indices 18 to 67.
        for (int n = 1; n <= 50; ++n) {
            std::snprintf(buffer, sizeof buffer, "general_type%02d", n);
            add(buffer);
        }
        // Indices 68 to 85, again by size first: explosion_medium_electrical is 68 + 9 + 1 = 78.
        for (const char* type : {"type1", "type2", "type3", "electrical", "dirt", "water"}) {
            for (const char* size : sizes) {
                std::snprintf(buffer, sizeof buffer, "explosion_%s_%s", size, type);
                add(buffer);
            }
        }
        // Indices 86 to 99.
        for (const char* text : {"debris_type1", "debris_type2", "debris_type3", "shell_casings",
                                 "shock_wave_type1", "shock_wave_type2", "shock_wave_type3", "spotlight_type1",
                                 "decal_type1", "decal_type2", "decal_type3", "lighthalo_type1",
                                 "lighthalo_type2", "lighthalo_type3"})
            add(text);
    }
};

const EffectTypeTable& Table()
{
    static const EffectTypeTable table;
    return table;
}

} // namespace

const HvString& GetEffectTypeName(int index)
{
    const EffectTypeTable& t = Table();
    return index >= 0 && index < kEffectTypeCount ? t.names[index] : t.none;
}
