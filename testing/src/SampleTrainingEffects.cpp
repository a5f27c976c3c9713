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
    // The lamp over the door into room "0" has its halo. No smoke point: a
    // particle system draws from the game's generator, so a smoke burning
    // from the start would change what the soldiers of every mission here do
    // (the compound's yard and the storm mission have theirs).
    for (mapwriter::Room& r : m.rooms)
        if (r.name == "1") r.helpers.push_back(Point("lighthalo_type1(0.6)(2)", {5, 99.75f, 1.8f}));
    // The second of the yard's pair of crates breaks: shot apart it throws
    // planks and blocks (the map keeps its number of objects).
    for (mapwriter::PlacedModel& p : m.models)
        if (p.name == "1_crate02")
            p = {"1_crate02<dyn>", "crate",
                 mapwriter::NodeRecord("collision2d=box\ncollision3d=box\ndestroycatagory=light\n"
                                       "penetrationType=solidThickWood\n"
                                       "debris=debris_plank.qob\ndebris=debris_block.qob\n",
                                       {21.2f, 50, 0}),
                 {}};
}

} // namespace sample
