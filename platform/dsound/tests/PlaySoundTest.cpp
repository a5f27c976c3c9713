// PlaySoundA on OpenAL Soft's null backend: files found through the path
// mapper, asynchronous and synchronous play, one sound at a time, resources
// freed at the end, and refusals that leave the playing sound alone.
#include "dsound/PlaySound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/ByteStream.h"
#include "core/PathMapper.h"
#include "testsupport/TempFolder.h"

namespace {

using namespace std::chrono_literals;

// A PCM wave of silence.
std::vector<uint8_t> Silence(double seconds, uint16_t channels = 1, uint16_t bits = 16, uint32_t rate = 8000)
{
    // Bytes in one frame, one sample for each channel: 2 channels of 16 bits give 4, 1 channel of
    // 16 bits gives 2.
    const uint16_t block = uint16_t(channels * bits / 8);
    // The cast cuts the length to whole frames before the multiplication, so the data cannot end
    // inside a frame: 0.05 s at 44100 Hz is 2205 frames, and at 4 bytes each 8820 bytes.
    const uint32_t bytes = uint32_t(seconds * rate) * block;
    core::ByteWriter w;
    w.Bytes("RIFF", 4);
    // The RIFF size counts what follows the field itself: 4 for "WAVE", 8 + 16 for the fmt chunk,
    // 8 for the data chunk's header, then the samples.
    w.U32(4 + 8 + 16 + 8 + bytes);
    w.Bytes("WAVE", 4);
    w.Bytes("fmt ", 4);
    w.U32(16);
    w.U16(1);
    w.U16(channels);
    w.U32(rate);
    w.U32(rate * block);
    w.U16(block);
    w.U16(bits);
    w.Bytes("data", 4);
    w.U32(bytes);
    // 8-bit PCM is unsigned with its middle at 0x80, while 16-bit PCM is signed with its middle at
    // 0; a zero byte in an 8-bit file would be full negative swing, not silence.
    for (uint32_t i = 0; i < bytes; ++i) w.U8(bits == 8 ? 0x80 : 0);
    return w.Data();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before a caller plays it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Waits (at most 10 s) until the player has started its n-th sound.
bool WaitForStart(unsigned n)
{
    // The steady clock keeps the limit right when the system time is changed. The count n is
    // absolute, so callers read `started` before playing and pass that value plus one.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (dsound::CurrentPlayerState().started < n) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Waits (at most 10 s) until the player has let its sound and device go.
bool WaitUntilIdle()
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        const dsound::PlayerState s = dsound::CurrentPlayerState();
        // Both must be down in the same snapshot: a sound that has ended does not by itself show
        // that the device was closed.
        if (!s.playing && !s.deviceOpen) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// The player's state is shared by the whole process, so the fixture gives each test its own files
// and stops whatever still plays afterwards. The two thirty-second files outlast the checks made
// on them; the 0.05 s one is there to end by itself.
class PlaySound : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument 0 keeps a value already in the environment, so a driver chosen
        // outside, or inherited by a child process, is not replaced.
        setenv("ALSOFT_DRIVERS", "null", 0); // no sound card needed
        core::SetGameFolder(folder.path);
        WriteFile(folder.path + "/Sounds/Long.wav", Silence(30));
        WriteFile(folder.path + "/Sounds/Other.wav", Silence(30, 2, 8, 22050));
        WriteFile(folder.path + "/Sounds/Short.wav", Silence(0.05, 2, 16, 44100));
    }
    void TearDown() override
    {
        // Sound first, mapping second: the player is stopped while the game folder is still set,
        // and before `folder` is destroyed, which happens after TearDown.
        PlaySoundA(nullptr, nullptr, 0);
        core::SetGameFolder("");
    }

    testsupport::TempFolder folder{"corvane-dsound"};
};

TEST_F(PlaySound, AsyncReturnsWhileTheSoundPlaysAndANullNameStopsIt)
{
    // The count is not reset between tests in one process, so expectations are relative to the
    // value found here.
    const unsigned before = dsound::CurrentPlayerState().started;
    // Windows form, other case: the path mapper finds the file.
    ASSERT_TRUE(PlaySoundA("C:\\SOUNDS\\long.WAV", nullptr, SND_ASYNC | SND_FILENAME | SND_NODEFAULT))
        << dsound::LastPlayError();
    // An asynchronous call may return before the sound has started; the state is only worth
    // reading once the count has moved.
    ASSERT_TRUE(WaitForStart(before + 1)) << dsound::CurrentPlayerState().error;
    dsound::PlayerState s = dsound::CurrentPlayerState();
    EXPECT_TRUE(s.playing); // thirty seconds long: the call did not wait for it
    EXPECT_TRUE(s.deviceOpen);
    EXPECT_EQ(s.started, before + 1);
    // The reported path has the spelling of the file on disk, not the one passed in, which shows
    // that the mapper resolved the case.
    EXPECT_EQ(s.hostPath, folder.path + "/Sounds/Long.wav");
    EXPECT_EQ(s.format.channels, 1);
    EXPECT_EQ(s.format.bitsPerSample, 16);
    EXPECT_EQ(s.format.sampleRate, 8000u);
    EXPECT_EQ(s.frames, 30u * 8000);
    EXPECT_EQ(dsound::LastPlayError(), "");
    EXPECT_EQ(s.error, "");

    // The state is read right after this call with no wait, so the stop must be complete, device
    // included, when it returns.
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
    s = dsound::CurrentPlayerState();
    EXPECT_FALSE(s.playing);
    EXPECT_FALSE(s.deviceOpen);
}

TEST_F(PlaySound, ASoundThatEndsIsFreedWithTheDevice)
{
    const unsigned before = dsound::CurrentPlayerState().started;
    ASSERT_TRUE(PlaySoundA("Sounds\\Short.wav", nullptr, SND_ASYNC | SND_FILENAME)) << dsound::LastPlayError();
    ASSERT_TRUE(WaitForStart(before + 1));
    EXPECT_EQ(dsound::CurrentPlayerState().format.channels, 2);
    EXPECT_TRUE(WaitUntilIdle());
    // And the next sound opens the device again.
    ASSERT_TRUE(PlaySoundA("Sounds\\Long.wav", nullptr, SND_ASYNC | SND_FILENAME));
    // Short.wav counted as one start and Long.wav as the second, hence `before + 2`.
    ASSERT_TRUE(WaitForStart(before + 2));
    EXPECT_TRUE(dsound::CurrentPlayerState().playing);
    EXPECT_TRUE(dsound::CurrentPlayerState().deviceOpen);
}

TEST_F(PlaySound, SyncReturnsAtTheEndOrWhenAnotherSoundReplacesIt)
{
    const unsigned before = dsound::CurrentPlayerState().started;
    ASSERT_TRUE(PlaySoundA("Sounds\\Short.wav", nullptr, SND_SYNC | SND_FILENAME)) << dsound::LastPlayError();
    // No wait for the start is needed here: the synchronous call returns after the sound has
    // ended, so it is already counted. Only the device may take longer to close, which is why
    // WaitUntilIdle follows.
    dsound::PlayerState s = dsound::CurrentPlayerState();
    EXPECT_EQ(s.started, before + 1);
    EXPECT_FALSE(s.playing);
    EXPECT_TRUE(WaitUntilIdle());

    // A thirty-second sound played synchronously returns as soon as another
    // call replaces it.
    BOOL syncResult = FALSE;
    // The thread writes syncResult and the test reads it only after join(), which orders the two
    // accesses.
    std::thread sync([&] { syncResult = PlaySoundA("Sounds\\Long.wav", nullptr, SND_SYNC | SND_FILENAME); });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Other.wav may be played only after the player has taken Long.wav; in the reverse order
    // Long.wav would be the one that replaces.
    while (dsound::CurrentPlayerState().hostPath != folder.path + "/Sounds/Long.wav" &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(PlaySoundA("Sounds\\Other.wav", nullptr, SND_ASYNC | SND_FILENAME));
    sync.join();
    // Being cut off by another sound still counts as success for the synchronous call.
    EXPECT_TRUE(syncResult);
    // Three starts: Short.wav, Long.wav and Other.wav. The replaced sound counts too.
    ASSERT_TRUE(WaitForStart(before + 3));
    s = dsound::CurrentPlayerState();
    EXPECT_TRUE(s.playing);
    EXPECT_EQ(s.hostPath, folder.path + "/Sounds/Other.wav");
    EXPECT_EQ(s.format.bitsPerSample, 8);
    EXPECT_EQ(s.format.sampleRate, 22050u);
}

TEST_F(PlaySound, RefusalsSayWhyAndLeaveThePlayingSoundAlone)
{
    core::ByteWriter floatWave;
    floatWave.Bytes("RIFF", 4);
    // 4 + 8 + 16 = 28 is the true size of a form holding only a fmt chunk. There is no data chunk,
    // but the format is refused before that matters.
    floatWave.U32(4 + 8 + 16);
    floatWave.Bytes("WAVEfmt ", 8);
    floatWave.U32(16);
    floatWave.U16(3); // IEEE float
    floatWave.U16(1);
    floatWave.U32(8000);
    // 8000 frames of 4 bytes make 32000 bytes a second; the fields agree with each other, so the
    // tag is what gets the file refused.
    floatWave.U32(32000);
    floatWave.U16(4);
    floatWave.U16(32);
    WriteFile(folder.path + "/Sounds/Float.wav", floatWave.Data());
    WriteFile(folder.path + "/Sounds/Text.wav", {'h', 'e', 'l', 'l', 'o'});
    std::filesystem::create_directories(folder.path + "/Sounds/Folder.wav");

    // The count expected once Long.wav plays. Every refusal below must leave it at this value.
    const unsigned started = dsound::CurrentPlayerState().started + 1;
    ASSERT_TRUE(PlaySoundA("Sounds\\Long.wav", nullptr, SND_ASYNC | SND_FILENAME));
    ASSERT_TRUE(WaitForStart(started));
    // The rows cover a missing file, a folder, damaged and non-PCM contents, and unsupported
    // flags. Float.wav is passed without SND_FILENAME, so a plain name must be tried as a file
    // too.
    struct Case {
        const char* name;
        DWORD flags;
        const char* error;
    } cases[] = {
        {"Sounds\\Missing.wav", SND_ASYNC | SND_FILENAME | SND_NODEFAULT, "Sounds\\Missing.wav: "},
        {"Sounds\\Missing.wav", SND_ASYNC | SND_FILENAME, "Sounds\\Missing.wav: "},
        {"Sounds\\Folder.wav", SND_ASYNC | SND_FILENAME, "Sounds\\Folder.wav: not a regular file"},
        {"Sounds\\Text.wav", SND_ASYNC | SND_FILENAME, "Sounds\\Text.wav: not a RIFF file (at byte 0)"},
        {"Sounds\\Float.wav", SND_ASYNC, "Sounds\\Float.wav: not PCM: only PCM sounds are played (at byte 12)"},
        {"Sounds\\Other.wav", SND_ASYNC | 0x0008 /* SND_LOOP */, "flags not supported"},
        {"Sounds\\Other.wav", SND_ASYNC | 0x0004 /* SND_MEMORY */, "flags not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(PlaySoundA(c.name, nullptr, c.flags));
        // rfind with position 0 gives 0 only when the text begins with c.error, so the Missing.wav
        // rows can leave open the reason after the colon.
        EXPECT_EQ(dsound::LastPlayError().rfind(c.error, 0), 0u) << dsound::LastPlayError();
        const dsound::PlayerState s = dsound::CurrentPlayerState();
        EXPECT_TRUE(s.playing);
        EXPECT_EQ(s.started, started);
        EXPECT_EQ(s.hostPath, folder.path + "/Sounds/Long.wav");
    }
}

} // namespace

// In a process of their own (OpenAL reads its drivers once per process).
class PlaySoundProcess : public PlaySound {
protected:
    void SetUp() override
    {
        // In this style the child runs the test binary anew and repeats the test from SetUp, so
        // OpenAL has not read its drivers there yet.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        PlaySound::SetUp();
    }
};

// A synchronous call reports the missing device through its result and LastPlayError. An
// asynchronous one has already returned TRUE, so its failure appears in the player state's
// `error`.
TEST_F(PlaySoundProcess, WithoutADeviceASyncCallFailsAndAnAsyncOneSaysWhy)
{
    const char* old = std::getenv("ALSOFT_DRIVERS");
    // Copied because the setenv below may invalidate the pointer from getenv; afterwards `old`
    // only tells whether the variable was set.
    const std::string previous = old ? old : "";
    setenv("ALSOFT_DRIVERS", "none-such", 1); // no backend: no device opens
    // The child gathers its checks in `ok` and hands them over as its exit code. `started` can be
    // compared with 0 because the process is new.
    EXPECT_EXIT(
        {
            bool ok = !PlaySoundA("Sounds\\Short.wav", nullptr, SND_SYNC | SND_FILENAME) &&
                      dsound::LastPlayError() == "Sounds\\Short.wav: no sound device can be opened";
            ok = ok && PlaySoundA("Sounds\\Short.wav", nullptr, SND_ASYNC | SND_FILENAME);
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (dsound::CurrentPlayerState().error.empty() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
            const dsound::PlayerState s = dsound::CurrentPlayerState();
            ok = ok && s.error == "no sound device can be opened" && !s.playing && !s.deviceOpen && s.started == 0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    if (old) setenv("ALSOFT_DRIVERS", previous.c_str(), 1);
    else unsetenv("ALSOFT_DRIVERS");
}

// The child exits with 0 only if the sound is playing when std::exit begins, so the exit handlers
// run with the player busy; a crash there changes the exit status and fails the test.
TEST_F(PlaySoundProcess, ExitWhileASoundPlaysStopsItAndFreesEverything)
{
    // The leak checker runs at exit and would change the exit code.
    EXPECT_EXIT(
        {
            PlaySoundA("Sounds\\Long.wav", nullptr, SND_ASYNC | SND_FILENAME);
            WaitForStart(1);
            std::exit(dsound::CurrentPlayerState().playing ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
