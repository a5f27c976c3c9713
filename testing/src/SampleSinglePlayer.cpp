#include "testing/SampleSinglePlayer.h"

namespace sample {

void SinglePlayerStrings(stringsres::File& strings)
{
    while (strings.tables.size() < 39) strings.tables.push_back({});
    stringsres::Table& t = strings.tables[38];
    const struct {
        uint32_t index;
        const char* text;
    } kTexts[] = {
        {0x4E, "Mission %d"},          {0x59, "Delete the campaign"}, {0x5A, "%s ?"},
        {0x5C, "Delete this replay?"}, {0x5D, "It cannot be undone."}, {0x60, "Fit"},
        {0x98, "No saves"},            {0x99, "No casualties"},        {0x9A, "No support teams"},
        {0x178, "That name is taken"}, {0x1A6, "ALL MISSIONS"},        {0x243, "Other version: "},
        {0x255, "Campaign"},
    };
    for (const auto& e : kTexts) {
        if (t.entries.size() <= e.index) t.entries.resize(e.index + 1, {"", 0});
        if (t.entries[e.index].first.empty()) t.entries[e.index] = {e.text, 0};
    }
}

} // namespace sample
