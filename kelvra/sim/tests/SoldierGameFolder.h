// A game folder with the sample character for the soldier's tests and
// benchmark (and the render device the mesh's states need): the skeleton and
// mesh caches in "data\characters\soldier", a few
// of the sample motions under names of the registration table in
// "data\motion", actor files in "data\actor", and the shared motion table.
#pragma once

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "DataGameFolder.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/animation/HvBone.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/animation/HvMotion.h"
#include "scene/animation/HvMotionPlayInfo.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/MotionNames.h"
#include "CorvaneBuildPaths.h"

class SoldierGameFolder {
public:
    // Sample motion, table name, for each motion copied.
    static constexpr const char* kMotions[][2] = {
        {"walk", "086_tum_w1"},         // segment 1, 0x200201
        {"walk", "011_tum_ssl_2"},      // segment 1, key step 1
        {"run", "2108_tua_clmc_B"},     // segment 2, the climbs
        {"fire", "201_tuh_head_f"},     // segment 3, a hit reaction
        {"stand", "714_tud_head_f10"},  // segment 4, a head death
        {"prone", "500_tpm_base"},      // a prone row added to the set
        {"crouch", "305_tcm_idle5"},    // segment 1, 0x202
    };

    SoldierGameFolder()
    {
        const std::string sample = std::string(CORVANE_SAMPLE_DATA_DIR) + "/characters/soldier/";
        for (const char* ext : {".SKL", ".CRP"})
            game.Write(std::string("data/characters/soldier/soldier") + ext, Read(sample + "soldier" + ext));
        for (const auto& m : kMotions)
            game.Write(std::string("data/motion/") + m[1] + ".DAM", Read(sample + m[0] + ".DAM"));
        WriteActor("trooper.atr", "<ModelName>soldier.crp</ModelName>\n<LOD2>soldier.crp</LOD2>\n"
                                  "<LOD3>missing.crp</LOD3>\n<LOD4>soldier.crp</LOD4>\n"
                                  "<HeadAttachment>helmet.mdl</HeadAttachment>\n"
                                  "<NeckAttachment>scarf.mdl</NeckAttachment>\n"
                                  "<ScaleX>1.100000</ScaleX>\n<ScaleZ>0.900000</ScaleZ>\n");
        WriteActor("ghost.atr", "<ModelName>missing.crp</ModelName>\n");
        WriteActor("single.atr", "<ModelName>soldier.crp</ModelName>\n");
        // The sample skeleton with its middle spine bone under a name no standard bone has, and its mesh.
        {
            auto table = HvBone::MakeTable();
            uint32_t count = 0;
            std::istringstream skl(Read(sample + "soldier.SKL"), std::ios::binary);
            std::unique_ptr<HvBone> root(HvBone::ReadSkeletonFile(skl, *table, count));
            const char* renames[][2] = {{"SpineMid", "Spine2"}};
            for (const auto& r : renames)
                if (HvBone* b = table->Get(HvString(r[0]))) b->SetName(HvString(r[1]));
            std::ostringstream out(std::ios::binary);
            if (root) HvBone::WriteSkeletonFile(out, *root, count);
            game.Write("data/characters/canon/canon.SKL", out.str());
            game.Write("data/characters/canon/canon.CRP", Read(sample + "soldier.CRP"));
        }
        game.Write("data/kits/tiny.kit", "<KitFile>\n</KitFile>\n");
        WriteActor("canon.atr", "<ModelName>canon.crp</ModelName>\n");
        HumanMotion::SetSharedMotionTable(&motions);
        // The display's part of a game: state sets and the model cache that the
        // character meshes join.
        HvRendererStateSets::Install();
        HvModelCache::Publish(&models);
    }
    ~SoldierGameFolder()
    {
        models.ReleaseAll();
        HvModelCache::Publish(nullptr);
        HumanMotion::SetSharedMotionTable(nullptr);
        DeleteMotions(motions);
    }
    static void DeleteMotions(HvMotionTable& table)
    {
        for (int32_t i = 0; i < table.SlotCount(); ++i) delete table.ValueAt(i);
    }
    // A copy of every motion of `from`, samples and all, added to `to`
    // (which then owns them), so that a case may change its own copies.
    static void CopyMotions(const HvMotionTable& from, HvMotionTable& to)
    {
        for (int32_t i = 0; i < from.SlotCount(); ++i) {
            const HvMotion* m = from.ValueAt(i);
            if (!m) continue;
            auto copy = std::make_unique<HvMotion>(m->callerValue, m->framesPerSample, m->compressed);
            copy->frameCount = m->frameCount;
            copy->sampleCount = m->sampleCount;
            copy->name = m->name;
            copy->rootVelocity = m->rootVelocity;
            copy->startPosition = m->startPosition;
            copy->flags = m->flags;
            if (m->samples) {
                copy->samples = std::make_unique<HvMotionSample[]>(size_t(m->sampleCount));
                for (int32_t k = 0; k < m->sampleCount; ++k) {
                    const HvMotionSample& a = m->samples[k];
                    HvMotionSample& b = copy->samples[k];
                    b.Allocate(a.boneCount, a.packed != 0);
                    b.firstFrame = a.firstFrame;
                    b.rootPosition = a.rootPosition;
                    // Whole runs, not element by element: these tests build
                    // unoptimised, and a copy is made for every case.
                    if (a.rotations) std::copy_n(a.rotations.get(), a.boneCount, b.rotations.get());
                    if (a.packedRotations)
                        std::copy_n(a.packedRotations.get(), a.boneCount, b.packedRotations.get());
                }
            }
            if (to.Add(from.KeyAt(i), copy.get())) copy.release();
        }
    }
    void WriteActor(const std::string& file, const std::string& body, const char* name = "Cpl. Tess")
    {
        game.Write("data/actor/" + file, std::string("<ActorFile>\n<VersionNumber>1.000000</VersionNumber>\n"
                                                     "<ActorName>") +
                                             name + "</ActorName>\n<ModelFace>face.tga</ModelFace>\n" + body +
                                             "</ActorFile>\n");
    }
    // Every motion of the registration table, each a copy of the sample walk
    // (before Start).
    void WriteWholeMotionSet()
    {
        const std::string walk = Read(std::string(CORVANE_SAMPLE_DATA_DIR) + "/characters/soldier/walk.DAM");
        for (int32_t r = 0; r < HumanMotion::kRowCount; ++r)
            for (int32_t i = HumanMotion::kRows[r].first; i <= HumanMotion::kRows[r].last; ++i)
                game.Write(std::string("data/motion/") + kMotionNames[i] + ".DAM", walk);
    }
    OrlDataMgr& Start() { return game.Start(); }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The render device a game has: the mesh cache's parts carry render
    // states, made and read through it. First in, last out: the meshes go
    // before it.
    rendertest::CountingDevice device;
    DataGameFolder game;
    HvModelCache models;
    HvMotionTable motions{HvString(""), nullptr, 700};
};
