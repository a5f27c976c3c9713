// The sample content of the multiplayer screens: the layouts of the main
// screen "MULTI_SETUP" (type 57: the 12-row server table, its column cells
// in child order, the server panel with its two player pagers), the connect
// dialog "CONNECTING" (type 61) and the lobby "MULTI_PREGAME" (type 56: the
// roster of nine slot rows, the game information, readiness and the
// count-down) and the client-join screen "CLIENT_JOIN" (type 59), generated in loops and compiled with the colour names; and
// the texts of table 38 the screens name (0x026... ids); and the host's
// default dedicated-server script "save/script/default.ass", which plays the
// yard mission, so CREATE GAME has a mission to launch.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testing/SampleCharacter.h"
#include "testsupport/StringsResWriter.h"
#include "testsupport/UiResourceWriter.h"

namespace sample {

std::string MultiSetupXml();
std::string ConnectingXml();
std::string PregameXml();
std::string ClientJoinXml();
std::vector<uires::Node> MultiScreens(const std::map<std::string, uint32_t>& colours);
void MultiStrings(stringsres::File& strings);
std::vector<ContentFile> MultiFiles();

} // namespace sample
