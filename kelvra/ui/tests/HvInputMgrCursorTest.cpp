// The pointer warp: the cursor lives in the back buffer's pixels and the
// pointer in the window's, so a 640 x 480 back buffer in a 1024 x 768 window
// puts the centred cursor at the window's centre, and a pointer read back
// lands in the back buffer's pixels.
#include <gtest/gtest.h>

#include "display/HvDisplayMgr.h"
#include "framework/HvInputImpl.h"
#include "ui/HvInputMgr.h"
#include "win/Win.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

namespace inputcursortest {

constexpr const char* kCursorWindowClass = "CursorTestWindow";

LRESULT CursorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Records where the pointer is sent instead of moving it; the pointer reads
// back where it was sent, or where the test moves it as a person would.
class RecordingInput : public HvInputImpl {
public:
    void SetCursorPos(int32_t x, int32_t y) override
    {
        setX = pointerX = x;
        setY = pointerY = y;
        ++sets;
    }
    void GetCursorPos(int32_t& x, int32_t& y) override
    {
        x = pointerX;
        y = pointerY;
    }
    int32_t setX = -1, setY = -1, sets = 0;
    int32_t pointerX = 0, pointerY = 0;
};

class CursorInputMgr : public HvInputMgr {
public:
    uint16_t GetTypeId() const override { return 0; }
};

// A display whose back buffer is 640 x 480 in the window given.
class SmallBufferDisplay : public HvDisplayMgr {
public:
    explicit SmallBufferDisplay(HWND w) : window(w) {}
    HWND GetWindow() const override { return window; }
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
    HWND window;
};

TEST(HvInputMgrCursor, TheCentreIsTheWindowsCentreInALargerWindow)
{
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = CursorWindowProc;
    wc.lpszClassName = kCursorWindowClass;
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND window = CreateWindowExA(0, kCursorWindowClass, "cursor", 0, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    {
        SmallBufferDisplay display(window);
        HvDisplayMgr* before = HvDisplayMgr::GetInstance();
        HvDisplayMgr::Publish(&display);
        RecordingInput device;
        CursorInputMgr input;
        input.SetDevice(&device);
        input.CentreCursor();
        EXPECT_EQ(input.GetCursorX(), 320);
        EXPECT_EQ(input.GetCursorY(), 240);
        input.SyncCursor();
        EXPECT_EQ(device.sets, 1);
        EXPECT_EQ(device.setX, 512);
        EXPECT_EQ(device.setY, 384);
        input.SetDevice(nullptr);
        HvDisplayMgr::Publish(before);
    }
    DestroyWindow(window);
    UnregisterClassA(kCursorWindowClass, nullptr);
}

// The pointer moved by the person leads: the cursor takes its place in the
// back buffer's pixels and the pointer is left where it is (warping it back
// made the warp count as motion); a cursor the game moves puts the pointer
// in the middle of that cursor pixel, which reads back as the same cursor.
TEST(HvInputMgrCursor, TheCursorFollowsThePointerAndIsNotWarpedBack)
{
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = CursorWindowProc;
    wc.lpszClassName = kCursorWindowClass;
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND window = CreateWindowExA(0, kCursorWindowClass, "cursor", 0, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    {
        SmallBufferDisplay display(window);
        HvDisplayMgr* before = HvDisplayMgr::GetInstance();
        HvDisplayMgr::Publish(&display);
        RecordingInput device;
        CursorInputMgr input;
        input.SetDevice(&device);
        input.CentreCursor();
        input.SyncCursor();
        ASSERT_EQ(device.sets, 1);
        struct Row {
            int32_t px, py, cx, cy;
        };
        // Each pointer place in the 1024 x 768 window and its cursor in 640 x 480.
        for (const Row& r : {Row{100, 200, 62, 125}, Row{1023, 767, 639, 479}, Row{0, 0, 0, 0}, Row{513, 385, 320, 240}}) {
            device.pointerX = r.px;
            device.pointerY = r.py;
            input.SyncCursor();
            EXPECT_EQ(input.GetCursorX(), r.cx) << r.px;
            EXPECT_EQ(input.GetCursorY(), r.cy) << r.py;
            input.SyncCursor();
            EXPECT_EQ(device.sets, 1) << "the pointer was warped at " << r.px << "," << r.py;
        }
        input.SetCursor(10, 20);
        input.SyncCursor();
        EXPECT_EQ(device.sets, 2);
        EXPECT_EQ(device.setX, 16);
        EXPECT_EQ(device.setY, 32);
        input.SyncCursor();
        EXPECT_EQ(input.GetCursorX(), 10);
        EXPECT_EQ(input.GetCursorY(), 20);
        EXPECT_EQ(device.sets, 2);
        input.SetDevice(nullptr);
        HvDisplayMgr::Publish(before);
    }
    DestroyWindow(window);
    UnregisterClassA(kCursorWindowClass, nullptr);
}

} // namespace inputcursortest
