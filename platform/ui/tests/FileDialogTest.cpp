// The open and save file boxes, answered through the window driver: the
// listing and its filter, folders entered by name, a missing file asked
// again, the default extension, the overwrite question, Cancel and a buffer
// too small.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <filesystem>

#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/ListBox.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"

namespace filedialogtest {

// The rows and results of the boxes are compared in this form: "/tmp/x" becomes "C:\tmp\x". The
// host path has to be absolute, or nothing separates the drive from the first folder.
std::string Windows(const std::string& host)
{
    std::string out = "C:" + host;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

// Reads the rows from top to bottom, so comparing the result also checks their order. LB_GETTEXT
// is given no buffer size: a row and its terminator must fit in the 260 bytes.
std::vector<std::string> Listing(HWND box)
{
    HWND list = GetDlgItem(box, IDC_FILE_LIST);
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[260] = "";
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        out.emplace_back(text);
    }
    return out;
}

// Each test gets its own folder and driver. Within one test, `questions_` keeps growing over
// several Run calls and `start_` stays set, so a test that counts questions for a later run clears
// them first.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::RegisterControlClasses();
        std::filesystem::create_directories(temp_.path + "/sub");
        // The folder is made first because ofstream creates none. "B.TXT" checks that the filter
        // ignores case, "c.bin" that it leaves something out.
        for (const char* name : {"a.txt", "B.TXT", "c.bin", "sub/d.txt"}) std::ofstream(temp_.path + "/" + name) << "x";
        folder_ = Windows(temp_.path);
    }
    // Runs the box; `steps` answer the file box (in order, one each time a
    // file box's loop starts), message boxes are answered by `answers` (IDs).
    BOOL Run(bool save, std::function<void(HWND)> step, DWORD flags = 0, DWORD size = 260)
    {
        buffer_.assign(size, '\0');
        std::snprintf(buffer_.data(), buffer_.size(), "%s", start_.c_str());
        OPENFILENAMEA ofn;
        // Pairs of label and pattern, each ended by a NUL, with an empty string closing the list.
        ofn.lpstrFilter = "Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0\0";
        ofn.lpstrFile = buffer_.data();
        ofn.nMaxFile = size;
        ofn.lpstrInitialDir = folder_.c_str();
        ofn.lpstrDefExt = "txt";
        ofn.Flags = flags;
        // Serves both kinds of box: class "#32770" is a message box and takes the next answer, any
        // other window goes to `step`.
        driver_.OnModal([&](HWND window) {
            char cls[64] = "";
            GetClassNameA(window, cls, sizeof cls);
            if (std::string(cls) == "#32770") {
                char text[512] = "";
                GetWindowTextA(GetDlgItem(window, IDC_MESSAGE_TEXT), text, sizeof text);
                questions_.emplace_back(text);
                // With no answers left the box gets OK, which suits a plain notice; tests that
                // expect Yes or No queue them.
                const int answer = answers_.empty() ? IDOK : answers_.front();
                if (!answers_.empty()) answers_.erase(answers_.begin());
                SendMessageA(window, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
                return;
            }
            step(window);
        });
        const BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
        // The handler refers to this call's `step`, so it must not outlive the call.
        driver_.OnModal(nullptr);
        return ok;
    }
    static void Name(HWND box, const char* name) { SetWindowTextA(GetDlgItem(box, IDC_FILE_NAME), name); }
    // Sent, not posted: when this returns, the box has handled the button, including a message box
    // raised and answered on the way. A step can therefore check the box on its next line.
    static void Press(HWND box, int id) { SendMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    testsupport::TempFolder temp_{"corvane-filebox"};
    testsupport::WindowDriver driver_;
    std::string folder_, start_;
    std::vector<char> buffer_;
    std::vector<int> answers_;
    std::vector<std::string> questions_;
};

TEST_F(FileDialogTest, OpenListsTheFilterAsksAgainForAMissingFileAndGivesThePath)
{
    std::vector<std::string> seen;
    const BOOL ok = Run(false, [&](HWND box) {
        seen = Listing(box);
        Name(box, "missing.txt");
        Press(box, IDOK); // told, the box stays
        EXPECT_TRUE(IsWindow(box));
        Name(box, "sub");
        Press(box, IDOK); // into the folder
        EXPECT_EQ(Listing(box), (std::vector<std::string>{"..\\", "d.txt"}));
        Name(box, "..");
        Press(box, IDOK);
        // A click on a file puts its name in the edit; OK takes it.
        HWND list = GetDlgItem(box, IDC_FILE_LIST);
        // Row 2 is "a.txt", after "..\" and "sub\", provided that ".." has led back to the first
        // folder.
        SendMessageA(list, LB_SETCURSEL, 2, 0);
        // LB_SETCURSEL doesn't notify the parent, so the notice a real click would cause is sent
        // by hand.
        SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDC_FILE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        Press(box, IDOK);
    }, OFN_FILEMUSTEXIST);
    EXPECT_TRUE(ok);
    EXPECT_EQ(seen, (std::vector<std::string>{"..\\", "sub\\", "a.txt", "B.TXT"})) << "c.bin is filtered out";
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_NE(questions_[0].find("missing.txt"), std::string::npos);
    EXPECT_EQ(std::string(buffer_.data()), folder_ + "\\a.txt");
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogTest, SaveAddsTheExtensionAndAsksBeforeReplacing)
{
    // Used in order, one for each press of OK below.
    answers_ = {IDNO, IDYES};
    start_ = folder_ + "\\DadudEdav.txt";
    std::string firstName;
    BOOL ok = Run(true, [&](HWND box) {
        char text[64] = "";
        GetWindowTextA(GetDlgItem(box, IDC_FILE_NAME), text, sizeof text);
        firstName = text;
        // With the default extension "a" becomes "a.txt", which SetUp made, hence the question.
        Name(box, "a");
        Press(box, IDOK); // a.txt exists: No keeps the box
        EXPECT_TRUE(IsWindow(box));
        Press(box, IDOK); // Yes
    }, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
    EXPECT_TRUE(ok);
    // The box was started with a full path, but its edit shows only the name.
    EXPECT_EQ(firstName, "DadudEdav.txt");
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_EQ(std::string(buffer_.data()), folder_ + "\\a.txt");

    questions_.clear();
    ok = Run(true, [&](HWND box) {
        Name(box, "log");
        Press(box, IDOK);
    }, OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(questions_.empty()) << "a new file needs no question";
    EXPECT_EQ(std::string(buffer_.data()), folder_ + "\\log.txt");
}

TEST_F(FileDialogTest, CancelAFolderThatIsNotThereAndAShortBufferGiveNothing)
{
    EXPECT_FALSE(Run(false, [&](HWND box) { Press(box, IDCANCEL); }));
    // Zero tells a cancelled box from one that failed; both return FALSE.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_FALSE(Run(true, [&](HWND box) {
        Name(box, "nowhere\\x.txt");
        Press(box, IDOK); // told: no such folder
        Press(box, IDCANCEL);
    }));
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(temp_.path + "/nowhere"));
    // The path needs the folder's length plus 6 for "\a.txt" and 1 for the terminator. For a
    // folder of 20 characters that is 27 bytes, and the buffer has 23.
    const DWORD shortSize = static_cast<DWORD>(folder_.size() + 3);
    EXPECT_FALSE(Run(false, [&](HWND box) {
        Name(box, "a.txt");
        Press(box, IDOK);
    }, 0, shortSize));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

} // namespace filedialogtest
