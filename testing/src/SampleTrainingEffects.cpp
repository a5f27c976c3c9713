#include "testing/SampleTrainingEffects.h"

#include "testing/SampleContent.h"

namespace sample {

namespace {

mapwriter::Helper Point(const std::string& name, const mapwriter::Vec3& at)
{
    mapwriter::Helper h;
    h.name = name;
    h.position = at;
    return h;
}

} // namespace

void AddTrainingEffects(mapwriter::Map& m)
{
    // The lamp over the door into room "0" has its halo, and smoke rises in
    // the yard's east from the start: the sample's smoke column,
    // "general_type01" (its "smoke_" definitions are the impacts' small
    // puffs). Its particles draw from the effects' own generator, so it
    // changes nothing the soldiers of the missions here do.
    for (mapwriter::Room& r : m.rooms)
        if (r.name == "1") {
            r.helpers.push_back(Point("lighthalo_type1(0.6)(2)", {5, 99.75f, 1.8f}));
            r.helpers.push_back(Point("general_type01", {85, 60, 0.2f}));
        }
    // The second of the yard's pair of crates breaks: shot apart it throws
    // planks and blocks (the map keeps its number of objects).
    for (mapwriter::PlacedModel& p : m.models)
        if (p.name == "1_crate02")
            p = BreakableCrate("1_crate02", {21.2f, 50, 0});
}

} // namespace sample
