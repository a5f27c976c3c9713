// The password dialog and the create-session dialog, worked as a person
// would: typed keys, clicked buttons, the boxes they raise read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "LobbyTestSupport.h"
#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Limner/Limner.h"
#include "Mirrendel/DialogCreateSession.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/DialogPrivate.h"
#include "Mirrendel/MirrendelModule.h"
#include "testsupport/WindowDriver.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"
#include "CorvaneBuildPaths.h"

namespace sessiondialogtest {

// Expected texts come from the module's own translator, so the tests follow a changed wording
// without being edited.
std::string Translated(const char* key)
{
    return static_cast<const char*>(GetTranslator(mirrendel::ResourceModule())->Lookup(key));
}

// Reads at most 255 characters. The buffer starts zeroed, so a window without text gives an empty
// string.
std::string TextOf(HWND window)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Moves both corners of the child from screen to dialog coordinates, so places can be compared
// between dialogs that stand at different spots on the screen.
RECT ClientRectOf(HWND dialog, HWND child)
{
    RECT r{};
    GetWindowRect(child, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(dialog, &a);
    ScreenToClient(dialog, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

// The outer height, frame included, which is what the dialog's own height methods are compared
// with.
int HeightOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r.bottom - r.top;
}

// DoModal blocks the test, so the work on an open dialog is done by script_, called from the
// driver's modal hook. A test sets script_ first, runs DoModal, then checks the dialog's values
// and boxes_. The script has to end the dialog itself, as nothing else here closes it.
class SessionDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(lobbytest::StartForUser("erin", &app_, &config_));
        // Boxes are read and closed; any other modal window is the dialog
        // under test, worked by the test's script.
        driver_.OnModal([this](HWND window) {
            // A message box is told from the dialog under test by its text control. It can be
            // raised by a click inside the script, in which case this hook runs again within that
            // click, and boxes_ already holds the text when the click returns.
            if (HWND text = driver_.Find(window, IDC_MESSAGE_TEXT)) {
                boxes_.push_back(TextOf(text));
                driver_.Click(driver_.Find(window, IDOK));
                return;
            }
            if (script_) script_(window);
        });
    }
    void TearDown() override
    {
        // The interfaces are released before COM is shut down. The null checks cover a SetUp that
        // stopped before both were filled.
        if (config_) config_->Release();
        if (app_) app_->Release();
        CoUninitialize();
    }
    // Types into a control after selecting all it holds.
    void TypeInto(HWND dialog, int id, const std::string& text)
    {
        HWND edit = driver_.Find(dialog, id);
        // Typed keys go to the window with the focus, so it must be set before the text is typed.
        SetFocus(edit);
        // With everything selected the new text replaces the old: a players field that starts at 8
        // becomes "2", not "82".
        SendMessageA(edit, EM_SETSEL, 0, -1);
        driver_.Type(text);
    }

    testsupport::WindowDriver driver_;
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    // Scripts capture locals of the test by reference, so they may run only while the test body is
    // still active.
    std::function<void(HWND)> script_;
    // Texts in the order the boxes appeared, kept for the whole test.
    std::vector<std::string> boxes_;
};

// --- The password ------------------------------------------------------------

struct PasswordCase {
    const char* typed;
    int button;
    INT_PTR result;
    // What Password() returns once the dialog has closed, which can differ from the typed text
    // through the length limit or Cancel.
    const char* password;
};

// Joins the dialog fixture with a table row, so each row runs with a fresh application and an
// empty box list.
class PasswordDialogTest : public SessionDialogsTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordDialogTest, KeepsWhatTheButtonSays)
{
    const PasswordCase& c = GetParam();
    CDialogPrivate dialog(nullptr);
    std::vector<std::string> texts;
    // The label texts are gathered here because the controls exist only while the dialog is open;
    // they are compared after DoModal has returned.
    script_ = [&](HWND window) {
        for (int id : {IDC_PRIVATE_PROMPT, IDC_PRIVATE_OK, IDC_PRIVATE_CANCEL, IDC_PRIVATE_HELP, IDC_PRIVATE_CLOSE})
            texts.push_back(TextOf(driver_.Find(window, id)));
        EXPECT_EQ(GetFocus(), driver_.Find(window, IDC_PRIVATE_PASSWORD)) << "the focus starts in the edit box";
        // Typed without choosing a control first, so the text arrives only if the edit box really
        // has the starting focus.
        driver_.Type(c.typed);
        driver_.Click(driver_.Find(window, c.button));
    };
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(dialog.Password(), c.password);
    // The last two entries are empty because the help and close buttons carry no text.
    EXPECT_EQ(texts, (std::vector<std::string>{Translated("DialogPrivate.EnterPassword"),
                                               Translated("DialogPrivate.ButtonOk"),
                                               Translated("DialogPrivate.ButtonCancel"), "", ""}));
    EXPECT_TRUE(boxes_.empty());
}

// Of the nineteen letters typed in the long row, a to s, the first fifteen stay, a to o. Cancel
// empties the password, while Close returns the same result and leaves it in place.
const PasswordCase kPasswords[] = {
    {"secret", IDC_PRIVATE_OK, IDOK, "secret"},
    // Fifteen characters fit, as many as a new session's password has; the
    // sixteenth cannot be typed.
    {"abcdefghijklmnopqrs", IDC_PRIVATE_OK, IDOK, "abcdefghijklmno"},
    // No filter here: what the creator could type, the joiner can.
    {"p w|x\\", IDC_PRIVATE_OK, IDOK, "p w|x\\"},
    {"secret", IDC_PRIVATE_CANCEL, IDCANCEL, ""},
    // Close keeps what was typed; the caller ignores it on IDCANCEL.
    {"secret", IDC_PRIVATE_CLOSE, IDCANCEL, "secret"},
};

INSTANTIATE_TEST_SUITE_P(Buttons, PasswordDialogTest, ::testing::ValuesIn(kPasswords));

TEST_F(SessionDialogsTest, ThePasswordsHelpReachesTheMainWindowWhenThereIsOne)
{
    // Static so that the window procedure's lambda, which captures nothing, can reach it. It is
    // cleared on entry because it keeps its content if the test is repeated in one process.
    static std::vector<std::string> pages;
    pages.clear();
    lobbytest::ClientWindowsProc() = [](HWND, UINT m, WPARAM w, LPARAM) {
        // The message carries a pointer to the page name in its WPARAM; the text is copied into
        // the list while the message is being handled.
        if (m == WM_APP_OPEN_HELP) pages.push_back(reinterpret_cast<const char*>(w));
    };
    CDialogPrivate first(nullptr);
    bool stayed = false;
    // One script serves both dialogs: it asks for help, notes whether the dialog is still there,
    // and then closes it with OK.
    script_ = [&](HWND window) {
        driver_.Click(driver_.Find(window, IDC_PRIVATE_HELP));
        stayed = IsWindow(window) && IsWindowVisible(window);
        driver_.Click(driver_.Find(window, IDC_PRIVATE_OK));
    };
    EXPECT_EQ(first.DoModal(), IDOK);
    EXPECT_TRUE(stayed) << "help never closes the dialog";
    EXPECT_TRUE(pages.empty()) << "without the client's main window nothing is sent";
    // Only now does a window of the main window's class exist. The first dialog ran without one,
    // so the single page found below comes from the second.
    HWND main = lobbytest::MakeClientWindow(kMainWindowClass);
    ASSERT_NE(main, nullptr);
    CDialogPrivate second(nullptr);
    EXPECT_EQ(second.DoModal(), IDOK);
    EXPECT_EQ(pages, (std::vector<std::string>{"lobby/private.html"}));
    EXPECT_EQ(second.TipFor(IDC_PRIVATE_PASSWORD), Translated("DialogPrivate.Tooltips.Password"));
    EXPECT_EQ(second.TipFor(IDC_PRIVATE_HELP), Translated("DialogPrivate.Tooltips.ButtonHelp"));
    // A control without a tip of its own answers with an empty string.
    EXPECT_EQ(second.TipFor(IDC_PRIVATE_OK), "");
    DestroyWindow(main);
    // The procedure lives in the shared test support and outlasts this test, so it is taken out
    // again, after the window that used it is gone.
    lobbytest::ClientWindowsProc() = nullptr;
}

// --- A new session -------------------------------------------------------------

GameInfo Game(const char* pretty, const char* key, LONG minPlayers, LONG maxPlayers)
{
    GameInfo g;
    g.prettyName = pretty;
    g.keyName = key;
    g.minPlayers = minPlayers;
    g.maxPlayers = maxPlayers;
    return g;
}

struct CreateCase {
    const char* name;
    const char* players; // nullptr: left as it starts (the maximum)
    int privacy;         // 0 never ticked, 1 ticked, 2 ticked, typed, cleared
    const char* password;
    const char* boxKey; // the refusal; nullptr: OK closes the dialog
    // The three expected outputs are compared only when OK closes the dialog. For a refused row
    // the test returns before reaching them, so their values there have no effect.
    std::string outName, outPassword;
    int outPlayers;
    // Characters the filter turned away in both text fields together. It is checked for each row,
    // and text beyond the length limit does not count.
    int refusals;
};

class CreateDialogTest : public SessionDialogsTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreateDialogTest, ChecksTheFieldsOnOk)
{
    const CreateCase& c = GetParam();
    const GameInfo kelvra = Game("Kelvra", "KELVRA", 2, 8);
    CDialogCreateSession dialog(nullptr);
    dialog.SetGameKey("KELVRA");
    // The list holds pointers, so the game is declared before the dialog and outlives it.
    dialog.SetGames({&kelvra});
    bool stayed = false;
    script_ = [&](HWND window) {
        TypeInto(window, IDC_CREATE_NAME, c.name);
        // A null entry leaves the field alone, which is how the rows show that it starts at the
        // maximum of 8.
        if (c.players) TypeInto(window, IDC_CREATE_PLAYERS, c.players);
        if (c.privacy != 0) {
            driver_.Click(driver_.Find(window, IDC_CREATE_PRIVATE));
            // Ticking the box moves the focus to the password field, and the next line types on
            // the strength of that.
            EXPECT_EQ(GetFocus(), driver_.Find(window, IDC_CREATE_PASSWORD));
            driver_.Type(c.password);
            // The second click clears the tick after a password was typed; the dialog must then
            // report no password.
            if (c.privacy == 2) driver_.Click(driver_.Find(window, IDC_CREATE_PRIVATE));
        }
        // A refusal shows its box and keeps the dialog: Cancel then ends it.
        const size_t before = boxes_.size();
        driver_.Click(driver_.Find(window, IDC_CREATE_OK));
        // The box was read and closed within the click on OK, so a longer list means a refusal and
        // an unchanged one means that OK was accepted.
        stayed = boxes_.size() > before;
        // Without this a refused dialog would stay open and DoModal would never return.
        if (stayed) driver_.Click(driver_.Find(window, IDC_CREATE_CANCEL));
    };
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(dialog.Refusals(), c.refusals);
    if (c.boxKey) {
        EXPECT_TRUE(stayed);
        EXPECT_EQ(result, IDCANCEL);
        // The players message has the limits filled in, so it is compared with finished text for 2
        // to 8. The other refusals show their translation as it stands.
        const std::string want = std::string(c.boxKey) == "DialogSession.CreateSession.NbPlayersIncorrect"
                                     ? "The number of players must be from 2 to 8."
                                     : Translated(c.boxKey);
        // Comparing the whole list also proves that one refusal raises a single box.
        EXPECT_EQ(boxes_, (std::vector<std::string>{want}));
        return;
    }
    EXPECT_FALSE(stayed);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(boxes_, std::vector<std::string>{});
    EXPECT_EQ(dialog.Name(), c.outName);
    EXPECT_EQ(dialog.Password(), c.outPassword);
    EXPECT_EQ(dialog.Players(), c.outPlayers);
    EXPECT_EQ(dialog.GameKey(), "KELVRA");
}

// In the row with five refusals the name loses four characters (backslash, bar, question mark and
// backquote) and the password loses its bar. The 36-character name is cut after 26 letters and
// 0123, with no refusal counted. The player limits are tried at 2, which passes, and just outside
// at 1 and 9. A space at either end makes a name or a password invalid, while one inside the name
// is accepted.
const CreateCase kCreates[] = {
    {"Night run", nullptr, 0, "", nullptr, "Night run", "", 8, 0},
    {"Night run", "2", 1, "secret", nullptr, "Night run", "secret", 2, 0},
    // Cleared after a password was typed: none is kept.
    {"Night run", "5", 2, "secret", nullptr, "Night run", "", 5, 0},
    // Thirty characters fit, the thirty-first cannot be typed; fifteen for the password.
    {"abcdefghijklmnopqrstuvwxyz0123456789", nullptr, 1, "ABCDEFGHIJKLMNOPQ", nullptr,
     "abcdefghijklmnopqrstuvwxyz0123", "ABCDEFGHIJKLMNO", 8, 0},
    // Refused characters are removed as they come, each one beeping.
    {"a\\b|c?d`e", nullptr, 1, "p|w", nullptr, "abcde", "pw", 8, 5},
    // Every allowed sign passes (the last one past the thirtieth place is cut).
    {"ok '\"@-_()[]{}=+<>#~*%$&!.,:;/^", nullptr, 0, "", nullptr, "ok '\"@-_()[]{}=+<>#~*%$&!.,:;/", "", 8, 0},
    {"", nullptr, 0, "", "DialogSession.CreateSession.NameBlank", "", "", 0, 0},
    {" lead", nullptr, 0, "", "DialogSession.CreateSession.NameInvalid", "", "", 0, 0},
    {"trail ", nullptr, 0, "", "DialogSession.CreateSession.NameInvalid", "", "", 0, 0},
    {"Night run", "1", 0, "", "DialogSession.CreateSession.NbPlayersIncorrect", "", "", 0, 0},
    {"Night run", "9", 0, "", "DialogSession.CreateSession.NbPlayersIncorrect", "", "", 0, 0},
    {"Night run", nullptr, 1, " pw", "DialogSession.CreateSession.PasswordInvalid", "", "", 0, 0},
    {"Night run", nullptr, 1, "pw ", "DialogSession.CreateSession.PasswordInvalid", "", "", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Fields, CreateDialogTest, ::testing::ValuesIn(kCreates));

TEST_F(SessionDialogsTest, TheGameModeRowShowsForTwoGamesAndTheHeightFollowsPrivacy)
{
    const GameInfo kelvra = Game("Kelvra", "KELVRA", 2, 8), capture = Game("Kelvra: Capture", "KELVRA_CTF", 4, 16);
    struct Seen {
        // Readings taken while a dialog is open, kept so that the two runs can be compared after
        // both have closed.
        bool modeShown = false, passwordShown = false, passwordShownTicked = false;
        int height = 0, heightTicked = 0, heightCleared = 0, passwordTop = 0;
        std::string labels, tip;
    };
    // The dialog is passed in by the caller so that it outlives the run and can still be asked for
    // its heights and results.
    auto run = [&](std::vector<const GameInfo*> games, Seen& seen, CDialogCreateSession& dialog) {
        dialog.SetGameKey("KELVRA");
        dialog.SetGames(std::move(games));
        script_ = [&](HWND w) {
            seen.modeShown = IsWindowVisible(driver_.Find(w, IDC_CREATE_MODE)) != FALSE;
            seen.passwordShown = IsWindowVisible(driver_.Find(w, IDC_CREATE_PASSWORD)) != FALSE;
            seen.height = HeightOf(w);
            // Measured while the row is still hidden: a hidden control keeps its place, so the
            // shift caused by the game mode row can be read without ticking the box.
            seen.passwordTop = ClientRectOf(w, driver_.Find(w, IDC_CREATE_PASSWORD)).top;
            for (int id : {IDC_CREATE_NAME_LABEL, IDC_CREATE_PLAYERS_LABEL, IDC_CREATE_PRIVATE_LABEL,
                           IDC_CREATE_PASSWORD_LABEL, IDC_CREATE_MODE_LABEL, IDC_CREATE_HELP, IDC_CREATE_CLOSE})
                seen.labels += TextOf(driver_.Find(w, id)) + "|";
            // Read before the game mode is changed, so it shows the first game's limits.
            seen.tip = dialog.TipFor(IDC_CREATE_PLAYERS);
            driver_.Click(driver_.Find(w, IDC_CREATE_PRIVATE));
            seen.heightTicked = HeightOf(w);
            seen.passwordShownTicked = IsWindowVisible(driver_.Find(w, IDC_CREATE_PASSWORD)) != FALSE;
            driver_.Click(driver_.Find(w, IDC_CREATE_PRIVATE));
            // The second click on the check box must bring the dialog back to its first height.
            seen.heightCleared = HeightOf(w);
            // A height above zero marks the dialog that has a game mode row, so the single-game
            // run skips this part.
            if (dialog.ModsHeight() > 0) {
                // The second game mode: its key and limits become the dialog's.
                HWND mode = driver_.Find(w, IDC_CREATE_MODE);
                SendMessageA(mode, CB_SETCURSEL, 1, 0);
                // CB_SETCURSEL does not notify the parent, so the change message a person's choice
                // would cause is sent by hand.
                SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDC_CREATE_MODE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(mode));
                // 16 lies outside the first mode's 2 to 8 and inside the second's 4 to 16. OK can
                // accept it only if the limits were exchanged along with the mode.
                TypeInto(w, IDC_CREATE_PLAYERS, "16");
            }
            TypeInto(w, IDC_CREATE_NAME, "Duel");
            driver_.Click(driver_.Find(w, IDC_CREATE_OK));
        };
        EXPECT_EQ(dialog.DoModal(), IDOK);
    };
    Seen one, two;
    CDialogCreateSession single(nullptr), both(nullptr);
    run({&kelvra}, one, single);
    run({&kelvra, &capture}, two, both);

    EXPECT_FALSE(one.modeShown);
    EXPECT_FALSE(one.passwordShown);
    EXPECT_EQ(single.ModsHeight(), 0);
    EXPECT_GT(single.HeightWithPassword(), single.HeightWithoutPassword());
    EXPECT_EQ(one.height, single.HeightWithoutPassword());
    EXPECT_EQ(one.heightTicked, single.HeightWithPassword());
    EXPECT_TRUE(one.passwordShownTicked);
    EXPECT_EQ(one.heightCleared, single.HeightWithoutPassword());
    EXPECT_EQ(single.Players(), 8);
    // Each text is followed by a bar, so the three at the end are the one after the game mode
    // label and those of the help and close buttons, whose texts are empty.
    EXPECT_EQ(one.labels, Translated("DialogCreateSession.SessionName") + "|" +
                              Translated("DialogCreateSession.NbPlayers") + "|" +
                              Translated("DialogCreateSession.Private") + "|" +
                              Translated("DialogCreateSession.Password") + "|" +
                              Translated("DialogCreateSession.GameMode") + "|||");
    EXPECT_EQ(one.tip, "From 2 to 8 players");

    EXPECT_TRUE(two.modeShown);
    EXPECT_GT(both.ModsHeight(), 0);
    // The expected heights are the single dialog's plus the row's, so the game mode row must add
    // the same amount with and without the password row.
    EXPECT_EQ(two.height, single.HeightWithoutPassword() + both.ModsHeight());
    EXPECT_EQ(two.heightTicked, single.HeightWithPassword() + both.ModsHeight());
    EXPECT_EQ(two.passwordTop, one.passwordTop + both.ModsHeight()) << "the password row moves below the game mode";
    // The key set beforehand was KELVRA; choosing the second mode replaced it.
    EXPECT_EQ(both.GameKey(), "KELVRA_CTF");
    EXPECT_EQ(both.MinPlayers(), 4);
    EXPECT_EQ(both.MaxPlayers(), 16);
    EXPECT_EQ(both.Players(), 16) << "allowed by the chosen mode, not by the first";
    EXPECT_TRUE(boxes_.empty());
}

// How the two dialogs look: the create dialog short, with its password row
// and with the game modes of two games; the password dialog with a typed
// password.
TEST_F(SessionDialogsTest, TheDialogsLookRight)
{
    const std::string golden = MIRRENDEL_GOLDEN_DIR;
    const GameInfo kelvra = Game("Kelvra", "KELVRA", 2, 8), capture = Game("Kelvra: Capture", "KELVRA_CTF", 4, 16);
    // The dialog's result is ignored, as only the picture taken inside the script matters. The
    // Close button ends the dialog without checking the fields.
    auto create = [&](std::vector<const GameInfo*> games, bool password, const char* file) {
        CDialogCreateSession dialog(nullptr);
        dialog.SetGameKey("KELVRA");
        dialog.SetGames(std::move(games));
        script_ = [&](HWND w) {
            TypeInto(w, IDC_CREATE_NAME, "Night Raid");
            if (password) {
                driver_.Click(driver_.Find(w, IDC_CREATE_PRIVATE));
                TypeInto(w, IDC_CREATE_PASSWORD, "s3cret");
            }
            // Typing the password leaves the focus in its field. Putting it back on the name gives
            // the pictures the same focused control.
            SetFocus(driver_.Find(w, IDC_CREATE_NAME));
            // Waiting messages, painting among them, are worked off before the snapshot is taken.
            driver_.Pump();
            EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(w), golden + "/" + file, 0)) << file;
            driver_.Click(driver_.Find(w, IDC_CREATE_CLOSE));
        };
        dialog.DoModal();
    };
    create({&kelvra}, false, "create_short.png");
    create({&kelvra}, true, "create_password.png");
    create({&kelvra, &capture}, false, "create_modes.png");
    CDialogPrivate dialog(nullptr);
    script_ = [&](HWND w) {
        // The dialog opens with the focus in its edit box, so the text needs no target.
        driver_.Type("s3cret");
        driver_.Pump();
        EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(w), golden + "/password_dialog.png", 0));
        driver_.Click(driver_.Find(w, IDC_PRIVATE_CANCEL));
    };
    dialog.DoModal();
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(SessionDialogsTest, TheCharacterFilterTable)
{
    // Letters and digits are sampled from both ends of their ranges, and the signs are listed one
    // by one.
    const std::string allowed = "ABCXYZabcxyz0189 '\"@-_()[]{}=+<>#~*%$&!.,:;/^";
    for (char ch : allowed) EXPECT_TRUE(mirrendel::AllowedInSessionText(ch)) << ch;
    // The last character is above 127 and so negative where char is signed; the filter must turn
    // it away in that form too. The failure message prints it as an unsigned number, 233.
    for (char ch : std::string("\\|?`\t\x7f\xe9"))
        EXPECT_FALSE(mirrendel::AllowedInSessionText(ch)) << static_cast<int>(static_cast<unsigned char>(ch));
    // Tested on its own because a string built from a literal ends at its first null character, so
    // the loop above could not contain one.
    EXPECT_FALSE(mirrendel::AllowedInSessionText('\0'));
}

} // namespace sessiondialogtest
