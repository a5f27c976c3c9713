// The multiplayer organisation files: the server turns the lobby's players
// into forces, saves one organisation file per force and, when the mission
// loads, tells every peer to load each of them (message 118). Also the
// automatic lobby positions and the two insertion permutations.
//
// Choices where the rules leave them open, all guarded here:
// - Ids come from a counter that starts at 0 whenever the record is obtained
//   emptied.
// - An actor file name of fewer than seven characters has no seventh character
//   to take the colour digit: it is kept as it is (never written past its end).
// - A kit that the kit restriction cannot give (actor not listed, no such
//   entry, an entry without kits, no restriction at all) stays the actor
//   entry's default, "default.kit".
// - Filling a team from a platoon list without entries uses
//   "mp_plt1_male.atr" (with the colour digit) and the default kit; an entry
//   without kits gives the default kit. No random draw is made over an empty
//   range, which would pick index -1.
// - At most 36 organisation files are recorded: company mode with more than 36
//   players taking part builds no file for the rest and logs one line each, so
//   that no written file goes unannounced.
// - The "Nobody on " line names the team colour's number.
// - Teams mode writes a colour beyond 4 to "_Company.toe" inside the
//   organisation folder, like every other organisation file: joined without a
//   separator the file would land beside the folder, under a name no stored
//   file or reader relies on (the peers load whatever path message 118 names).
#include <cstdio>

#include "data/KitRestriction.h"
#include "data/OrlDataMgr.h"
#include "data/SetupFile.h"
#include "data/TOEFile.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameDirectories.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/OrlConstants.h"
#include "sim/ISimLobby.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SetupKitLookups.h"

namespace {

// Recipient group handed to the message manager by both posting helpers, for the recipients and
// for the local role check.
constexpr uint8_t kPlayerGroup = 1;
// 118 announces an organisation file. 254 gives a player a position when everybody is dealt at
// once, 253 asks for a position for a player joining others already placed, and 285 makes a player
// an observer.
constexpr uint16_t kMsgLoadTOE = 118;
constexpr uint16_t kMsgAssignRequest = 253;
constexpr uint16_t kMsgAssign = 254;
constexpr uint16_t kMsgObserver = 285;
// Bounds both the open position list and the unplaced player list. Four platoons of three teams
// with three members give 4 * 3 * 3 = 36 positions, so a full set just fits.
constexpr int32_t kMaxListed = 36;
constexpr uint32_t kStateFlagNoLocalPlayer = 0x20;
constexpr const char* kFillerActor = "mp_plt1_male.atr";

// Blue (2) gives '1', red (1) '2', green (3) '3', anything else '4'.
char ColourDigit(int32_t colour)
{
    switch (colour) {
    case 2: return '1';
    case 1: return '2';
    case 3: return '3';
    default: return '4';
    }
}

// The name with its seventh character replaced by the digit; a shorter name
// is returned unchanged.
HvFileName WithDigit(const HvString& name, char digit)
{
    // Index 6 is the digit in names shaped like the filler actor's: with '2', "mp_plt1_male.atr"
    // becomes "mp_plt2_male.atr". The length test must come first, because the write goes straight
    // into the buffer.
    HvFileName out(name);
    if (out.Length() > 6) out.GetBuffer()[6] = digit;
    return out;
}

// Null means that there is no data manager or that it returned no restriction. Callers pass the
// result on unchecked, so the kit lookups have to accept null.
const KitRestriction* Restriction(const HvString& name)
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    return data ? data->GetKitRestriction(name) : nullptr;
}

// The first kit of entry (list, position), or empty when there is none.
HvString FirstKit(const KitRestriction* kits, int32_t list, int32_t position)
{
    // A failed actor search arrives here as position -1, so it ends in an empty name instead of an
    // entry lookup.
    if (!kits || position < 0) return HvString();
    const KitRestrictionEntry* entry = kits->GetEntry(list, position);
    if (!entry || entry->kits.Count() == 0) return HvString();
    return entry->kits[0];
}

// The kit of a player's actor: his own, else the restriction's first kit of
// the given list at the position of the file in the file's own list.
void SetPlayerKit(SetupFileActorEntry& actor, const HvFileName& playerKit, const KitRestriction* kits,
                  int32_t list)
{
    if (playerKit.Length() > 0) {
        actor.kit = playerKit;
        return;
    }
    // Two lists are involved: the position is searched in the list that the file name itself leads
    // to, then used as an index into the caller's list. The lists therefore have to be ordered
    // alike for the kit to match the actor.
    const int32_t position = kits ? kits->FindActorIndex(MPPlatoonNumberFromName(actor.file), actor.file) : -1;
    const HvString kit = FirstKit(kits, list, position);
    // Without a result actor.kit keeps whatever the caller had put there.
    if (kit.Length() > 0) actor.kit = HvFileName(kit);
}

// Fills player as a side effect, and callers read it only after a true result. Observers are left
// out, and so is the local player's slot while state flag 0x20 is set.
bool TakesPart(ISimLobby& lobby, int32_t index, ISimLobby::Player& player)
{
    if (!lobby.GetPlayer(index, player) || player.observer) return false;
    const HvGameStateMgr* states = HvGameStateMgr::Existing();
    return !(states && states->HasFlags(kStateFlagNoLocalPlayer) && index == lobby.GetLocalPlayer());
}

// Takes over the caller's reference: the message is released here whether or not a manager exists
// to post it, so the caller must not touch it afterwards. Recipients are set before posting
// because the manager gets no other word of them.
void PostToGroup(HvGameMessage* message, int32_t relation, bool ifLocalRole)
{
    switch (relation) {
    case 0: message->SetRecipientsRelation0(kPlayerGroup); break;
    case 1: message->SetRecipientsRelation1(kPlayerGroup); break;
    default: message->SetRecipientsRelation2(kPlayerGroup); break;
    }
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        if (ifLocalRole) router->PostIfLocalRole(kPlayerGroup, message, false);
        else router->Post(message, false);
    }
    message->Release();
}

// The parameters go out in the order player number, platoon, team, member, and a handler has to
// read them in that order. The flag chooses relation 1 with the local role check for an
// assignment, or relation 2 without it for a request.
void PostPosition(uint16_t id, int8_t playerNumber, const OrlSimulationMgr::OpenPosition& p, bool ifLocalRole)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvChar::Create(playerNumber));
    m->AddParam(HvInt::Create(p.platoon));
    m->AddParam(HvInt::Create(p.team));
    m->AddParam(HvInt::Create(p.member));
    PostToGroup(m, ifLocalRole ? 1 : 2, ifLocalRole);
}

void PostObserver(int8_t playerNumber)
{
    HvGameMessage* m = HvGameMessage::Create(kMsgObserver);
    m->AddParam(HvChar::Create(playerNumber));
    m->AddParam(HvBool::Create(true));
    PostToGroup(m, 1, true);
}

// Takes a pointer to member so that one function serves every name constant; the fallback text
// stands in when the constants object does not exist.
HvString Constant(HvString OrlConstants::*field, const char* fallback)
{
    const OrlConstants* constants = OrlConstants::Existing();
    return constants ? constants->*field : HvString(fallback);
}

} // namespace

void OrlSimulationMgr::HandleCreateMPToe(HvGameMessage*)
{
    ISimLobby* lobby = ISimLobby::Installed();
    // Without a lobby the configuration reads as 0, which lands in the default case and is logged
    // rather than building anything.
    const int32_t config = lobby ? lobby->GetSettings().lobbyConfig : 0;
    switch (config) {
    case 2: CreateCoopTOEFile(); break;
    case 3: CreateCompanyTOEFiles(); break;
    case 4: CreateTeamTOEFiles(); break;
    default: HvLog::Line("HandleCreateMPToe - Invalid lobby configuration"); break;
    }
}

// Last step of the three builders. It joins folder and name, makes the directory path, stores the
// full path in the record and saves it. The record must be complete by now, as nothing is added to
// the file afterwards.
void OrlSimulationMgr::SaveOrganisationFile(TOEFile& toe, const HvString& fileName)
{
    ISimLobby* lobby = ISimLobby::Installed();
    // Every builder's name carries its own leading backslash.
    HvString path = lobby ? lobby->GetOrganisationFolder() : HvString();
    path += fileName;
    CreateDirectoryPath(path);
    toe.name = HvFileName(path);
    HvFileData* finder = HvFileData::Get();
    // Without a file finder, -1 is passed in place of an opened file.
    toe.SaveToFile(finder ? finder->Open(path) : -1);
    // This list is what PostOrganisationFiles later announces, so the recorded path has to be the
    // very one saved. Builders reset the count before their first save.
    if (organisationFileCount_ < kOrganisationFiles) organisationFiles_[organisationFileCount_++] = HvFileName(path);
}

// Adds the actors and teams of platoon k (1 to 4) to the record, but leaves the platoon's own id,
// name and appending to the caller. If nobody belongs to it, platoon.teamIds stays empty, and
// callers use that as the sign to drop the platoon.
void OrlSimulationMgr::BuildPlatoonFromPlayers(int32_t k, TOEFile& toe, SetupFilePlatoonEntry& platoon)
{
    ISimLobby* lobby = ISimLobby::Installed();
    if (!lobby || k < 1 || k > 4) return;
    const ISimLobby::Settings settings = lobby->GetSettings();
    // Platoons count from 1 while the colour array counts from 0. The platoon's colour sets the
    // digit for its players and fillers alike.
    const char digit = ColourDigit(settings.platoonTeams[k - 1]);
    const KitRestriction* kits = Restriction(settings.kitRestrictionName);
    SetupFile& setup = toe.GetOrganisation();
    SetupFileTeamEntry teams[3];
    const int32_t leader = lobby->GetPlatoonLeader(k);
    bool used = false;
    const int32_t highest = lobby->GetMaxPlayerIndex();
    for (int32_t i = 0; i <= highest; ++i) {
        ISimLobby::Player player;
        // The assigned flag here means already written to a file during this build, not placed in
        // the lobby; PrepareAssignment clears it beforehand so that nobody is skipped.
        if (!TakesPart(*lobby, i, player) || player.assigned || player.platoon != k) continue;
        used = true;
        SetupFileActorEntry actor;
        actor.file = WithDigit(player.actorFile, digit);
        actor.kit = player.kitFile;
        SetPlayerKit(actor, player.kitFile, kits, k);
        actor.owner = player.playerNumber;
        actor.name = "_";
        actor.name += player.playerName;
        // The team lists its actors by this id, so it must be drawn before the actor is appended
        // and its id is added to the team.
        actor.vaskId = static_cast<int32_t>(NextSetupId());
        actor.platoonLeader = i == leader ? 1 : 0;
        setup.actors.Append(actor);
        if (player.team >= 1 && player.team <= 3) teams[player.team - 1].actorIds.Append(actor.vaskId);
        // Marks the player as written, so a later call during the same build passes over him.
        lobby->SetAssigned(i, true);
    }
    // Fillers are added only to a platoon with at least one player, which keeps empty platoons
    // empty. All three teams are then topped up, even those without a player, giving at least nine
    // actors.
    if (used && settings.fillWithActors) {
        for (SetupFileTeamEntry& team : teams) FillTeamWithActors(k, team, &toe, digit);
    }
    HvString OrlConstants::*const names[3] = {&OrlConstants::companyASuffix, &OrlConstants::companyBSuffix,
                                              &OrlConstants::companyCSuffix};
    const char* fallbacks[3] = {"_Alpha", "_Bravo", "_Charlie"};
    for (int32_t t = 0; t < 3; ++t) {
        // An empty team gets no id and no entry, so a platoon with players only in its second team
        // holds just that team.
        if (teams[t].actorIds.Count() == 0) continue;
        teams[t].vaskId = static_cast<int32_t>(NextSetupId());
        teams[t].name = Constant(names[t], fallbacks[t]);
        setup.teams.Append(teams[t]);
        platoon.teamIds.Append(teams[t].vaskId);
    }
}

// Tops the team up to three actors: one player gets two fillers, while a team of three or more is
// left alone. Fillers get no owner here, unlike the players' actors.
void OrlSimulationMgr::FillTeamWithActors(int32_t k, SetupFileTeamEntry& team, TOEFile* toe, char digit)
{
    ISimLobby* lobby = ISimLobby::Installed();
    if (!toe || k < 1 || k > 4) return;
    const KitRestriction* kits = lobby ? Restriction(lobby->GetSettings().kitRestrictionName) : nullptr;
    const int32_t n = kits ? kits->platoons[k].Count() : 0;
    while (team.actorIds.Count() < 3) {
        SetupFileActorEntry actor;
        HvString file(kFillerActor);
        // The kit list belongs to platoon k, not to the colour; the colour only enters through the
        // digit written into the name below.
        if (n > 0) {
            const int32_t i = g_HvRandom.RangeInt(0, n - 1);
            const KitRestrictionEntry* entry = kits->GetEntry(k, i);
            const int32_t c = entry ? entry->kits.Count() : 0;
            if (entry) file = entry->actorName;
            // The digit replacement relies on the "mp_plt" prefix putting the digit at index 6.
            // Another name gives way to the filler actor, though the kit is still drawn from the
            // chosen entry.
            if (!file.StartsWith("mp_plt")) file = kFillerActor;
            if (c > 0) {
                const int32_t j = g_HvRandom.RangeInt(0, c - 1);
                actor.kit = HvFileName(entry->kits[j >= 0 && j < c ? j : 0]);
            }
        }
        actor.file = WithDigit(file, digit);
        actor.name = "_Actor";
        actor.vaskId = static_cast<int32_t>(NextSetupId());
        toe->GetOrganisation().actors.Append(actor);
        team.actorIds.Append(actor.vaskId);
    }
}

// Gives each player taking part his own company of one platoon, one team and one actor, each in
// its own file. Lobby positions and assigned flags play no part here, so no assignment step runs
// first.
void OrlSimulationMgr::CreateCompanyTOEFiles()
{
    organisationFileCount_ = 0;
    ISimLobby* lobby = ISimLobby::Installed();
    if (!lobby) return;
    const ISimLobby::Settings settings = lobby->GetSettings();
    const KitRestriction* kits = Restriction(settings.kitRestrictionName);
    const int32_t highest = lobby->GetMaxPlayerIndex();
    for (int32_t i = 0; i <= highest; ++i) {
        ISimLobby::Player player;
        if (!lobby->IsPlayerSlotUsed(i) || !TakesPart(*lobby, i, player)) continue;
        // Goes on instead of stopping, so that every further player is logged by name.
        if (organisationFileCount_ >= kOrganisationFiles) {
            HvLog::Line("CreateCompanyTOEFiles: No room for the company of ", player.playerName.CStr());
            continue;
        }
        TOEFile toe;
        // Ids need only be unique within one file, so the count restarts for each record.
        setupIdCounter_ = 0;
        SetupFile& setup = toe.GetOrganisation();
        SetupFileCompanyEntry company;
        company.vaskId = static_cast<int32_t>(NextSetupId());
        company.name = "_";
        company.name += player.playerName;
        company.name += "'s Company";
        SetupFilePlatoonEntry platoon;
        platoon.vaskId = static_cast<int32_t>(NextSetupId());
        platoon.name = Constant(&OrlConstants::platoonSuffix, "_Platoon");
        SetupFileTeamEntry team;
        team.vaskId = static_cast<int32_t>(NextSetupId());
        team.name = Constant(&OrlConstants::companyASuffix, "_Alpha");
        SetupFileActorEntry actor;
        // Every company uses digit '1' and kit list 1, whatever colour the lobby shows.
        actor.file = WithDigit(player.actorFile, '1');
        SetPlayerKit(actor, player.kitFile, kits, 1);
        actor.owner = player.playerNumber;
        actor.name = "_";
        actor.name += player.playerName;
        actor.vaskId = static_cast<int32_t>(NextSetupId());
        // Entries are linked by id and appended from the inside out: each one has its member ids
        // filled in before it goes into the record.
        setup.actors.Append(actor);
        team.actorIds.Append(actor.vaskId);
        setup.teams.Append(team);
        platoon.teamIds.Append(team.vaskId);
        setup.platoons.Append(platoon);
        company.platoonIds.Append(platoon.vaskId);
        setup.companies.Append(company);
        char name[32];
        // The number is the player's lobby index, which keeps names distinct but may leave gaps:
        // with slots 0 and 2 used, the files are Company0 and Company2. The longest possible
        // result is 24 bytes with its terminator, within the 32 available.
        std::snprintf(name, sizeof name, "\\Company%d.toe", static_cast<int>(i));
        SaveOrganisationFile(toe, HvString(name));
    }
}

namespace {

// Step 1 of the teams and cooperative builders.
void PrepareAssignment(ISimLobby& lobby, OrlSimulationMgr& sim)
{
    const int32_t highest = lobby.GetMaxPlayerIndex();
    if (lobby.GetSettings().reassignPlayers) {
        for (int32_t i = 0; i <= highest; ++i) lobby.SetAssigned(i, false);
    }
    sim.AssignLobbyPositions();
    for (int32_t i = 0; i <= highest; ++i) lobby.SetAssigned(i, false);
}

} // namespace

// Builds at most one file per colour, gathering all platoons of that colour into one company. Two
// platoons with colour 2, for example, end up together in the blue file.
void OrlSimulationMgr::CreateTeamTOEFiles()
{
    ISimLobby* lobby = ISimLobby::Installed();
    if (!lobby) return;
    PrepareAssignment(*lobby, *this);
    organisationFileCount_ = 0;
    const ISimLobby::Settings settings = lobby->GetSettings();
    static const char* const kTeamNames[4] = {"_Red Team", "_Blue Team", "_Green Team", "_Gold Team"};
    static const char* const kTeamFiles[4] = {"\\Red_Avatar.toe", "\\Blue_Avatar.toe", "\\Green_Avatar.toe",
                                              "\\Gold_Avatar.toe"};
    for (int32_t t = 1; t <= 6; ++t) {
        TOEFile toe;
        setupIdCounter_ = 0;
        SetupFile& setup = toe.GetOrganisation();
        SetupFileCompanyEntry company;
        for (int32_t k = 1; k <= 4; ++k) {
            if (settings.platoonTeams[k - 1] != t) continue;
            SetupFilePlatoonEntry platoon;
            BuildPlatoonFromPlayers(k, toe, platoon);
            // Dropped before drawing an id or a name, so the company never refers to a platoon
            // without teams.
            if (platoon.teamIds.Count() == 0) continue;
            platoon.vaskId = static_cast<int32_t>(NextSetupId());
            platoon.name = Constant(&OrlConstants::platoonSuffix, "_Platoon");
            // Gives names such as "_Platoon3". The number is the lobby's platoon number, so a
            // company may start at a number other than 1.
            const char number[2] = {static_cast<char>('0' + k), '\0'};
            platoon.name += number;
            company.platoonIds.Append(platoon.vaskId);
            setup.platoons.Append(platoon);
        }
        if (company.platoonIds.Count() == 0) {
            char line[48];
            std::snprintf(line, sizeof line, "CreateTeamTOEFiles: Nobody on team %d", static_cast<int>(t));
            HvLog::Line(line);
            continue;
        }
        // The tables are indexed by colour minus one, so their order has to follow the colour
        // numbers: 1 red, 2 blue, 3 green, 4 gold.
        HvString file;
        if (t <= 4) {
            company.name = kTeamNames[t - 1];
            file = kTeamFiles[t - 1];
        } else {
            company.name = Constant(&OrlConstants::companySuffix, "_Company");
            file = "\\";
            file += company.name;
            file += ".toe";
        }
        company.vaskId = static_cast<int32_t>(NextSetupId());
        setup.companies.Append(company);
        SaveOrganisationFile(toe, file);
    }
}

// Cooperative play writes a single company holding platoon 1 only; players in other platoons do
// not reach the file.
void OrlSimulationMgr::CreateCoopTOEFile()
{
    ISimLobby* lobby = ISimLobby::Installed();
    if (!lobby) return;
    PrepareAssignment(*lobby, *this);
    organisationFileCount_ = 0;
    TOEFile toe;
    setupIdCounter_ = 0;
    SetupFile& setup = toe.GetOrganisation();
    SetupFileCompanyEntry company;
    SetupFilePlatoonEntry platoon;
    BuildPlatoonFromPlayers(1, toe, platoon);
    // Leaves the file count at 0, so nothing is announced afterwards.
    if (platoon.teamIds.Count() == 0) return;
    platoon.name = Constant(&OrlConstants::platoonSuffix, "_Platoon");
    platoon.name += "1";
    platoon.vaskId = static_cast<int32_t>(NextSetupId());
    company.platoonIds.Append(platoon.vaskId);
    setup.platoons.Append(platoon);
    company.vaskId = static_cast<int32_t>(NextSetupId());
    company.name = "_";
    company.name += lobby->GetSettings().coopCompanyText;
    setup.companies.Append(company);
    SaveOrganisationFile(toe, HvString("\\coop_avatar.toe"));
}

// Stores lobby indices, not player numbers, so each later use has to fetch the player again and
// sees his current assigned flag.
void OrlSimulationMgr::CollectUnplacedPlayers()
{
    unplacedPlayerCount_ = 0;
    ISimLobby* lobby = ISimLobby::Installed();
    if (!lobby) return;
    const int32_t highest = lobby->GetMaxPlayerIndex();
    for (int32_t i = 0; i <= highest && unplacedPlayerCount_ < kMaxListed; ++i) {
        ISimLobby::Player player;
        if (TakesPart(*lobby, i, player) && !player.assigned) unplacedPlayers_[unplacedPlayerCount_++] = i;
    }
}

// Compares the stored platoon, team and member only; the assigned and observer flags are not
// considered.
bool OrlSimulationMgr::IsPositionTaken(int32_t p, int32_t t, int32_t m)
{
    ISimLobby* lobby = ISimLobby::Installed();
    if (!lobby) return false;
    const int32_t highest = lobby->GetMaxPlayerIndex();
    for (int32_t i = 0; i <= highest; ++i) {
        ISimLobby::Player player;
        if (lobby->GetPlayer(i, player) && player.platoon == p && player.team == t && player.member == m) return true;
    }
    return false;
}

// Fills the position list and the open count per platoon, both from scratch. The result is
// narrower than the list: it adds up only platoons with fewer than nine open positions.
uint32_t OrlSimulationMgr::CollectOpenPositions()
{
    for (OpenPosition& p : openPositions_) p.open = 0;
    openPositionCount_ = 0;
    for (uint32_t& c : platoonOpenCounts_) c = 0;
    ISimLobby* lobby = ISimLobby::Installed();
    if (!lobby) return 0;
    const ISimLobby::Settings settings = lobby->GetSettings();
    // Cooperative play without a selected mission offers two teams per platoon, so six positions
    // at most.
    const int32_t teamsPerPlatoon = settings.lobbyConfig == 2 && !lobby->IsMissionSelected() ? 2 : 3;
    // The nesting sets the dealing order: member 1 of team 1 in each platoon comes first, then
    // member 1 of team 2. Taking positions from the front thus spreads players over platoons and
    // teams before filling any of them.
    for (int32_t m = 1; m <= 3; ++m) {
        for (int32_t t = 1; t <= teamsPerPlatoon; ++t) {
            for (int32_t p = 1; p <= 4; ++p) {
                // Platoons with colour 5 offer no positions.
                if (settings.platoonTeams[p - 1] == 5 || openPositionCount_ >= kMaxListed) continue;
                if (IsPositionTaken(p, t, m)) continue;
                openPositions_[openPositionCount_++] = OpenPosition{p, t, m, 1};
                ++platoonOpenCounts_[p - 1];
            }
        }
    }
    uint32_t total = 0;
    for (uint32_t c : platoonOpenCounts_) {
        // Nine open means that nobody is in the platoon yet. Open counts of 9, 7, 9 and 8 give 15,
        // the room beside players already placed. With two teams the count never reaches nine, so
        // such platoons always count.
        if (c < 9) total += c;
    }
    return total;
}

// Used when nobody taking part has a position yet. Positions are taken in list order and a random
// player is drawn for each; players left when the positions run out become observers.
void OrlSimulationMgr::DealOpenPositions()
{
    ISimLobby* lobby = ISimLobby::Installed();
    if (!lobby) return;
    CollectOpenPositions();
    CollectUnplacedPlayers();
    uint32_t remaining = unplacedPlayerCount_;
    for (uint32_t o = 0; o < openPositionCount_ && remaining > 0; ++o) {
        // The remaining count above zero also guarantees a non-empty range for this draw.
        int32_t r = g_HvRandom.RangeInt(0, static_cast<int32_t>(unplacedPlayerCount_) - 1);
        ISimLobby::Player player;
        // Advance past players placed already; when every one of them is (a
        // position message took effect elsewhere), dealing ends.
        uint32_t tries = 0;
        // The flag is read back from the lobby on each try, as this function does not set it
        // itself. The search wraps round: with three players and a draw of 2 already placed, index
        // 0 is tried next.
        while (tries < unplacedPlayerCount_ && lobby->GetPlayer(unplacedPlayers_[r], player) && player.assigned) {
            r = (r + 1) % static_cast<int32_t>(unplacedPlayerCount_);
            ++tries;
        }
        if (tries == unplacedPlayerCount_) break;
        PostPosition(kMsgAssign, player.playerNumber, openPositions_[o], true);
        --remaining;
    }
    if (remaining == 0) return;
    for (uint32_t u = 0; u < unplacedPlayerCount_; ++u) {
        ISimLobby::Player player;
        if (lobby->GetPlayer(unplacedPlayers_[u], player) && !player.assigned) PostObserver(player.playerNumber);
    }
}

// Finds places for players without one. If nobody has a place, all are dealt at random; otherwise
// newcomers are spread over platoons that others already use, with further platoons opened when
// room or opposing colours are short.
void OrlSimulationMgr::AssignLobbyPositions()
{
    ISimLobby* lobby = ISimLobby::Installed();
    if (!lobby) return;
    CollectUnplacedPlayers();
    if (unplacedPlayerCount_ == 0) return;
    uint32_t takingPart = 0;
    const int32_t highest = lobby->GetMaxPlayerIndex();
    for (int32_t i = 0; i <= highest; ++i) {
        ISimLobby::Player player;
        if (TakesPart(*lobby, i, player)) ++takingPart;
    }
    // Equal counts mean that no participant is placed yet.
    if (takingPart == unplacedPlayerCount_) {
        DealOpenPositions();
        return;
    }
    const uint32_t openTotal = CollectOpenPositions();
    const ISimLobby::Settings settings = lobby->GetSettings();
    bool allowed[4] = {};
    bool colourUsed[6] = {};
    for (int32_t p = 0; p < 4; ++p) {
        const int32_t c = settings.platoonTeams[p];
        if (c == 5) continue;
        // Partly filled platoons (1 to 8 open) are preferred. With 15 such places and 16
        // newcomers, every platoon not of colour 5 is allowed instead, including untouched ones.
        if (unplacedPlayerCount_ > openTotal || (platoonOpenCounts_[p] >= 1 && platoonOpenCounts_[p] <= 8)) {
            allowed[p] = true;
            if (c >= 0 && c < 6) colourUsed[c] = true;
        }
    }
    // Counts how many of the colours 1 to 3 are in play. Below two, the loop opens platoons whose
    // colour is not marked yet: if only a red platoon is allowed, the first blue one joins it and
    // the count reaches two.
    int32_t used = (colourUsed[1] ? 1 : 0) + (colourUsed[2] ? 1 : 0) + (colourUsed[3] ? 1 : 0);
    for (int32_t p = 0; p < 4 && used < 2; ++p) {
        const int32_t c = settings.platoonTeams[p];
        if (allowed[p] || c == 5 || (c >= 0 && c < 6 && colourUsed[c])) continue;
        allowed[p] = true;
        ++used;
    }
    uint32_t total = 0;
    for (int32_t p = 0; p < 4; ++p) {
        if (allowed[p]) total += platoonOpenCounts_[p];
    }
    // The players the loop reaches wait for the answer to their request; those
    // it does not reach are left over and observe.
    uint32_t u = 0;
    for (; u < unplacedPlayerCount_ && total > 0; ++u) {
        int32_t best = -1;
        // Picks the allowed platoon with the most open places, the lower number winning a tie.
        // Counts 3, 5 and 5 give the second platoon, which drops to 4, so the next player goes to
        // the third.
        for (int32_t p = 0; p < 4; ++p) {
            if (allowed[p] && (best < 0 || platoonOpenCounts_[p] > platoonOpenCounts_[best])) best = p;
        }
        if (best < 0 || platoonOpenCounts_[best] == 0) break;
        OpenPosition* position = nullptr;
        for (uint32_t o = 0; o < openPositionCount_ && !position; ++o) {
            // best counts from 0 while stored platoon numbers count from 1.
            if (openPositions_[o].open && openPositions_[o].platoon == best + 1) position = &openPositions_[o];
        }
        if (!position) break;
        ISimLobby::Player player;
        if (lobby->GetPlayer(unplacedPlayers_[u], player) && !player.assigned) {
            PostPosition(kMsgAssignRequest, player.playerNumber, *position, false);
        }
        // The request has not been answered at this point, so the place is struck off locally;
        // otherwise the next player would be sent to the same one.
        --platoonOpenCounts_[best];
        --total;
        position->open = 0;
    }
    // Continues from where the placing loop stopped; a break there leaves u on the current player,
    // so he is included.
    for (; u < unplacedPlayerCount_; ++u) {
        ISimLobby::Player player;
        if (lobby->GetPlayer(unplacedPlayers_[u], player) && !player.assigned) PostObserver(player.playerNumber);
    }
}

// Sends one message per recorded path, in the order of saving, so it has to run after a builder.
// The second parameter is false only for cooperative play and true when no lobby exists.
void OrlSimulationMgr::PostOrganisationFiles()
{
    ISimLobby* lobby = ISimLobby::Installed();
    const bool notCoop = !lobby || lobby->GetSettings().lobbyConfig != 2;
    for (int32_t i = 0; i < organisationFileCount_; ++i) {
        HvGameMessage* m = HvGameMessage::Create(kMsgLoadTOE);
        m->AddParam(HvStr::Create(organisationFiles_[i]));
        m->AddParam(HvBool::Create(notCoop));
        PostToGroup(m, 0, true);
    }
}

namespace {

// A permutation of 0 .. size-1 by successive selection of the r-th value not
// yet taken.
void Shuffle(int32_t* out, int32_t size)
{
    bool taken[36] = {};
    int32_t n = 0;
    for (int32_t i = size; i >= 1; --i) {
        // The range shrinks with the number of values left, so the countdown always finds one.
        // With size 4, value 2 taken and r = 2, the free values are 0, 1 and 3, and 3 is chosen.
        int32_t r = g_HvRandom.RangeInt(0, i - 1);
        for (int32_t v = 0; v < size; ++v) {
            if (taken[v]) continue;
            if (r-- == 0) {
                taken[v] = true;
                out[n++] = v;
                break;
            }
        }
    }
}

} // namespace

// Both arrays are rewritten in full on every call. Single player games, a missing lobby or the
// setting being off give the identity order, so readers can index through them either way.
void OrlSimulationMgr::ShuffleInsertionOrder()
{
    ISimLobby* lobby = ISimLobby::Installed();
    if (lobby && lobby->IsMultiplayerGame() && lobby->GetSettings().randomInsertion) {
        Shuffle(teamOrder_, 4);
        Shuffle(insertionOrder_, 36);
        return;
    }
    for (int32_t i = 0; i < 4; ++i) teamOrder_[i] = i;
    for (int32_t i = 0; i < 36; ++i) insertionOrder_[i] = i;
}

// Looks only at the platoon colours in the settings, not at whether anyone plays in them. Colours
// outside 1 to 4 are ignored: 2, 5, 2, 3 is true because of the 3, while 2, 5, 2, 5 is false.
bool OrlSimulationMgr::HasTwoTeams()
{
    ISimLobby* lobby = ISimLobby::Installed();
    if (!lobby) return false;
    const ISimLobby::Settings settings = lobby->GetSettings();
    int32_t first = 0;
    for (int32_t c : settings.platoonTeams) {
        if (c < 1 || c > 4) continue;
        if (first == 0) first = c;
        else if (c != first) return true;
    }
    return false;
}

bool OrlSimulationMgr::CheckLobbyReady(int32_t& reason)
{
    reason = 2;
    return true;
}
