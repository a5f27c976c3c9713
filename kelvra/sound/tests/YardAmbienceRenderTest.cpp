// The yard mission's first seconds as the player hears them: its sound data
// read from the sample mission, its generated waves from the sample folder,
// the sound manager over the loopback device. The bed alone where no source
// reaches, the generator's hum louder beside it, the hall's reverb chosen
// on entering its zone, and a footstep's burst heard and gone.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CorvaneBuildPaths.h"
#include "SoundMgrFixture.h"
#include "data/SetupFile.h"
#include "foundation/HvRandom.h"
#include "foundation/HvXMLDocument.h"

namespace {

using namespace soundtest;

std::string SampleFile(const std::string& path)
{
    std::ifstream in(std::string(CORVANE_SAMPLE_DATA_DIR) + "/" + path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class YardAmbienceRenderTest : public SoundMgrFixture {
protected:
    void SetUp() override
    {
        SoundDeviceTest::SetUp();
        const std::vector<std::string> waves = {"Low_Amb1.wav", "amb_generator.wav", "amb_stream.wav",
                                                "amb_crow.wav", "ambient_fx_birds.wav", "e_thunder1.wav",
                                                "f_lconcrete.wav"};
        std::vector<std::string> entries;
        for (const std::string& w : waves) {
            const std::string bytes = SampleFile("sound/" + w);
            ASSERT_GT(bytes.size(), 44u) << w;
            folder.Write("data/sound/" + w, bytes);
            HvString lower(w.c_str());
            lower.ToLower();
            entries.push_back(lower.CStr());
        }
        Start(entries);
        // The mission's Shell and Engine lists, as the setup reads them.
        HvXMLDocument doc;
        std::istringstream in(SampleFile("mission/yard.mis"));
        ASSERT_TRUE(doc.Parse(in));
        for (const HvXMLTag* section = doc.GetParsedRoot()->firstChild; section; section = section->nextSibling)
            if (section->name == "Shell" || section->name == "Engine")
                for (const HvXMLTag* c = section->firstChild; c; c = c->nextSibling) setup.ReadEngineElement(*c);
        mission.Build(setup);
        ASSERT_EQ(mission.ambients.size(), 6u);
        world.mission = &mission;
        world.playerRoom = 3; // the yard: every point lies in it
        g_HvRandom.Seed(77);
        sounds->Startup(true);
    }
    void Listen(const HvVector3& p)
    {
        world.playerPosition = p;
        sounds->MoveListener(p, HvVector3(1.0f, 0.0f, 0.0f));
    }
    // A second of frames at the point; the level of its last half.
    double SecondAt(const HvVector3& p)
    {
        Listen(p);
        std::vector<float> all;
        for (int i = 0; i < 20; ++i) {
            Step();
            all.insert(all.end(), last_.begin(), last_.end());
        }
        return Level(all, all.size() / 4);
    }
    // A frame, its sound kept.
    void Step()
    {
        clock->gameTime += clock->frameTime;
        sounds->Update();
        last_ = Render(DWORD(clock->frameTime * kMixRate));
    }

    SetupFile setup;
    OrlSoundEnvironment mission;
    std::vector<float> last_;
};

TEST_F(YardAmbienceRenderTest, TheFirstSecondsSoundLikeTheYard)
{
    EXPECT_LT(Level(Render(2205)), 1e-6) << "silent before the first move";
    // Far from every source: the bed alone (the random ones wait 3 s at least).
    const double bed = SecondAt({45, 8, 1.6f});
    ASSERT_TRUE(sounds->IsAmbienceStarted());
    EXPECT_STREQ(sounds->GetAmbientSounds().front()->GetWaveName().CStr(), "Low_Amb1.wav");
    EXPECT_GT(bed, 0.002) << "the bed, at 0.4";
    EXPECT_EQ(device_.GetEnvironment(), 19) << "the yard's room has no record";
    // Beside the generator (12, 6): its hum over the bed.
    const double near = SecondAt({11, 6, 1.6f});
    EXPECT_GT(near, bed * 5.0) << near << " against " << bed;
    // Into the hall's zone (2..14, 20..32): its reverb, 9.
    SecondAt({8, 26, 1.6f});
    EXPECT_EQ(device_.GetEnvironment(), 9);
    SecondAt({45, 8, 1.6f});
    EXPECT_EQ(device_.GetEnvironment(), 19) << "out of the zone";
    // A step on concrete beside the listener: an eighth of a second's burst.
    IHumanSounds* human = sounds;
    void* foot = human->CreateEmitter(nullptr, true);
    ASSERT_NE(foot, nullptr);
    human->SetLooping(foot, false);
    human->Play(foot, "f_lconcrete.wav", 0, 1.0f, HvVector3(45.5f, 8, 0.1f));
    Step();
    const double step = Level(last_);
    Step();
    Step();
    Step();
    const double after = Level(last_);
    EXPECT_GT(step, after * 5.0) << step << " then " << after;
    human->ReleaseEmitter(foot);
}

} // namespace
