// PictrelBroker: the image cache. Windows ask it for pictures by file name;
// it finds each file along its search folders (in the order added), loads it
// once, hands the same picture to every caller and counts the holders. A
// picture nobody holds stays for its time-out (10 s by default, longer when a
// caller asked for more) so that windows closing and opening again do not
// reload their skins; the collector thread (lowest priority, a pass every
// 750 ms) frees the ones whose time has run out. Ids start at 1 and are
// never reused, also not for names that failed to load.
//
// Tile sheets are cached pictures cut into a grid of equal tiles (optionally
// a rectangle of its own per tile), with magenta (0xFF00FF) transparent.
//
// The clock is injectable (milliseconds, wrapping at 32 bits; elapsed times
// are taken modulo 2^32 so the wrap frees nothing early or late). One
// recursive lock guards everything; the destructor stops the collector and
// frees every picture, held or not. Pictures from GetImage belong to the
// broker; those from GetFreeImage and the tile form of GetTileImage belong to
// the caller (ReleaseTileImage with the pointer deletes them).
#pragma once

#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Pictrel/Pictrel.h"
#include "mfc/CRect.h"

class PictrelBroker {
public:
    using Clock = std::function<DWORD()>;
    static constexpr DWORD kDefaultTimeout = 0xFFFFFFFEu; // stands for the broker's default
    static constexpr DWORD kNoId = 0xFFFFFFFFu;
    static constexpr uint32_t kTileTransparent = 0xFF00FF;

    // Without a clock the system tick count; startCollector false leaves the
    // passes to CollectGarbage (tests).
    explicit PictrelBroker(Clock clock = {}, bool startCollector = true);
    virtual ~PictrelBroker();
    PictrelBroker(const PictrelBroker&) = delete;
    PictrelBroker& operator=(const PictrelBroker&) = delete;

    DWORD GetCacheTimeout() const;
    void SetCacheTimeout(DWORD milliseconds);
    // -1 for a null or empty folder, or one already listed (not listed, to remove).
    int AddImagePath(const char* folder);
    int RemoveImagePath(const char* folder);

    Pictrel* GetImage(const char* name, DWORD timeout = kDefaultTimeout, bool transparent = true);
    // Drops the caller's reference and nulls the pointer; a picture the broker
    // did not hand out is left alone.
    void ReleaseImage(Pictrel*& picture);
    void ReleaseTileImage(DWORD id);
    // Deletes a picture the caller owns; the pointer is left as it was.
    void ReleaseTileImage(Pictrel*& picture);
    Pictrel* GetFreeImage(const char* name);

    DWORD SetTileImage(const char* name, const CSize& tileSize);
    Pictrel* GetTileImage(DWORD id);
    Pictrel* GetTileImage(DWORD id, int column, int row);
    int GetTileSize(DWORD id, CSize& size);
    int GetTileRect(DWORD id, int column, int row, CRect& rect);
    int SetTileRect(DWORD id, int column, int row, const CRect& rect);
    // The tile's opaque pixels with its top-left at 0, 0; empty when none.
    std::vector<RECT> GetTileRegion(DWORD id, int column, int row);
    void DisplayTile(DWORD id, Canvas& canvas, int x, int y, int column, int row, int width = 0, int height = 0);
    void DisplayTile(DWORD id, Pictrel& destination, int x, int y, int column, int row, int width = 0,
                     int height = 0);
    void DisplayTileTransparent(DWORD id, Canvas& canvas, int x, int y, int column, int row, int width = 0,
                                int height = 0);

    // One pass of the collector.
    void CollectGarbage();

protected:
    DWORD IsImageCached(const char* name);
    static std::string MakeImageFilename(const std::string& name, const std::string& folder);
    void RemoveImageFromMaps(DWORD id);
    // Holders of the id, -1 when it has no picture.
    long ReferenceCount(DWORD id);
    DWORD TimeoutOf(DWORD id);

private:
    struct TileInfo {
        CSize size;
        std::map<DWORD, CRect> rects; // key: row << 16 | (column & 0xFFFF)
    };
    static DWORD TileKey(int column, int row) { return DWORD(row) << 16 | (DWORD(column) & 0xFFFF); }
    // The destination and the source (rows from the top) of a tile; false when it cannot be drawn.
    bool TileRects(DWORD id, int x, int y, int column, int row, int width, int height, RECT& dest, RECT& source,
                   Pictrel*& sheet);
    void Collector();

    Clock clock_;
    mutable std::recursive_mutex lock_;
    std::list<std::string> folders_;
    DWORD lastId_ = 0;
    std::map<std::string, DWORD> names_;
    std::map<DWORD, Pictrel*> pictures_;
    std::map<DWORD, long> references_;
    std::map<DWORD, DWORD> releasedAt_;
    std::map<DWORD, DWORD> timeouts_;
    std::map<DWORD, TileInfo> tiles_;
    DWORD defaultTimeout_ = 10000;

    std::mutex stopLock_;
    std::condition_variable stopSignal_;
    bool stop_ = false;
    std::thread collector_;
};
