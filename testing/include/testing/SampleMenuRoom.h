// The room the menus' 3-D view shows its soldiers in: "maps/menu_room.map",
// named by the briefing's and the lobby's screen records ("menu_room"). One
// room: a floor at height 0 under the soldiers' places and a back wall
// behind them, facing the view's camera (which stands on the -x side and
// looks along +x), tiled and plastered, shaded by vertex, drawn from both
// sides.
#pragma once

#include <vector>

#include "testing/SampleCharacter.h"

namespace sample {

std::vector<ContentFile> MenuRoomFiles();

} // namespace sample
