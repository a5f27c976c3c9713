// The intro videos on the sample "orl.res" with a fake player: the order of
// the videos, what skips one, the end movie, and that the sound device and
// the mouse subscriptions come back on every way out.
#include <gtest/gtest.h>

#include "SampleRoot.h"
#include "screens/UIIntroMovies.h"
#include "sound/video/HvMediaPlayer.h"
#include "ui/OrlUIMgr.h"

#include <algorithm>

using namespace screentest;

namespace {

// What the fake players saw.
struct VideoLog {
    std::vector<std::string> opens;
    std::vector<std::string> playable; // paths that open
    bool playing = true;
    int updates = 0;
};
VideoLog* g_video = nullptr;

class FakePlayer : public HvMediaPlayer {
public:
    bool Open(const char* file, HvSurface*) override
    {
        g_video->opens.push_back(file);
        for (const std::string& p : g_video->playable)
            if (p == file) return true;
        return false;
    }
    bool Close() override { return true; }
    bool Play() override { return true; }
    bool Update() override
    {
        ++g_video->updates;
        return g_video->playing;
    }
    bool Pause() override { return true; }
    bool Stop() override { return true; }
    bool Rewind() override { return true; }
};

HvMediaPlayer* MakeFake() { return new FakePlayer(); }

class NoSurfaces : public IOrlVideoSurfaces {
public:
    HvSurface* Acquire(const char*) override { return nullptr; }
    void Release(HvSurface*) override {}
};

class AfterAction : public HvContainer, public IOrlMovieListener {
public:
    void OnMovieFinished() override { ++finished; }
    int finished = 0;
};

class IntroMovies : public SampleRoot {
protected:
    void SetUp() override
    {
        SampleRoot::SetUp();
        g_video = &video;
        services.makePlayer = &MakeFake;
        UIIntroMovies::SetSurfaces(&surfaces);
        Load();
        intro = Find<UIIntroMovies>("INTRO_MOVIE");
        ASSERT_NE(intro, nullptr);
    }
    void TearDown() override
    {
        UIIntroMovies::SetSurfaces(nullptr);
        g_video = nullptr;
        SampleRoot::TearDown();
    }
    void Present(std::vector<std::string> files)
    {
        services.files = files;
        for (const std::string& f : files) video.playable.push_back("/game/" + f);
        intro->SetVideo(UIIntroMovies::kLogo1);
    }
    void Hand(uint16_t id)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        intro->HandleGameMessage(m);
        m->Release();
    }
    // The Escape a finished video posts, as it comes back.
    void TypeEscapesPosted()
    {
        for (size_t n = std::count(services.calls.begin(), services.calls.end(), "char 27"); n > delivered; --n) {
            ++delivered;
            Hand(187);
        }
    }
    int Count(const char* call) const { return int(std::count(services.calls.begin(), services.calls.end(), call)); }

    VideoLog video;
    NoSurfaces surfaces;
    UIIntroMovies* intro = nullptr;
    size_t delivered = 0;
};

struct SequenceCase {
    const char* what;
    std::vector<std::string> files;
    uint16_t skip; // 187 a character, 185 a key, 0 the videos end by themselves
    std::vector<std::string> opens;
};

class IntroSequence : public IntroMovies, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(IntroSequence, PlaysWhatIsThereThenReturnsToTheMenu)
{
    const SequenceCase& c = GetParam();
    Present(c.files);
    Open("INTRO_MOVIE");
    EXPECT_TRUE(intro->IsVisible());
    for (int step = 0; step < 6 && Count("main menu") == 0; ++step) {
        if (c.skip) {
            Hand(c.skip);
        } else {
            video.playing = false;
            root.Run();
            root.Run(); // one Escape a video however many frames
            video.playing = true;
        }
        TypeEscapesPosted();
    }
    EXPECT_EQ(video.opens, c.opens);
    EXPECT_EQ(Count("main menu"), 1);
    EXPECT_TRUE(intro->lastVideo);
    EXPECT_EQ(intro->GetPlayer(), nullptr);
    // Every video closed the device; it is open again at the end.
    EXPECT_EQ(services.calls.back(), "main menu");
    EXPECT_EQ(Count("sound on"), 1);
    EXPECT_EQ(Count("create player"), Count("destroy player"));
}

const std::vector<std::string> kAll = {"logoobra.avi", "logohalvorn.avi", "intro.avi"};

INSTANTIATE_TEST_SUITE_P(
    Cases, IntroSequence,
    ::testing::Values(
        SequenceCase{"all_ending", kAll, 0, {"/game/logoobra.avi", "/game/logohalvorn.avi", "/game/intro.avi"}},
        SequenceCase{"all_typed", kAll, 187, {"/game/logoobra.avi", "/game/logohalvorn.avi", "/game/intro.avi"}},
        SequenceCase{"all_keys", kAll, 185, {"/game/logoobra.avi", "/game/logohalvorn.avi", "/game/intro.avi"}},
        SequenceCase{"logo2_missing", {"logoobra.avi", "intro.avi"}, 187, {"/game/logoobra.avi", "/game/intro.avi"}},
        // Logo 1 fails to open: its end is posted at once.
        SequenceCase{"none", {}, 0, {"/game/logoobra.avi"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(IntroMovies, AMouseButtonSkipsWhenReleasedNotWhenPressed)
{
    Present(kAll);
    Open("INTRO_MOVIE");
    for (uint16_t press : {162, 164, 166}) Post(press);
    EXPECT_EQ(video.opens.size(), 1u);
    Post(163);
    EXPECT_EQ(video.opens.size(), 2u);
    Post(167);
    EXPECT_EQ(video.opens.size(), 3u);
    // The root's own hand-over of a release over no child is not counted again.
    Hand(165);
    EXPECT_EQ(video.opens.size(), 3u);
}

// A key pressed on the keyboard arrives as its press, the character it types
// and its release: one keystroke, one video skipped. A key that types
// nothing skips one too, and the end's Escape still ends the next.
TEST_F(IntroMovies, AKeystrokeSkipsOneVideoNotOneForItsPressAndOneForItsCharacter)
{
    Present(kAll);
    Open("INTRO_MOVIE");
    for (uint16_t id : {185, 187, 186}) Hand(id);
    EXPECT_EQ(video.opens, (std::vector<std::string>{"/game/logoobra.avi", "/game/logohalvorn.avi"}));
    for (uint16_t id : {185, 186}) Hand(id); // a shift: no character
    EXPECT_EQ(video.opens.size(), 3u);
    Hand(187); // the intro's end, posted
    EXPECT_EQ(Count("main menu"), 1);
}

TEST_F(IntroMovies, ASkippedVideoPostsNoEscapeOfItsOwn)
{
    Present(kAll);
    Open("INTRO_MOVIE");
    Hand(185);
    root.Run();
    EXPECT_EQ(Count("char 27"), 0);
    video.playing = false;
    root.Run();
    EXPECT_EQ(Count("char 27"), 1);
    EXPECT_TRUE(intro->IsEnding());
}

TEST_F(IntroMovies, AnEndMovieGoesBackToItsOpenerAndNeverToTheMenu)
{
    // The test's listener stands in for the sample's page.
    if (HvComponent* sample = root.FindComponent("AFTER_ACTION")) sample->name = "SAMPLE_AFTER_ACTION";
    auto* after = new AfterAction();
    after->name = "AFTER_ACTION";
    root.AddChild(after);
    services.files = {"outro.avi"};
    video.playable = {"/game/outro.avi"};
    intro->SetVideo("outro.avi");
    intro->lastVideo = true;
    Open("INTRO_MOVIE", "AFTER_ACTION");
    EXPECT_EQ(video.opens, std::vector<std::string>{"/game/outro.avi"});
    video.playing = false;
    root.Run();
    TypeEscapesPosted();
    EXPECT_EQ(after->finished, 1);
    EXPECT_FALSE(intro->IsVisible());
    EXPECT_EQ(Count("main menu"), 0);
    EXPECT_EQ(Count("sound on"), 1);
}

TEST_F(IntroMovies, HidingInTheMiddleGivesTheSoundAndTheMouseBack)
{
    Present(kAll);
    Open("INTRO_MOVIE");
    EXPECT_TRUE(spy.IsRegistered(intro));
    EXPECT_EQ(Count("sound off"), 1);
    Close("INTRO_MOVIE");
    EXPECT_FALSE(spy.IsRegistered(intro));
    EXPECT_EQ(Count("sound on"), 1);
    EXPECT_EQ(intro->GetPlayer(), nullptr);
    Post(163);
    EXPECT_EQ(video.opens.size(), 1u);
}

TEST_F(IntroMovies, TheDestructorTakesTheSubscriptionsOff)
{
    Present(kAll);
    auto* loose = new UIIntroMovies();
    loose->SetVisible(true);
    EXPECT_TRUE(spy.IsRegistered(loose));
    loose->Release();
    EXPECT_FALSE(spy.IsRegistered(loose));
}

TEST_F(IntroMovies, TheCursorIsHiddenWhileTheVideosShow)
{
    OrlUIMgr* ui = OrlUIMgr::GetInstance();
    ui->SetCursorShown(true);
    Present(kAll);
    Open("INTRO_MOVIE");
    EXPECT_FALSE(ui->IsCursorShown());
    Close("INTRO_MOVIE");
    EXPECT_TRUE(ui->IsCursorShown());
    ui->Release();
}

} // namespace
