// Opening the friend menu, run by hand from the release build:
//   BM_FriendMenu100  the friend menu of a selection of 100 friends with 100
//                     open chats: loaded, adjusted, tracked and dismissed
//                     (goal: under 5 ms). It checks that the chat pop-up
//                     listed the 100 chats.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "FriendsPlugin/ChatSession.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/tests/ConfigReady.h"
#include "Limner/Limner.h"
#include "Ossary/Messages.h"
#include "com/Com.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"
#include "ui/Menu.h"
#include "CorvaneBuildPaths.h"

namespace friendsmenubench {

bool Ready()
{
    // The static initializer runs once per process, so the skin and string table are loaded a
    // single time and a failed configuration is remembered as false for later calls.
    static const bool ready = [] {
        if (!friendsharness::ConfigReady(CORDELINE_CENRICK, "friends-menu-bench", true)) return false;
        HINSTANCE self = cordeline::ResourceModule();
        LimnerInit(CORDELINE_SAMPLE_DIR "/FriendsList.xml", CORDELINE_SAMPLE_DIR "/images/", self);
        LimnerStringTableInit(CORDELINE_SAMPLE_DIR "/friends_english.xml", self);
        GetTranslator(self)->SetLanguage("English");
        return true;
    }();
    return ready;
}

// Builds the window, friends, selection and chats before the loop, so that only ShowTreeItemMenu
// is timed, together with the handler that runs inside it.
void BM_FriendMenu100(benchmark::State& state)
{
    if (!Ready()) return state.SkipWithError("no configuration component");
    testsupport::WindowDriver driver;
    auto w = std::make_unique<cordeline::CDialogFriends>();
    // With no network observed and the sender, sound player and lobby finder stubbed, the window
    // gets only the updates made below.
    w->SetObserveNetwork(false);
    w->SetSender([](const CMessage&) {});
    w->SetSoundPlayer([](const char*) {});
    w->SetLobbyFinder([] { return HWND(nullptr); });
    if (!w->Create(cordeline::IDD_FRIENDS)) return state.SkipWithError("no window");
    for (int i = 0; i < 100; ++i)
        w->OnObserverUpdate(36, new CMessageTqNetInUpdateFriend(("friend" + std::to_string(i)).c_str(), 1, "Team", 0, 3));
    HTREEITEM first = w->FindFriendItem("friend0");
    // This selects friend0 alone; the loop then adds friend1 to friend99, which makes the 100 that
    // the last check expects.
    w->Tree().SelectItem(first);
    for (int i = 1; i < 100; ++i) w->Tree().SetItemSelected(w->FindFriendItem(("friend" + std::to_string(i)).c_str()), true);
    int dummy = 0;
    std::vector<int> chats;
    // The address of dummy stands in for each chat, so no chat window is needed; the numbers
    // returned are kept for the release at the end.
    for (int i = 0; i < 100; ++i) chats.push_back(cordeline::ChatSessionTable::Get().Take(&dummy));
    int listed = 0;
    // The handler must be set before the loop, since it is what dismisses the menu: it asks the
    // menu window for its handle, counts the items of the pop-up at position 5, counted from 0,
    // and calls EndMenu. Without a pop-up there, listed becomes 0 and the check below fails.
    driver.OnModal([&](HWND menu) {
        HMENU top = reinterpret_cast<HMENU>(SendMessageA(menu, MN_GETHMENU, 0, 0));
        HMENU chat = GetSubMenu(top, 5);
        listed = chat ? GetMenuItemCount(chat) : 0;
        EndMenu();
    });
    for (auto _ : state) w->ShowTreeItemMenu(first, POINT{40, 40});
    driver.OnModal(nullptr);
    // New chat, the divider and one item a chat.
    if (listed != 102 || w->Tree().GetSelectedCount() != 100) state.SkipWithError("the menu did not list the chats");
    // The table is reached through Get and outlives this function, so its places are given back
    // here.
    for (int n : chats) cordeline::ChatSessionTable::Get().Release(n);
    w->DestroyWindow();
}
BENCHMARK(BM_FriendMenu100)->Unit(benchmark::kMicrosecond);

} // namespace friendsmenubench
