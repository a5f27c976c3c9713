// The history window (dialog 220): the recorded events of one or more
// friends as two-line entries (header: date, label, friend; body: the
// text) in an owner-drawn list that copies, reopens pages and deletes.
// Standalone it is a skinned window of its own with "X", "?" and "Close";
// docked it is a strip kept under a page window (its dock owner), which
// refills it for every page it shows.
//
// A fill runs one filler thread of the history store; a refill while a
// filler runs sets its stop event, waits for it, and only then starts the
// next, so two fillers never append to the collected lines at once. The
// lines are moved into the list when the filler's message comes and the
// filler is done. The deletions the Delete key queues are applied when the
// window object goes, after its filler has ended.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "FriendsPlugin/HistoryStore.h"
#include "Limner/VoDialog.h"
#include "Limner/VoListBox.h"
#include "Limner/VoMenu.h"
#include "ui/Controls.h"
#include "ui/ListBox.h"

constexpr UINT IDD_HISTORY = 220;
constexpr int IDC_HISTORY_LIST = 219;
constexpr int IDC_HISTORY_X = 272;
constexpr int IDC_HISTORY_HELP = 273;
constexpr int IDC_HISTORY_CLOSE = 274;
constexpr UINT IDR_EDIT_MENU = 3001;
constexpr UINT ID_EDIT_UNDO = 20024;
constexpr UINT ID_EDIT_CUT = 20025;
constexpr UINT ID_EDIT_COPY = 20026;
constexpr UINT ID_EDIT_PASTE = 20027;
constexpr UINT ID_EDIT_DELETE = 20028;
constexpr UINT ID_EDIT_SELECT_ALL = 20029;
// The client main window's help request: wParam the page's name.
constexpr UINT WM_APP_SHOW_HELP = 0x8000 + 15;
// Asks the client's main window ("DmMain v4") to show a help page.
void ShowHelpPage(const char* page);

class CDialogHistory;

// What a double click reopens: a received page (dialog 223) or a sent one
// (dialog 209), with the friend, the text and the rebuilt pager time stamp.
struct ReopenedPage {
    bool received = false;
    CString friendName, body, timeStamp;
};

class CHistoryListBox : public VoListBox {
public:
    // One entry's data, owned by the list (item data): the colour and what
    // the entry is about.
    struct Entry {
        COLORREF colour = 0;
        int32_t id = 0;
        CString friendName;
        bool noEvents = false;
    };
    explicit CHistoryListBox(HINSTANCE owner) : VoListBox(owner), m_menu(owner) {}
    ~CHistoryListBox() override;

    void AddEntry(const HistoryListItem& line, bool noEvents);
    void RemoveAll();
    const Entry* EntryAt(int index) const;

    void DrawItem(DRAWITEMSTRUCT* draw) override;
    void MeasureItem(MEASUREITEMSTRUCT* measure) override;

    // Stand-in for the page windows until they land.
    std::function<void(const ReopenedPage&)> onReopen;

    void Copy();
    void DeleteSelected();
    void ShowEditMenu(POINT client);
    void DoubleClick(POINT client);

    // The entry's height cap and the text past it.
    static constexpr int kMaxHeight = 255;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CDialogHistory* Owner() const;
    HFONT Font() const;

    VoMenu m_menu;
    std::mutex m_drawLock; // drawing against deletion
    std::vector<std::unique_ptr<Entry>> m_entries;
};

class CDialogHistory : public VoDialog {
public:
    CDialogHistory(CWnd* parent, bool standalone);
    ~CDialogHistory() override;

    void SetFriends(const std::vector<CString>& friends);
    void SetDockOwner(CWnd* owner) { m_dockOwner = owner; }
    void Fill();
    void QueueDeletion(int32_t id, const CString& friendName);
    void ShowHelp();

    bool IsStandalone() const { return m_standalone; }
    CHistoryListBox& List() { return m_list; }
    const std::vector<int32_t>& PendingIds() const { return m_pendingIds; }
    const std::vector<CString>& PendingFriends() const { return m_pendingFriends; }
    const CString& NoEventsText() const { return m_noEvents; }
    HANDLE DoneEvent() const { return m_done; }
    // The store the window reads (the process's one by default).
    void SetStore(CHistoryStore* store) { m_store = store; }

protected:
    int OnCreate(CREATESTRUCTA* create) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnPaint() override;
    // The shape: the painted sheet without its magenta pixels.
    void SetBkgndRgn(int width, int height, HDC dc = nullptr) override;
    LRESULT OnNcHitTest(POINT screenPoint) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL VoInit() override;
    void OnOK() override {}
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}

private:
    void FillDone(WPARAM wParam, LPARAM lParam);
    int TileHeight(POINT tile) const;
    // The sheet's tiles top to bottom over a canvas of the window's size.
    void PaintSheet(Canvas& canvas, int height);
    void StopFiller();

    bool m_standalone;
    VoButton m_close, m_x, m_help;
    CHistoryListBox m_list;
    std::vector<CString> m_friends;
    std::vector<int32_t> m_pendingIds;
    std::vector<CString> m_pendingFriends;
    HistoryLines m_collected;
    HANDLE m_stop = nullptr;
    HANDLE m_done = nullptr;
    CWnd* m_dockOwner = nullptr;
    HWND m_mainWindow = nullptr;
    CString m_profileFolder, m_noEvents;
    CHistoryStore* m_store = nullptr;
    DWORD m_tileSheet = 0xFFFFFFFFu;
    POINT m_optionTop{-1, -1}, m_pageBottom{-1, -1}, m_top{-1, -1}, m_middle{-1, -1}, m_bottom{-1, -1};
    CSize m_tileSize;
};

// The parts of an entry's text: "<id> <header>\n<body>"; the friend is the
// header's last word, the date its first 10 characters and the time the 8
// from position 11.
struct HistoryEntryParts {
    CString header, body, friendName, date, time;
};
HistoryEntryParts SplitHistoryEntry(const CString& text);
// The local date and time of an entry's header ("2002/03/27 19:30:05") as
// the pager time stamp.
CString PagerStampOfEntry(const CString& date, const CString& time);
