// Sound events in the registry store, and the tooltip hook manager's relay.
#include "Brasswick/SoundEvents.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TempHome.h"
#include "core/ByteStream.h"
#include "core/PathMapper.h"
#include "dsound/PlaySound.h"
#include "registry/Registry.h"
#include "sync/Sync.h"
#include "ui/Controls.h"
#include "ui/ToolTip.h"

namespace {

// Reads the default value of a key under the current user. The two bracketed texts let a test tell
// a missing key from a key without a value, and both from an empty value.
std::string Default(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "(no key)";
    char buffer[512] = {};
    // One byte less than the buffer is offered, so the zero at its end survives even when the
    // stored text has no terminator.
    DWORD size = sizeof buffer - 1, type = 0;
    const LONG r = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? std::string(buffer) : "(no value)";
}

// Writes a default value as the user or another program would, past RegisterSound, and makes the
// key if it is missing. A failed ASSERT leaves only this helper; the calling test runs on.
void SetDefault(const std::string& path, const std::string& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value includes its terminating zero.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

const std::string kEvent = "AppEvents\\Schemes\\Apps\\Vantor\\FriendOnline";

// A fresh user's store names no scheme: the events sound all the same, from
// the ".Current" scheme a new profile has.
TEST(SoundEvents, AStoreWithoutASchemePlaysTheCurrentOne)
{
    TempHome home;
    std::vector<std::string> played;
    // The recorder holds a reference to the local vector, so the previous player must be put back
    // before the test ends; a later sound would otherwise write into a vector that is gone.
    const client::SoundEventPlayer previous =
        client::SetSoundEventPlayer([&](const std::string& file) { played.push_back(file); });
    RegisterSound("Vantor", "FriendOnline", "A friend comes online", "C:\\Vantor\\Sounds\\");
    // The file is the folder, the event name and ".wav" joined together, which is why the folder
    // is passed with its trailing separator.
    EXPECT_EQ(Default(kEvent + "\\.Current"), "C:\\Vantor\\Sounds\\FriendOnline.wav");
    PlaySoundEvent("FriendOnline", "Vantor");
    EXPECT_EQ(played, (std::vector<std::string>{"C:\\Vantor\\Sounds\\FriendOnline.wav"}));
    client::SetSoundEventPlayer(previous);
}

TEST(SoundEvents, RegisterKeepsTheUsersSoundAndPlayGoesByTheScheme)
{
    TempHome home;
    std::vector<std::string> played;
    const client::SoundEventPlayer previous =
        client::SetSoundEventPlayer([&](const std::string& file) { played.push_back(file); });

    SetDefault("AppEvents\\Schemes\\", ".Current");
    // For an event not seen before, both the current and the default sound are filled.
    RegisterSound("Vantor", "FriendOnline", "A friend comes online", "C:\\Vantor\\Sounds\\");
    EXPECT_EQ(Default(kEvent + "\\.Current"), "C:\\Vantor\\Sounds\\FriendOnline.wav");
    EXPECT_EQ(Default(kEvent + "\\.Default"), "C:\\Vantor\\Sounds\\FriendOnline.wav");
    EXPECT_EQ(Default("AppEvents\\EventLabels\\FriendOnline"), "A friend comes online");
    // A sound the user chose stays.
    SetDefault(kEvent + "\\.Current", "C:\\Mine\\ding.wav");
    // Registering again with another folder and label renews the default sound only; the user's
    // file is also the one that plays below.
    RegisterSound("Vantor", "FriendOnline", "Friend online", "D:\\Other\\");
    EXPECT_EQ(Default(kEvent + "\\.Current"), "C:\\Mine\\ding.wav");
    EXPECT_EQ(Default(kEvent + "\\.Default"), "D:\\Other\\FriendOnline.wav");
    PlaySoundEvent("FriendOnline", "Vantor");
    EXPECT_EQ(played, (std::vector<std::string>{"C:\\Mine\\ding.wav"}));

    // ".None": nothing plays, and a new event gets only its default and label.
    SetDefault("AppEvents\\Schemes\\", ".None");
    // Emptied so that the check below speaks only for the ".None" scheme.
    played.clear();
    PlaySoundEvent("FriendOnline", "Vantor");
    EXPECT_TRUE(played.empty());
    RegisterSound("Vantor", "Message", "A message", "C:\\S\\");
    // Not even the key is made, so the event stays without a current sound rather than having an
    // empty one.
    EXPECT_EQ(Default("AppEvents\\Schemes\\Apps\\Vantor\\Message\\.Current"), "(no key)");
    EXPECT_EQ(Default("AppEvents\\Schemes\\Apps\\Vantor\\Message\\.Default"), "C:\\S\\Message.wav");

    // No label key: false, and nothing is made.
    EXPECT_FALSE(TranslateSound("Nobody", "x"));
    EXPECT_EQ(Default("AppEvents\\EventLabels\\Nobody"), "(no key)");
    // The label key is there because RegisterSound made it above, even under ".None".
    EXPECT_TRUE(TranslateSound("Message", "Ein Brief"));
    EXPECT_EQ(Default("AppEvents\\EventLabels\\Message"), "Ein Brief");
    client::SetSoundEventPlayer(previous);
}

// The lookups are kept between notices, and a change to the store, by this
// process or another, is played from the next notice on.
TEST(SoundEvents, LookupsAreKeptUntilTheStoreChanges)
{
    TempHome home;
    std::vector<std::string> played;
    const client::SoundEventPlayer previous =
        client::SetSoundEventPlayer([&](const std::string& file) { played.push_back(file); });
    SetDefault("AppEvents\\Schemes\\", ".Current");
    RegisterSound("Vantor", "FriendOnline", "A friend comes online", "C:\\S\\");
    PlaySoundEvent("FriendOnline", "Vantor");
    // Taken after the first notice, when the lookups have been made, so the second one is compared
    // against a settled store.
    const uint64_t stamp = registry::StoreStamp();
    PlaySoundEvent("FriendOnline", "Vantor");
    EXPECT_EQ(registry::StoreStamp(), stamp); // playing writes nothing
    // Only the folder letter differs, so a check by size alone would miss the change.
    SetDefault(kEvent + "\\.Current", "C:\\T\\FriendOnline.wav"); // the same length: the count tells
    EXPECT_NE(registry::StoreStamp(), stamp);
    PlaySoundEvent("FriendOnline", "Vantor");
    // The child has its own copy of the memory, so its change can reach this process only through
    // the store.
    const pid_t child = fork();
    if (child == 0) {
        SetDefault(kEvent + "\\.Current", "C:\\Other\\y.wav");
        // _exit skips the destructors and exit handlers the child inherited, which are the
        // parent's to run.
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // Waiting makes sure the child's write is done before the next notice looks the sound up.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    PlaySoundEvent("FriendOnline", "Vantor");
    SetDefault("AppEvents\\Schemes\\", ".None");
    PlaySoundEvent("FriendOnline", "Vantor");
    // Five notices leave four entries: the last one came under ".None".
    EXPECT_EQ(played, (std::vector<std::string>{"C:\\S\\FriendOnline.wav", "C:\\S\\FriendOnline.wav",
                                                "C:\\T\\FriendOnline.wav", "C:\\Other\\y.wav"}));
    client::SetSoundEventPlayer(previous);
}

TEST(SoundEvents, TheDefaultPlayerPlaysARegisteredEventsWaveFile)
{
    TempHome home;
    // The last argument 0 keeps a driver already chosen in the environment.
    setenv("ALSOFT_DRIVERS", "null", 0); // no sound card needed
    core::SetGameFolder(home.path);
    // One second of 16-bit mono silence at 11025 frames a second.
    core::ByteWriter wave;
    wave.Bytes("RIFF", 4);
    // The RIFF size counts what follows it: 4 for "WAVE", 24 for the format chunk with its header,
    // 8 for the data header and 22050 sample bytes, 22086 in all.
    wave.U32(4 + 24 + 8 + 22050);
    wave.Bytes("WAVEfmt ", 8);
    // The format chunk is 16 bytes: PCM, one channel, frames a second, bytes a second (11025 * 2),
    // bytes a frame and bits a sample.
    wave.U32(16);
    wave.U16(1);
    wave.U16(1);
    wave.U32(11025);
    wave.U32(22050);
    wave.U16(2);
    wave.U16(16);
    wave.Bytes("data", 4);
    wave.U32(22050);
    // The added bytes are zero, which is silence in 16-bit samples.
    wave.Data().resize(wave.Size() + 22050);
    std::filesystem::create_directories(home.path + "/Sounds");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything plays it.
    std::ofstream(home.path + "/Sounds/FriendOnline.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.Data().data()), std::streamsize(wave.Size()));

    SetDefault("AppEvents\\Schemes\\", ".Current");
    // The folder is written in lower case here but is "Sounds" on disk; the host path checked
    // below shows that it is found all the same.
    RegisterSound("Vantor", "FriendOnline", "A friend comes online", "C:\\sounds\\");
    // The count runs on for the whole process, so the test compares with its value before the
    // notice. No player is set here: the default one is in place because the other tests put it
    // back.
    const unsigned before = dsound::CurrentPlayerState().started;
    PlaySoundEvent("FriendOnline", "Vantor");
    EXPECT_EQ(dsound::LastPlayError(), "");
    // Started on the player's thread: wait for it (ten seconds at most).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop also ends at the deadline without a word; the check of started below then fails and
    // prints the player's error.
    while (dsound::CurrentPlayerState().started == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const dsound::PlayerState state = dsound::CurrentPlayerState();
    EXPECT_EQ(state.started, before + 1) << state.error;
    EXPECT_TRUE(state.playing);
    EXPECT_EQ(state.hostPath, home.path + "/Sounds/FriendOnline.wav");
    EXPECT_EQ(state.format.sampleRate, 11025u);
    // 22050 data bytes at two bytes a frame.
    EXPECT_EQ(state.frames, 11025u);
    // A null name stops the sound, which is done before the game folder is reset and the home goes
    // away.
    PlaySoundA(nullptr, nullptr, 0);
    core::SetGameFolder("");
}

// Global because a hook procedure is given no pointer of the caller's.
UINT g_relays = 0;
// Counts the relays that reach the tool-tip control (sent, so seen by a
// WH_CALLWNDPROC hook).
LRESULT SpyProc(int code, WPARAM wParam, LPARAM lParam)
{
    auto* cwp = reinterpret_cast<CWPSTRUCT*>(lParam);
    // A negative code must be passed on without looking at the message.
    if (code >= 0 && cwp && cwp->message == TTM_RELAYEVENT) ++g_relays;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Mouse messages are posted to a tool window and a second hook counts what reaches the tip
// control. The manager is shared by the whole process, so the test leaves it without a parent at
// the end.
TEST(ToolTipHookManager, RelaysMouseMessagesButNotDoubleClicksAndUnhooksWithTheLastParent)
{
    ui::RegisterControlClasses();
    HWND parentWindow = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                        nullptr, nullptr);
    HWND toolWindow = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, parentWindow, nullptr,
                                      nullptr, nullptr);
    ASSERT_TRUE(parentWindow && toolWindow);
    CWnd parent(parentWindow), tool(toolWindow);
    CToolTipHookManager* manager = GetToolTipHookManagerInstance();
    EXPECT_EQ(manager, GetToolTipHookManagerInstance());
    manager->InstallHook(&parent);
    EXPECT_TRUE(CToolTipHookManager::HookInstalled());
    manager->AddTool(&parent, &tool, "Online friends");
    // The relayed messages are counted by the control as the tool-tip's
    // own input: its TTM_RELAYEVENT arrives through SendMessage.
    g_relays = 0;
    // Limited to this thread; no module is needed for a procedure within the process.
    HHOOK spy = SetWindowsHookExA(WH_CALLWNDPROC, &SpyProc, nullptr, GetCurrentThreadId());
    ASSERT_NE(spy, nullptr);
    MSG m;
    for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, 0x0206u /* right double */}) {
        // Posted rather than sent, because a WH_GETMESSAGE hook sees a message only when it is
        // taken from the queue. The peek loop is therefore what sets off the relay.
        PostMessageA(toolWindow, message, 0, MAKELPARAM(5, 5));
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    PostMessageA(parentWindow, WM_MOUSEMOVE, 0, 0); // not a tool
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    UnhookWindowsHookEx(spy);
    // Of the six messages, the move, the press and the release on the tool count; the two double
    // clicks and the move over the parent do not.
    EXPECT_EQ(g_relays, 3u);
    manager->UninstallHook(&parent);
    // This was the only parent, so the thread's hook goes with it.
    EXPECT_FALSE(CToolTipHookManager::HookInstalled());
    manager->InstallHook(&parent);
    EXPECT_TRUE(CToolTipHookManager::HookInstalled()) << "installed again";
    manager->UninstallHook(&parent);
    // Destroying the parent also destroys its child, the tool window.
    DestroyWindow(parentWindow);
}

} // namespace
