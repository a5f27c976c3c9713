// Writes the game's sample content into a data folder (kelvra/game/data by
// script/make-sample-content): "maps/training.map", "maps/training.env" and
// its sky "maps/training_sky.pob", the textures under "textures/",
// the missions "mission/yard.mis" and "mission/building.mis" with their
// organisation "mission/training.toe"
// and its soldier "actor/rifleman.atr", the multiplayer soldiers and their kit
// ("actor/MP Actor Files/Platoon N/mp_pltN_male.atr", "kits/multi_01.kit") and the
// lobby's kit restriction "kits/no_restrictions.kil",
// the sample character under "characters/soldier" with its motion set under
// "motion/" (a motion for every row of the human's registration table and
// for each the menu soldier registers), the
// sample vehicle's model "actor/jeep.pob", the props' models "equip/frag.pob"
// and "equip/mg_mounted.pob", the kit's models (SampleItems.h) and the door's
// sounds under "sound/". The files are
// committed; the world's tests check that they match what this writes.
// With --fuzz-seeds WORLD-FUZZ-CORPUS it writes the seeds of the world's map,
// model, animation and character fuzz targets instead.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sound/OrlVoiceTable.h"
#include "testing/SampleCharacter.h"
#include "testing/SampleCompound.h"
#include "testing/SampleContent.h"
#include "testing/SampleMotionRows.h"
#include "testing/SampleMenuMotionRows.h"
#include "testing/SampleEffects.h"
#include "testing/SampleParticles.h"
#include "testing/SampleEffectLights.h"
#include "testing/SampleMapAnimations.h"
#include "testing/SampleHud.h"
#include "testing/SampleAfterAction.h"
#include "testing/SampleItems.h"
#include "testing/SampleSounds.h"
#include "testing/SampleTextures.h"
#include "testing/SampleMulti.h"
#include "testing/SampleLobbyKits.h"
#include "testing/SampleMenuRoom.h"
#include "testing/SampleLobbyOptions.h"
#include "testing/SampleLobbyStarters.h"
#include "testing/SampleServerSetup.h"
#include "testing/SampleScreens.h"
#include "testing/SampleSinglePlayer.h"
#include "testing/SampleUi.h"
#include "testing/SampleVehicle.h"
#include "testing/SampleMods.h"

namespace {

// Writes one file whole, making its parent folders first, and returns whether it is in place.
// Success prints the path and size on stdout, failure a line on stderr; the callers gather the
// results and carry on with the next file.
bool Put(const std::filesystem::path& path, const std::string& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Written beside the file and renamed over it, so a run cut short leaves
    // the committed file as it was.
    std::filesystem::path temporary = path;
    // += appends to the name itself, so "maps/training.map" becomes "maps/training.map.tmp" in the
    // same folder. Both names are then on one file system, which the rename needs.
    temporary += ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closed before the stream is tested, because bytes still in the buffer may fail to reach the
    // disk only now, and because the file has to be complete when it takes the final name.
    out.close();
    // A parent folder that could not be made shows up here as a stream that never opened. The
    // rename sets ec afresh, so the test below sees the rename's own result when the write went
    // well.
    if (out) std::filesystem::rename(temporary, path, ec);
    if (!out || ec) {
        // Only the half-made temporary is removed; a file already standing under the final name is
        // left alone. The removal's own error is not looked at, as the function reports failure in
        // either case.
        std::filesystem::remove(temporary, ec);
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    std::printf("%s: %zu bytes\n", path.string().c_str(), bytes.size());
    return true;
}

// Writes the starting inputs of the fuzz targets, one subfolder of the corpus per target and one
// file per seed. The model and character seeds carry a leading selector byte ahead of the file's
// bytes; the map and animation seeds are the plain files.
bool WriteSeeds(const std::filesystem::path& corpus)
{
    using namespace mapwriter;
    bool ok = true;
    // Put stands left of &&, so it runs even after an earlier seed has failed. One failure makes
    // the final result false without costing the remaining seeds.
    const auto seed = [&](const char* target, const char* name, const std::string& bytes) {
        ok = Put(corpus / target / name, bytes) && ok;
    };
    seed("MapFileFuzz", "training", WriteMap(sample::TrainingMap()));
    seed("MapFileFuzz", "two-rooms", WriteMap(sample::RowOfRooms(2)));
    // A one-room map to which three occluders of different kinds are added by hand, each as a
    // finished chunk of bytes.
    Map withOccluders = sample::RowOfRooms(1);
    {
        Bytes polygon, axis, cone;
        polygon.BeginChunk(41, "wall", 2);
        polygon.U16(1), polygon.U32(2000), polygon.U8(1), polygon.U8(0), polygon.F32(20), polygon.U8(0);
        // The 3 is the number of corners and has to agree with the points that follow it: (0,0,0),
        // (1,0,0) and (0,0,1), an upright triangle.
        polygon.U8(0), polygon.I32(3), polygon.V3({0, 0, 0}), polygon.V3({1, 0, 0}), polygon.V3({0, 0, 1});
        polygon.EndChunk();
        axis.BeginChunk(42, "pillar");
        axis.U16(2), axis.U32(2000), axis.V3({5, 5, 0}), axis.V3({5, 5, 3}), axis.F32(0.5f), axis.F32(1);
        axis.EndChunk();
        cone.BeginChunk(44, "cone");
        cone.U16(3), cone.U32(2000), cone.V3({2, 2, 0}), cone.V3({2, 2, 2}), cone.F32(1), cone.F32(0.5f);
        cone.F32(0.2f);
        cone.EndChunk();
        // The bytes are taken after EndChunk has closed each chunk.
        withOccluders.occluders = {polygon.data, axis.data, cone.data};
    }
    seed("MapFileFuzz", "occluders", WriteMap(withOccluders));

    Room crate;
    crate.name = "crate";
    // A cube with sides of 1, centred in x and y and standing on z = 0.
    AddBox(crate, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1});
    // The door's node lies at (1,0,0), and its track starts from that same place at time 0 and
    // reaches (3,0,0) at time 2, so it slides 2 along x.
    const std::string door = NodeChunk(50, "door", NodeRecord("", {1, 0, 0}) +
                                                       KeyframeTracks(0, 2, {{0, {1, 0, 0}}, {2, {3, 0, 0}}}), {});
    // The root has three children: a reference to the crate model, the moving door and a sign. The
    // reference goes by name, so "crate" has to match the room handed to WritePOB below. The
    // sign's four zero bytes are built by count, since a string made from a "\0" literal would
    // stop at the first zero.
    const std::string tree =
        NodeChunk(47, "root", NodeRecord("", {0, 0, 0}), {ModelReference("crate", true), door,
                                                          NodeChunk(48, "sign", NodeRecord("", {0, 0, 2}) +
                                                                                    std::string(4, '\0'), {})});
    // The first byte tells the three formats apart: 0 for QOB, 1 for ROB, 2 for POB. The same
    // crate goes into each, and the POB adds the node tree.
    seed("ModelFileFuzz", "qob", std::string(1, '\0') + WriteQOB(crate));
    seed("ModelFileFuzz", "rob", std::string(1, '\1') + WriteROB(crate));
    seed("ModelFileFuzz", "pob", std::string(1, '\2') + WritePOB({crate}, tree));

    seed("AnimationFileFuzz", "door", WriteANM({{"door", KeyframeTracks(0, 1, {{0, {7, 0, 0}}, {1, {8, 0, 0}}})}}));
    // No tracks at all, the smallest animation the writer is asked for.
    seed("AnimationFileFuzz", "empty", WriteANM({}));
    // "hinge" is not the name of a node in the model seed above, which has root, door and sign,
    // and its track holds a single key where the door's has two.
    seed("AnimationFileFuzz", "missing", WriteANM({{"hinge", KeyframeTracks(0, 1, {{0, {7, 0, 0}}})}}));

    for (const sample::ContentFile& f : sample::SoldierFiles()) {
        // The last three characters stand for the extension, in capitals as compared below. The
        // path has to be at least three characters long, or the subtraction wraps round and substr
        // throws.
        const std::string ext = f.path.substr(f.path.size() - 3);
        if (ext == "SKL") seed("CharacterFilesFuzz", "skeleton", std::string(1, '\0') + f.bytes);
        if (ext == "CRP") seed("CharacterFilesFuzz", "geometry", std::string(1, '\1') + f.bytes);
        // Picked by file name and not by extension: the seed's name is fixed, so with several
        // motions each would overwrite the one before.
        if (f.path.find("walk.DAM") != std::string::npos)
            seed("CharacterFilesFuzz", "walk", std::string(1, '\2') + f.bytes);
        // CHR files and text sources in axis mode 2, as new skeletons and
        // against the sample one (selector + 5 x (mode + 4 x given)).
        for (const int given : {0, 1}) {
            const std::string suffix = given ? "-given-skeleton" : "";
            // The mode is 2, so this is 5 x 2 = 10 without a skeleton and 5 x (2 + 4) = 30 with
            // one. The CHR selector becomes 13 or 33 and the POZ selector 14 or 34; the remainder
            // by 5 gives back the kind, 3 or 4, and the quotient the rest.
            const char mode = char(5 * (2 + 4 * given));
            if (ext == "CHR") seed("CharacterFilesFuzz", ("chr" + suffix).c_str(), std::string(1, char(3 + mode)) + f.bytes);
            if (ext == "POZ") seed("CharacterFilesFuzz", ("poz" + suffix).c_str(), std::string(1, char(4 + mode)) + f.bytes);
        }
    }
    return ok;
}

} // namespace

// Each option is matched together with its number of arguments, and one argument alone is the data
// folder. Returns 0 when everything was done, 1 when something failed and 2 for a wrong call.
int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--fuzz-seeds") return WriteSeeds(argv[2]) ? 0 : 1;
    if (argc == 3 && std::string(argv[1]) == "--ui-fuzz-seeds") {
        bool ok = true;
        // The seeds bring their own relative paths, subfolders included, and Put makes whatever
        // folders are missing.
        for (const sample::ContentFile& f : sample::UiFuzzSeeds()) ok = Put(std::filesystem::path(argv[2]) / f.path, f.bytes) && ok;
        return ok ? 0 : 1;
    }
    if (argc == 3 && std::string(argv[1]) == "--lobby-samples")
        return Put(std::filesystem::path(argv[2]) / "LINKPEER.gsc", sample::LinkPeerOptionFile()) ? 0 : 1;
    if (argc >= 3 && std::string(argv[1]) == "--lobby-register-dplay") {
        std::string words;
        // Joins the arguments after the program with single spaces: PROGRAM -a b gives "-a b", and
        // no words give an empty string. The space goes in front of every word but the first, so
        // none is left at the end.
        for (int i = 3; i < argc; ++i) words += (i > 3 ? " " : "") + std::string(argv[i]);
        return sample::RegisterDirectPlayApplication(sample::FakeSkirmishApplication(argv[2], words)) ? 0 : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "--lobby-register-game")
        return sample::RegisterInstalledGame(argv[2], argv[3]) ? 0 : 1;
    if (argc == 3 && std::string(argv[1]) == "--lobby-select-arena") {
        const std::string v = argv[2];
        // Compared as text, so "01" or "x" is refused with 2, and stoul below sees nothing but a
        // single digit it can convert.
        if (v != "0" && v != "1" && v != "2") return 2;
        return sample::SelectLobbyServices(std::stoul(v)) ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATA-FOLDER | --fuzz-seeds WORLD-FUZZ-CORPUS | --ui-fuzz-seeds UI-FUZZ-CORPUS\n"
                     "       | --lobby-samples FOLDER | --lobby-register-dplay PROGRAM [WORDS...]\n"
                     "       | --lobby-register-game KEY PROGRAM | --lobby-select-arena 0|1|2\n", argv[0]);
        return 2;
    }
    const std::filesystem::path data(argv[1]);
    // The first file starts the running result. The lines below call Put before "&& ok", so every
    // file is tried even when an earlier one failed.
    bool ok = Put(data / "maps" / "training.map", mapwriter::WriteMap(sample::TrainingMap()));
    ok = Put(data / "maps" / "training.env", sample::TrainingEnvironment()) && ok;
    ok = Put(data / "maps" / "training_night.env", sample::TrainingNightEnvironment()) && ok;
    ok = Put(data / "maps" / "training_sky.pob", sample::TrainingSky()) && ok;
    ok = Put(data / "maps" / "training_night.map", mapwriter::WriteMap(sample::TrainingNightMap())) && ok;
    ok = Put(data / "maps" / "training_night_sky.pob", sample::TrainingNightSky()) && ok;
    for (const sample::ContentFile& f : sample::CompoundFiles()) ok = Put(data / f.path, f.bytes) && ok;
    ok = Put(data / "mission" / "yard.mis", sample::YardMission()) && ok;
    ok = Put(data / "mission" / "yard.scr", sample::YardScript()) && ok;
    ok = Put(data / "mission" / "training.toe", sample::TrainingOrganisation()) && ok;
    ok = Put(data / "mission" / "building.mis", sample::BuildingMission()) && ok;
    ok = Put(data / "mission" / "reinforce.mis", sample::ReinforceMission()) && ok;
    ok = Put(data / "mission" / "reinforce.scr", sample::ReinforceScript()) && ok;
    ok = Put(data / "actor" / "rifleman.atr", sample::RiflemanActor()) && ok;
    ok = Put(data / "actor" / "rifleman_blue.atr", sample::BlueRiflemanActor()) && ok;
    // Built once and checked before use: an empty list means the character could not be made. The
    // run then stops with 1, with the files above already written and those below not attempted.
    const std::vector<sample::ContentFile> soldier = sample::SoldierFiles();
    if (soldier.empty()) {
        std::fprintf(stderr, "the sample character could not be built\n");
        return 1;
    }
    for (const sample::ContentFile& f : soldier) ok = Put(data / f.path, f.bytes) && ok;
    // Kept in a variable because it is needed twice: for the human's own motion files and as the
    // input from which the menu soldier's rows are worked out.
    const std::vector<sample::SampleMotionRow> humanRows = sample::SampleMotionRows();
    for (const sample::ContentFile& f : sample::SoldierMotionSetFiles(humanRows)) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::SoldierMotionSetFiles(sample::MenuSoldierMotionRows(humanRows)))
        ok = Put(data / f.path, f.bytes) && ok;
    // From here on each group supplies paths relative to the data folder. Put replaces what it
    // finds, so if two groups gave the same path, the later one would win.
    for (const sample::ContentFile& f : sample::VehicleFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::PropFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::ItemModelFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::MultiplayerFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::TextureFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::SoundFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::UiFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::UiFonts()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::ScreenFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::AfterActionFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::MultiFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::ServerSetupFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::LobbyKitFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::MenuRoomFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::SinglePlayerFiles()) ok = Put(data / f.path, f.bytes) && ok;
    // These paths start one level up: for "kelvra/game/data" they are joined to "kelvra/game".
    for (const sample::ContentFile& f : sample::SampleModFiles()) ok = Put(data.parent_path() / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::DemoSoundFiles()) ok = Put(data / f.path, f.bytes) && ok;
    // Every voice line of the first squad sets and the first enemy set: the
    // sample soldiers speak with voice set 1.
    std::vector<std::string> voices;
    const OrlVoiceTable table;
    // The same line count is run through for all three sets, and a line for which Find returns
    // null is passed over. Names are added as they come, so one used by two lines is in the list
    // twice.
    for (int32_t set : {0, 1, 6})
        for (int32_t line = 0; line < OrlVoiceTable::kSquadLines; ++line)
            if (const OrlVoiceTable::Entry* e = table.Find(set, line))
                for (const HvString& name : e->names) voices.push_back(name.CStr());
    for (const sample::ContentFile& f : sample::GameSoundFiles(voices)) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::EffectFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::ParticleFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::EffectLightFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::WeatherFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::MapAnimationFiles()) ok = Put(data / f.path, f.bytes) && ok;
    for (const sample::ContentFile& f : sample::HudTextureFiles()) ok = Put(data / f.path, f.bytes) && ok;
    const sample::ContentFile shellStrings = sample::HudShellStrings();
    ok = Put(data / shellStrings.path, shellStrings.bytes) && ok;
    // The mods sit beside the data folder, in the game folder's "mods".
    for (const sample::ContentFile& f : sample::ModFiles()) ok = Put((data / "..").lexically_normal() / f.path, f.bytes) && ok;
    // Reached after every group has been tried; a single file that could not be written is enough
    // for 1.
    return ok ? 0 : 1;
}
