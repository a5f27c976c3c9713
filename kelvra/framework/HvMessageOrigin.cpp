#include "framework/HvMessageOrigin.h"

namespace HvMessageOrigin {

namespace {

struct Entry {
    uint16_t id;
    Origin origin;
};

// The one table. Reasons, by group:
// - local only: the network manager's own hooks and notices (38 mode, 39
//   transport, 125 reset, 50/51 recording, 55-58 playback, 81 drop of a silent
//   player, 90 chat shown here, 92/93 connection lost, 94 synch start, 99
//   password prompt, 101 a joined client's data request, posted by the
//   server to itself) and the transport's success and failure notices 348-357;
// - from the server only: the user records and tags (137-140), the recipient
//   masks and assignments (100, 149, 241, 254, 256, 258, 283, 285, 296, 305,
//   307, 318, 343, 385), the host's game information (259),
//   the game's state changes (32-35, 122), and the data transfer a client
//   files as its own tables (360, 361, 363-368, 370, 372-375, 382), the
//   shooter table (369) and a mission selection (383: the server's rules
//   manager checks who may choose one before it posts it);
// - everything else (the chat lines 89-91, synch request, reply and outcome
//   95-97, the players' own traffic) is relayable;
// - the settings protocol: the requests (127, 132, 233-324, 384) are only a
//   client's to the server, the server's answers (128-145, 234-325) only the
//   server's.
constexpr Entry kTable[] = {
    {32, kServerToPeers},  {33, kServerToPeers},  {34, kServerToPeers},  {35, kServerToPeers},
    {38, kLocalOnly},      {39, kLocalOnly},      {50, kLocalOnly},      {51, kLocalOnly},
    {55, kLocalOnly},      {56, kLocalOnly},      {57, kLocalOnly},      {58, kLocalOnly},
    {81, kLocalOnly},      {92, kLocalOnly},
    {93, kLocalOnly},      {94, kLocalOnly},      {99, kLocalOnly},      {100, kServerToPeers},
    {101, kLocalOnly},
    {122, kServerToPeers}, {125, kLocalOnly},     {137, kServerToPeers}, {138, kServerToPeers},
    {139, kServerToPeers}, {140, kServerToPeers}, {149, kServerToPeers}, {241, kServerToPeers},
    {254, kServerToPeers}, {256, kServerToPeers},  {258, kServerToPeers},  {259, kServerToPeers},
    {283, kServerToPeers}, {285, kServerToPeers},  {296, kServerToPeers}, {305, kServerToPeers}, {307, kServerToPeers},
    {318, kServerToPeers}, {343, kServerToPeers}, {348, kLocalOnly},     {349, kLocalOnly},
    {350, kLocalOnly},     {351, kLocalOnly},     {354, kLocalOnly},     {355, kLocalOnly},
    {356, kLocalOnly},     {357, kLocalOnly},     {360, kServerToPeers}, {361, kServerToPeers},
    {363, kServerToPeers}, {364, kServerToPeers}, {365, kServerToPeers}, {366, kServerToPeers},
    {367, kServerToPeers}, {368, kServerToPeers}, {369, kServerToPeers}, {370, kServerToPeers}, {372, kServerToPeers},
    {373, kServerToPeers}, {374, kServerToPeers}, {375, kServerToPeers}, {382, kServerToPeers},
    {383, kServerToPeers}, {385, kServerToPeers},
    // The authoritative simulation's reports: the server alone posts the
    // platoon-leader return (22), hit reports (411), a fled soldier (430)
    // and a vehicle's hit result (443); a kill report (451) goes to the
    // server's own rules manager and never travels.
    {22, kServerToPeers},  {411, kServerToPeers}, {430, kServerToPeers}, {443, kServerToPeers},
    {451, kLocalOnly},
    // The settings protocol: requests go to the server, its answers to every peer.
    {127, kClientToServer},  {128, kServerToPeers},  {131, kServerToPeers},  {132, kClientToServer},
    {133, kServerToPeers},  {141, kServerToPeers},  {142, kServerToPeers},  {143, kServerToPeers},
    {144, kServerToPeers},  {145, kServerToPeers},  {233, kClientToServer},  {234, kServerToPeers},
    {235, kClientToServer},  {236, kServerToPeers},  {237, kClientToServer},  {238, kServerToPeers},
    {240, kServerToPeers},  {242, kServerToPeers},  {243, kClientToServer},  {244, kServerToPeers},
    {245, kClientToServer},  {246, kServerToPeers},  {247, kClientToServer},  {248, kServerToPeers},
    {249, kClientToServer},  {250, kServerToPeers},  {251, kClientToServer},  {252, kServerToPeers},
    {253, kClientToServer},  {255, kClientToServer},  {257, kClientToServer},  {260, kClientToServer},
    {261, kServerToPeers},  {262, kClientToServer},  {263, kServerToPeers},  {264, kClientToServer},
    {265, kServerToPeers},  {266, kClientToServer},  {267, kServerToPeers},  {268, kClientToServer},
    {269, kServerToPeers},  {270, kClientToServer},  {271, kServerToPeers},  {272, kClientToServer},
    {273, kServerToPeers},  {274, kClientToServer},  {275, kServerToPeers},  {276, kClientToServer},
    {277, kServerToPeers},  {278, kClientToServer},  {279, kServerToPeers},  {282, kClientToServer},
    {284, kClientToServer},  {288, kClientToServer},  {289, kServerToPeers},  {290, kClientToServer},
    {291, kServerToPeers},  {292, kClientToServer},  {293, kServerToPeers},  {298, kClientToServer},
    {299, kClientToServer},  {300, kServerToPeers},  {301, kClientToServer},  {302, kServerToPeers},
    {303, kServerToPeers},  {304, kServerToPeers},  {308, kClientToServer},  {309, kServerToPeers},
    {310, kServerToPeers},  {311, kServerToPeers},  {312, kServerToPeers},  {313, kClientToServer},
    {314, kServerToPeers},  {315, kClientToServer},  {316, kServerToPeers},  {320, kClientToServer},
    {321, kServerToPeers},  {322, kClientToServer},  {323, kServerToPeers},  {324, kClientToServer},
    {325, kServerToPeers},  {384, kClientToServer},
};

} // namespace

Origin Of(uint16_t id)
{
    for (const Entry& e : kTable)
        if (e.id == id) return e.origin;
    return kRelayable;
}

bool Accepts(uint16_t id, bool localIsServer, bool fromServer)
{
    switch (Of(id)) {
    case kLocalOnly: return false;
    case kServerToPeers: return !localIsServer && fromServer;
    case kClientToServer: return localIsServer && !fromServer;
    case kRelayable: return true;
    }
    return false;
}

} // namespace HvMessageOrigin
