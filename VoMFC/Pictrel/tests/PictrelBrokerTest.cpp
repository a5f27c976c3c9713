#include "Pictrel/PictrelBroker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "BmpFixture.h"
#include "core/DebugOutput.h"
#include "testsupport/TempFolder.h"

namespace {

// The broker with its clock in the test's hand and its protected views open.
class TestBroker : public PictrelBroker {
public:
    explicit TestBroker(DWORD* now) : PictrelBroker([now] { return *now; }, false) {}
    using PictrelBroker::IsImageCached;
    using PictrelBroker::MakeImageFilename;
    using PictrelBroker::ReferenceCount;
    using PictrelBroker::TimeoutOf;
};

class PictrelBrokerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(first_);
        std::filesystem::create_directories(second_);
        // A 4 x 2 sheet of 2 x 2 tiles: the left tile red with a magenta corner, the right one blue.
        Write(first_ + "/sheet.bmp", testfixture::Bmp24(4, 2, [](int x, int y) {
                  if (x == 0 && y == 0) return 0xFF00FFu;
                  return x < 2 ? 0xFF0000u : 0x0000FFu;
              }));
        Write(second_ + "/only.bmp", testfixture::Bmp24(1, 1, [](int, int) { return 0x123456u; }));
        Write(second_ + "/sheet.bmp", testfixture::Bmp24(1, 1, [](int, int) { return 0x00FF00u; }));
        broker_.AddImagePath(first_.c_str());
        broker_.AddImagePath(second_.c_str());
    }
    static void Write(const std::string& path, const testfixture::Bmp& b)
    {
        std::ofstream(path, std::ios::binary) << b.Bytes();
    }
    testsupport::TempFolder temp_{"corvane-broker"};
    std::string first_ = temp_.path + "/one", second_ = temp_.path + "/two";
    DWORD now_ = 1000;
    TestBroker broker_{&now_};
};

TEST_F(PictrelBrokerTest, FoldersAndNames)
{
    EXPECT_EQ(broker_.AddImagePath(first_.c_str()), -1);
    EXPECT_EQ(broker_.AddImagePath(""), -1);
    EXPECT_EQ(broker_.AddImagePath(nullptr), -1);
    EXPECT_EQ(broker_.AddImagePath("x"), 3);
    EXPECT_EQ(broker_.RemoveImagePath("x"), 2);
    EXPECT_EQ(broker_.RemoveImagePath("x"), -1);
    EXPECT_EQ(broker_.RemoveImagePath(nullptr), -1);
    EXPECT_EQ(TestBroker::MakeImageFilename("a.bmp", "skins"), "skins\\a.bmp");
    EXPECT_EQ(TestBroker::MakeImageFilename("a.bmp", "skins\\"), "skins\\a.bmp");
    EXPECT_EQ(TestBroker::MakeImageFilename("a.bmp", ""), "a.bmp");
    EXPECT_EQ(TestBroker::MakeImageFilename("http://host/a.bmp", "skins"), "http://host/a.bmp");
    EXPECT_EQ(TestBroker::MakeImageFilename("Ftp://host/a.bmp", "skins"), "Ftp://host/a.bmp");
}

TEST_F(PictrelBrokerTest, SharedPictureCountsAndTimeOut)
{
    Pictrel* a = broker_.GetImage("sheet.bmp");
    Pictrel* b = broker_.GetImage("sheet.bmp");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetPixel(0, 1), 0xFFFF0000u); // the first folder wins
    EXPECT_EQ(a->GetPixel(0, 0), 0x00FF00FFu); // magenta made transparent
    DWORD id = broker_.IsImageCached("sheet.bmp");
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(broker_.ReferenceCount(id), 2);
    broker_.ReleaseImage(a);
    EXPECT_EQ(a, nullptr);
    broker_.ReleaseImage(b);
    EXPECT_EQ(broker_.ReferenceCount(id), 0);
    now_ += 10000; // exactly the time-out: stays
    broker_.CollectGarbage();
    EXPECT_EQ(broker_.IsImageCached("sheet.bmp"), id);
    now_ += 1;
    broker_.CollectGarbage();
    EXPECT_EQ(broker_.IsImageCached("sheet.bmp"), 0u);
    EXPECT_EQ(broker_.ReferenceCount(id), -1);
    // Loaded again under a new id.
    Pictrel* c = broker_.GetImage("sheet.bmp");
    EXPECT_EQ(broker_.IsImageCached("sheet.bmp"), 2u);
    broker_.ReleaseImage(c);
}

TEST_F(PictrelBrokerTest, TimeOutsGrowAndSurviveTheClockWrap)
{
    Pictrel* p = broker_.GetImage("only.bmp", 10000);
    DWORD id = broker_.IsImageCached("only.bmp");
    Pictrel* q = broker_.GetImage("only.bmp", 60000);
    EXPECT_EQ(broker_.TimeoutOf(id), 60000u);
    Pictrel* r = broker_.GetImage("only.bmp", PictrelBroker::kDefaultTimeout);
    EXPECT_EQ(broker_.TimeoutOf(id), 60000u);
    broker_.ReleaseImage(p);
    broker_.ReleaseImage(q);
    // Taken again before collection: stays, whatever the time.
    now_ = 0xFFFFF000u; // released just before the counter wraps
    broker_.ReleaseImage(r);
    now_ = 0x00001000u; // 8 s later, past the wrap
    broker_.CollectGarbage();
    EXPECT_EQ(broker_.IsImageCached("only.bmp"), id);
    now_ += 60000;
    broker_.CollectGarbage();
    EXPECT_EQ(broker_.IsImageCached("only.bmp"), 0u);

    // A picture still held is never collected.
    Pictrel* held = broker_.GetImage("only.bmp", 0);
    now_ += 1000000;
    broker_.CollectGarbage();
    EXPECT_NE(broker_.IsImageCached("only.bmp"), 0u);
    broker_.ReleaseImage(held);
    // Default time-out changes apply to later entries.
    broker_.SetCacheTimeout(5);
    EXPECT_EQ(broker_.GetCacheTimeout(), 5u);
}

TEST_F(PictrelBrokerTest, NamesThatDoNotLoad)
{
    EXPECT_EQ(broker_.GetImage("missing.bmp"), nullptr);
    EXPECT_EQ(broker_.GetImage(""), nullptr);
    Pictrel* p = broker_.GetImage("only.bmp");
    EXPECT_EQ(broker_.IsImageCached("only.bmp"), 3u); // two ids used up by the failures
    // A picture the broker did not hand out is left alone.
    Pictrel own;
    Pictrel* mine = &own;
    broker_.ReleaseImage(mine);
    EXPECT_EQ(mine, &own);
    broker_.ReleaseTileImage(99); // unknown id: nothing
    broker_.ReleaseImage(p);
    broker_.ReleaseTileImage(broker_.IsImageCached("only.bmp")); // already 0: stays 0
    EXPECT_EQ(broker_.ReferenceCount(3), 0);
}

// A line per image handed out or collected is a verbose trace, written only
// when the traces are on; an image that loads from no folder is an error,
// written always.
TEST_F(PictrelBrokerTest, PerImageLinesAreTracesAndAnImageThatDoesNotLoadIsAnError)
{
    std::string written;
    const core::DebugOutputSink previous = core::SetDebugOutputSink(
        [](const char* text, void* to) { *static_cast<std::string*>(to) += text; }, &written);
    const bool wasOn = core::DebugTraceOn();
    core::SetDebugTrace(false);
    Pictrel* a = broker_.GetImage("sheet.bmp");
    Pictrel* b = broker_.GetImage("sheet.bmp");
    broker_.ReleaseImage(a);
    broker_.ReleaseImage(b);
    now_ += 20000;
    broker_.CollectGarbage();
    EXPECT_EQ(broker_.IsImageCached("sheet.bmp"), 0u);
    EXPECT_EQ(broker_.GetImage("missing.bmp"), nullptr);
    const std::string quiet = written;

    written.clear();
    core::SetDebugTrace(true);
    a = broker_.GetImage("sheet.bmp");
    b = broker_.GetImage("sheet.bmp");
    const DWORD id = broker_.IsImageCached("sheet.bmp");
    broker_.ReleaseImage(a);
    broker_.ReleaseImage(b);
    now_ += 20000;
    broker_.CollectGarbage();
    const std::string traced = written;
    core::SetDebugTrace(wasOn);
    core::SetDebugOutputSink(previous, nullptr);

    EXPECT_EQ(quiet, "Image missing.bmp not loaded\n");
    const std::string counter = "PictrelBroker::GetImage> Counter of the tile " + std::to_string(id) + " is ";
    const std::string removed = "CThreadGC::ThreadFunction will remove the sheet.bmp tile (ID = " + std::to_string(id);
    EXPECT_EQ(traced, counter + "1\n" + counter + "2\n" + removed + "). \n");
}

TEST_F(PictrelBrokerTest, FreeImagesAreCopies)
{
    Pictrel* free1 = broker_.GetFreeImage("only.bmp"); // not cached: loaded, cache unchanged
    ASSERT_NE(free1, nullptr);
    EXPECT_EQ(broker_.IsImageCached("only.bmp"), 0u);
    Pictrel* cached = broker_.GetImage("sheet.bmp");
    Pictrel* free2 = broker_.GetFreeImage("sheet.bmp");
    ASSERT_NE(free2, nullptr);
    EXPECT_NE(free2, cached);
    EXPECT_EQ(free2->GetPixel(0, 0), cached->GetPixel(0, 0));
    EXPECT_EQ(broker_.GetFreeImage("missing.bmp"), nullptr);
    broker_.ReleaseTileImage(free1); // deletes
    broker_.ReleaseTileImage(free2);
    broker_.ReleaseImage(cached);
}

TEST_F(PictrelBrokerTest, TileSheets)
{
    EXPECT_EQ(broker_.SetTileImage("", CSize(2, 2)), PictrelBroker::kNoId);
    EXPECT_EQ(broker_.SetTileImage("missing.bmp", CSize(2, 2)), PictrelBroker::kNoId);
    DWORD id = broker_.SetTileImage("sheet.bmp", CSize(2, 2));
    ASSERT_NE(id, PictrelBroker::kNoId);
    EXPECT_EQ(broker_.SetTileImage("sheet.bmp", CSize(9, 9)), id); // one more reference, size kept
    EXPECT_EQ(broker_.ReferenceCount(id), 2);
    CSize size;
    ASSERT_EQ(broker_.GetTileSize(id, size), 1);
    EXPECT_EQ(size, CSize(2, 2));
    EXPECT_EQ(broker_.GetTileSize(id + 1, size), 0);
    EXPECT_EQ(broker_.GetTileImage(id), broker_.GetTileImage(id)); // the cached sheet itself
    CRect rect(1, 1, 1, 1);
    EXPECT_EQ(broker_.GetTileRect(id, 0, 0, rect), 0);
    EXPECT_TRUE(rect == CRect(0, 0, 0, 0));
    EXPECT_EQ(broker_.SetTileRect(id + 1, 0, 0, CRect(0, 0, 1, 1)), 0);

    // Tile 1 of row 0 is the blue one.
    MemoryCanvas c(4, 4, 0x00777777);
    broker_.DisplayTile(id, c, 1, 1, 1, 0);
    EXPECT_EQ(c.At(1, 1), 0xFF0000FFu);
    EXPECT_EQ(c.At(2, 2), 0xFF0000FFu);
    EXPECT_EQ(c.At(3, 3), 0x00777777u);
    c.Fill(0x00777777);
    broker_.DisplayTile(id, c, 0, 0, 0, -1); // a negative row: nothing
    broker_.DisplayTile(id + 1, c, 0, 0, 0, 0);
    EXPECT_EQ(c.At(0, 0), 0x00777777u);
    // The transparent form shows the canvas through the magenta corner.
    broker_.DisplayTileTransparent(id, c, 0, 0, 0, 0, 99, 99);
    EXPECT_EQ(c.At(0, 0), 0x00777777u);
    EXPECT_EQ(c.At(1, 0), 0xFFFF0000u);
    EXPECT_EQ(c.At(1, 1), 0xFFFF0000u);
    EXPECT_EQ(c.At(2, 0), 0x00777777u); // the tile's own size, not 99

    // Tiles as pictures of their own, and their regions.
    Pictrel* tile = broker_.GetTileImage(id, 0, 0);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetWidth(), 2);
    EXPECT_EQ(tile->GetPixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(tile->GetPixel(0, 0), 0x00FF00FFu);
    broker_.ReleaseTileImage(tile);
    auto region = broker_.GetTileRegion(id, 0, 0);
    ASSERT_EQ(region.size(), 2u);
    EXPECT_EQ(region[0].left, 0);
    EXPECT_EQ(region[0].top, 1);
    EXPECT_EQ(region[0].right, 2);
    EXPECT_EQ(region[1].left, 1);
    EXPECT_EQ(region[1].top, 0);
    EXPECT_TRUE(broker_.GetTileRegion(id + 1, 0, 0).empty());
    EXPECT_EQ(broker_.GetTileImage(id + 1, 0, 0), nullptr);

    // A rectangle of its own: the right column of the sheet, 1 x 2.
    ASSERT_EQ(broker_.SetTileRect(id, 5, 5, CRect(3, 0, 4, 2)), 1);
    ASSERT_EQ(broker_.GetTileRect(id, 5, 5, rect), 1);
    EXPECT_TRUE(rect == CRect(3, 0, 4, 2));
    c.Fill(0);
    broker_.DisplayTile(id, c, 0, 0, 5, 5, 3, 3); // own rectangle: its size wins
    EXPECT_EQ(c.At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(c.At(0, 1), 0xFF0000FFu);
    EXPECT_EQ(c.At(1, 0), 0u);
    Pictrel* own = broker_.GetTileImage(id, 5, 5);
    EXPECT_EQ(own->GetWidth(), 1);
    EXPECT_EQ(own->GetHeight(), 2);
    broker_.ReleaseTileImage(own);

    // Scaled tiles: a 2 x 2 tile drawn 4 x 2.
    c.Fill(0);
    broker_.DisplayTile(id, c, 0, 0, 1, 0, 4, 2);
    EXPECT_EQ(c.At(0, 0) & 0xFF, 0xFEu);
    EXPECT_EQ(c.At(3, 1) & 0xFFFF00, 0u);

    // Into a picture, clipped to it.
    Pictrel target;
    target.Create(3, 3);
    broker_.DisplayTile(id, target, 2, 2, 1, 0);
    EXPECT_EQ(target.GetPixel(2, 2), 0xFF0000FFu);
    EXPECT_EQ(target.GetPixel(1, 1), 0u);
}

TEST(PictrelBrokerThread, CollectorFreesWithTheRealClock)
{
    testsupport::TempFolder temp("corvane-broker");
    std::ofstream(temp.path + "/a.bmp", std::ios::binary)
        << testfixture::Bmp24(1, 1, [](int, int) { return 0u; }).Bytes();
    struct Open : PictrelBroker {
        using PictrelBroker::IsImageCached;
    } broker;
    broker.AddImagePath(temp.path.c_str());
    Pictrel* p = broker.GetImage("a.bmp", 0);
    ASSERT_NE(p, nullptr);
    broker.ReleaseImage(p);
    bool gone = false;
    for (int i = 0; i < 60 && !gone; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gone = broker.IsImageCached("a.bmp") == 0;
    }
    EXPECT_TRUE(gone);
    // Held pictures are freed with the broker.
    broker.GetImage("a.bmp");
}

} // namespace
