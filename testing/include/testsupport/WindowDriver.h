// The test driver of the window layer: drives windows the way a person would,
// through the same input path as the display's events, on the calling thread.
//
// Made, it puts the window tree on a manual clock (at 0) and records every
// message the thread takes from its queue and every message sent to its
// windows; destroyed, it gives back the system clock, the hooks and the modal
// observer. Each action pumps the thread's queue until it is empty (paints
// included), so a test sees the effects at once. Modal loops started while
// it runs (dialogs, message boxes) go to the answer callback, which works the
// dialog with the same driver and ends it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "win/Win.h"

namespace testsupport {

class WindowDriver {
public:
    WindowDriver();
    ~WindowDriver();
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    // The first window with the id among the descendants of `root`, depth first.
    HWND Find(HWND root, int id) const;
    // Presses and releases the left button at the middle of the window (or
    // at (x, y) of its client area).
    void Click(HWND window);
    void ClickAt(HWND window, int x, int y);
    // Moves the mouse to (x, y) of the window's client area.
    void MoveTo(HWND window, int x, int y);
    // A tracked popup menu runs a modal loop: answer it in OnModal, which is
    // given the menu's window. Clicks the item with the command, moving onto
    // the sub-menus on its way (which opens them); false when no level holds
    // the command.
    bool PickMenuCommand(HWND menuWindow, UINT command);
    // WM_CHAR for each byte, to the focus window.
    void Type(const std::string& text);
    // Key down and up, to the focus window.
    void Key(UINT virtualKey);
    // Moves the clock and serves what became due.
    void Advance(DWORD milliseconds);
    // Serves the queue until it is empty; WM_QUIT is kept aside (QuitSeen).
    void Pump();
    bool QuitSeen() const { return quit_; }
    int QuitCode() const { return quitCode_; }

    // Called with the window of each modal loop that starts; null answers by
    // pressing nothing (the test then must end the loop another way).
    void OnModal(std::function<void(HWND window)> answer);
    // The modal windows seen so far, in order, with their texts.
    const std::vector<std::string>& ModalTitles() const { return modalTitles_; }

    struct Record {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool sent;
    };
    const std::vector<Record>& Messages() const { return records_; }
    std::vector<UINT> MessagesTo(HWND window) const;
    void ClearMessages() { records_.clear(); }

    // The window's pixels as drawn (its part of its top-level surface), after
    // pumping; compare with MatchesGolden at tolerance 0.
    Image Snapshot(HWND window);

private:
    static void Observer(HWND window, void* self);
    std::function<void(HWND)> answer_;
    std::vector<std::string> modalTitles_;
    std::vector<Record> records_;
    void* getHook_ = nullptr;
    void* sendHook_ = nullptr;
    bool quit_ = false;
    int quitCode_ = 0;
};

} // namespace testsupport
